// B3dWriter: writes a model described for the .x writer (XFile.h) as a
// Blitz3D model (.b3d), the binary chunk format that the engine's .b3d
// loader reads. For the tests: the same characters in another format that
// the engine reads, so that its loader can be handed damaged copies.
//
// What the file holds:
//   - one root node, "Model", with every mesh in one MESH chunk (each mesh
//     and material its own vertices and triangle list) and the animation's
//     speed;
//   - under it the frames, as nodes: their place as a translation, a
//     rotation and a scale, their skin weights and their keys.
//
// A .b3d file has no bind-pose matrices: the engine takes each joint's place
// in the hierarchy as its bind pose. So the model's skin offsets must be the
// inverse of the joints' places relative to the model, as they are in the
// project's characters; the offsets themselves are not written. Meshes must
// not be placed in a frame (Mesh::Frame -1), and frame transforms must be a
// translation, a rotation and a scale along the frame's axes.
#pragma once

#include "XFile.h"

#include <string>

namespace b3d
{

// The model as the bytes of a .b3d file. Throws std::invalid_argument for a
// mesh placed in a frame.
std::string toB3d(const xfile::Model& model);

} // namespace b3d
