// The joint palette: how many joints one draw's constants hold on each
// renderer, and how the vertex programs are told so.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
// Rows of four floats that one joint takes in the palette: an affine joint
// matrix needs three (its fourth row is always 0, 0, 0, 1).
const irr::u32 AffineJointRows = 3;
// A joint's rigid motion as a unit dual quaternion needs two: its rotation and
// its dual part (see DualQuaternion.h).
const irr::u32 DualQuaternionJointRows = 2;

// Joint numbers travel in 8-bit colour channels, 0 meaning none: no palette
// holds more joints than this.
const irr::u32 MaxChannelJoint = 255;

// The joints that fit a palette of `vectors` constant vectors (four floats
// each) besides the `reserved` ones, at `rowsPerJoint` vectors per joint;
// never more than MaxChannelJoint.
irr::u32 jointsFitting(irr::u32 vectors, irr::u32 reserved, irr::u32 rowsPerJoint);

// OpenGL: the driver's vertex uniform components
// (GL_MAX_VERTEX_UNIFORM_COMPONENTS), four to a vector.
irr::u32 openGLPaletteSize(irr::u32 uniformComponents, irr::u32 rowsPerJoint);

// Direct3D 9: vs_2_0's 256 constant registers.
irr::u32 direct3D9PaletteSize(irr::u32 rowsPerJoint);

// The palette size on the driver's renderer (OpenGL asks the current
// context), beside `otherVectors` more the program takes.
irr::u32 paletteSize(irr::video::IVideoDriver* driver, irr::u32 rowsPerJoint, irr::u32 otherVectors = 0);

// The vertex program's text with MaxJoints defined as `joints` in front of
// it, and each of `switches` defined as 1: DualQuaternion when the program
// blends the joints as dual quaternions (two rows a joint), Lighting when it
// lights the vertex, NormalizeNormals when it makes the lit normal unit
// length again (the assembly program does not), VertexAlpha when the
// vertices carry an alpha of their own (see PaletteChunks.h). GLSL keeps its
// #version line first. Error messages keep the file's line numbers.
std::string withPaletteSize(const std::string& program, irr::u32 joints,
	const std::vector<const char*>& switches = {});
} // namespace hwskin
