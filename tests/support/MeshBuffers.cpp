/*
 * Copies a buffer's indices and gathers triangles into a multiset, which ignores their order in
 * the list but still counts duplicates.
 */
#include "MeshBuffers.h"

#include <algorithm>

std::vector<irr::u16> indicesOf(const irr::scene::IMeshBuffer* buffer)
{
	return std::vector<irr::u16>(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
}

std::array<irr::u16, 3> turnedToSmallest(const irr::u16* corners)
{
	// Corners (5, 2, 9) become (2, 9, 5).
	const size_t first = size_t(std::min_element(corners, corners + 3) - corners);
	return { corners[first], corners[(first + 1) % 3], corners[(first + 2) % 3] };
}

Triangles trianglesOf(const irr::u16* indices, irr::u32 count)
{
	Triangles triangles;
	// One or two indices left over at the end are skipped.
	for (irr::u32 t = 0; t + 2 < count; t += 3)
		triangles.insert(turnedToSmallest(indices + t));
	return triangles;
}
