// Skinned models made in code with the .x writer, shared by the tests, and
// the tubes the figure library makes (see Tubes.h).
#pragma once

#include "Tubes.h"
#include "XFile.h"

#include <vector>

// The characters the tests load in every form: the dwarf, the swaying figure
// 60 tall and the bending tube.
struct Character
{
	const char* Name;
	xfile::Model Model;
};
std::vector<Character> projectCharacters();

// A tube 60 tall on a chain of five joints, coloured by its material and not
// textured. Every vertex is pulled by three or four joints with unequal,
// smoothly fading weights; the top rings are pulled by all five, the last
// and strongest in joint order. At mid-animation every joint is bent
// sideways and the middle one twisted.
xfile::Model bendingTube();

// Twelve tentacles of thirteen joints each, 156 joints, coloured violet by
// their material. Each is a tube whose rings are pulled by the joint they
// stand on, the one above and, weakly, the one below. At mid-animation every
// joint has turned, about its own tilted axis: each tentacle curls outwards.
xfile::Model tentacles();

// A green tube 11 tall on one joint that jumps: from the ground at tick 0
// up by JumpHeight at tick 30 and down again at 60, far out of the box of its
// bind pose.
xfile::Model jumpingTube();
const float JumpHeight = 33;
