/*
 * Copies a selector's triangles out and measures how far one set lies from another, comparing
 * corners in their stored order.
 */
#include "Picking.h"

#include <algorithm>

using namespace irr;

std::vector<core::triangle3df> selectedTriangles(scene::ITriangleSelector* selector)
{
	std::vector<core::triangle3df> triangles(size_t(selector->getTriangleCount()));
	s32 count = 0;
	selector->getTriangles(triangles.data(), s32(triangles.size()), count);
	// The selector may write fewer triangles than it announced.
	triangles.resize(size_t(count));
	return triangles;
}

f32 farthestApart(const std::vector<core::triangle3df>& a, const std::vector<core::triangle3df>& b)
{
	f32 farthest = 0;
	for (const core::triangle3df& t : a)
	{
		// With `b` empty this stays the result; with `a` empty the result is 0.
		f32 nearest = 1e30f;
		for (const core::triangle3df& u : b)
			nearest = std::min(nearest, std::max({ t.pointA.getDistanceFrom(u.pointA),
											t.pointB.getDistanceFrom(u.pointB), t.pointC.getDistanceFrom(u.pointC) }));
		farthest = std::max(farthest, nearest);
	}
	return farthest;
}
