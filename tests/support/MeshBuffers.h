// What the tests read from a mesh buffer.
#pragma once

#include <irrlicht.h>

#include <array>
#include <set>
#include <vector>

// A copy of the buffer's indices (16-bit).
std::vector<irr::u16> indicesOf(const irr::scene::IMeshBuffer* buffer);

// A triangle turned to start at its smallest corner, its winding kept.
std::array<irr::u16, 3> turnedToSmallest(const irr::u16* corners);

using Triangles = std::multiset<std::array<irr::u16, 3>>;

// The whole triangles of an index list, each turned to start at its smallest
// corner: equal sets hold the same triangles with the same winding.
Triangles trianglesOf(const irr::u16* indices, irr::u32 count);
