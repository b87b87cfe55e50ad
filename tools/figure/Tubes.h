// Tubes made of rings of vertices, and the twisted tube: a character whose
// joints turn far from each other about its own axis, to show what the
// dual quaternion blend keeps and the linear blend pinches.
#pragma once

#include "XFile.h"

#include <utility>
#include <vector>

namespace figure
{

// Adds a ring of `segments` vertices at height y around (x, z), every one
// pulled by the given joints (index in mesh.Skin, strength; the strengths are
// scaled to sum to 1 and a joint of strength 0 is left out), and joins it to
// the ring added before unless it is the first.
void addRing(xfile::Mesh& mesh, float x, float y, float z, float radius, int segments,
	const std::vector<std::pair<int, float>>& pulls, bool first);

// Colours the mesh by one untextured material and adds it and its animation
// to the model.
void finish(xfile::Model& model, xfile::Mesh& mesh, xfile::Rgba diffuse, xfile::Rgb emissive,
	const char* animation, const std::vector<xfile::Animation>& animations);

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

// A tube of `rings` rings of `sides` vertices on a chain of `joints` joints
// 10 apart, each ring pulled as the twisted tube's are, every joint bending
// a few degrees back and forth: a large rig, to time loaders with.
xfile::Model longTube(int joints, int rings, int sides);

const int TwistedTubeSides = 64;
const int TwistedTubeJoints = 8;
const float TwistedTubeRadius = 8;
const unsigned TwistedTubeTick = 30;

} // namespace figure
