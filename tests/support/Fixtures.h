// Skinned models made in code with the .x writer, shared by the tests, and
// the tubes the figure library makes (see Tubes.h).
#pragma once

#include "Tubes.h"
#include "XFile.h"

// A tube 60 tall on a chain of five joints, coloured by its material and not
// textured. Every vertex is pulled by three or four joints with unequal,
// smoothly fading weights; the top rings are pulled by all five, the last
// and strongest in joint order. At mid-animation every joint is bent
// sideways and the middle one twisted.
xfile::Model bendingTube();
