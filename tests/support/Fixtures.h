// Skinned models made in code with the .x writer, shared by the tests.
#pragma once

#include "XFile.h"

#include <utility>
#include <vector>

// Adds a ring of `segments` vertices at height y around (x, z), every one
// pulled by the given joints (index in mesh.Skin, weight), and joins it to
// the ring added before unless it is the first.
void addRing(xfile::Mesh& mesh, float x, float y, float z, float radius, int segments,
	const std::vector<std::pair<int, float>>& pulls, bool first);

// Colours the mesh by one untextured material and adds it and its animation
// to the model.
void finish(xfile::Model& model, xfile::Mesh& mesh, xfile::Rgba diffuse, xfile::Rgb emissive,
	const char* animation, const std::vector<xfile::Animation>& animations);

// A tube 60 tall on a chain of five joints, coloured by its material and not
// textured. Every vertex is pulled by three or four joints with unequal,
// smoothly fading weights; the top rings are pulled by all five, the last
// and strongest in joint order. At mid-animation every joint is bent
// sideways and the middle one twisted.
xfile::Model bendingTube();

// A round tube of TwistedTubeSides sides standing on the y axis from 0 to 80,
// radius 8, on a chain of eight joints 10 apart. Each ring of vertices is
// pulled by the joints whose bones' middles lie within 10 of it, fading
// linearly: between two middles by two joints, at the ends by one. Its
// animation runs from tick 0 to 60; at tick 30 every joint is turned by
// twistDegrees about the tube's axis from its parent, at 0 and 60 the tube
// stands straight. (The engine counts 60 frames, 0 to 59: the crowd's still
// frame, halfway, is 29.5, where each joint is turned by 29.5 / 30 of it.)
// Coloured by its material, not textured.
//
// A perfect skinning keeps the twisted tube round, so it looks as the
// untwisted one does (twistDegrees 0); a linear blend of joints turned far
// apart pinches it between them.
//
// With a middleScale other than 1, the middle joint (Joint4) is also scaled
// across the axis by it at tick 30, and only there: a joint no dual
// quaternion can hold, though the tube stands rigid at its first frame.
xfile::Model twistedTube(float twistDegrees, float middleScale = 1);

const int TwistedTubeSides = 64;
const int TwistedTubeJoints = 8;
const float TwistedTubeRadius = 8;
const unsigned TwistedTubeTick = 30;
