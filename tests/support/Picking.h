// What the tests read from picking: the triangles a selector holds, and how
// far two sets of triangles lie apart.
#pragma once

#include <irrlicht.h>

#include <vector>

// Every triangle the selector holds, as picking sees them (in the scene).
std::vector<irr::core::triangle3df> selectedTriangles(irr::scene::ITriangleSelector* selector);

// The farthest any triangle of `a` is from the nearest of `b`, by its
// farthest corner: the two sets need not be in the same order.
irr::f32 farthestApart(const std::vector<irr::core::triangle3df>& a, const std::vector<irr::core::triangle3df>& b);
