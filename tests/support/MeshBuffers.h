// What the tests read from a mesh buffer.
#pragma once

#include <irrlicht.h>

#include <vector>

// A copy of the buffer's indices (16-bit).
std::vector<irr::u16> indicesOf(const irr::scene::IMeshBuffer* buffer);
