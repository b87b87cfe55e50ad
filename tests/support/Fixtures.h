// Skinned models made in code with the .x writer, shared by the tests.
#pragma once

#include "XFile.h"

// A round tube of TwistedTubeSides sides standing on the y axis from 0 to 80,
// radius 8, on a chain of eight joints 10 apart. Each ring of vertices is
// pulled by the joints whose bones' middles lie within 10 of it, fading
// linearly: between two middles by two joints, at the ends by one. Its
// animation runs from tick 0 to 60; at tick 30 every joint is turned by
// twistDegrees about the tube's axis from its parent, at 0 and 60 the tube
// stands straight. (The engine counts 60 frames, 0 to 59: the crowd's still
// frame, halfway, is 29.5, where each joint is turned by 29.5 / 30 of it.) Coloured by its material, not
// textured.
//
// A perfect skinning keeps the twisted tube round, so it looks as the
// untwisted one does (twistDegrees 0); a linear blend of joints turned far
// apart pinches it between them.
xfile::Model twistedTube(float twistDegrees);

const int TwistedTubeSides = 64;
const int TwistedTubeJoints = 8;
const float TwistedTubeRadius = 8;
const unsigned TwistedTubeTick = 30;
