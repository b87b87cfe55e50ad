// Triangle order for the vertex cache: a renderer that keeps the vertices it
// has just run the vertex program on runs it again for fewer of them when
// triangles that share vertices come close together.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
// Puts each mesh buffer's triangles in an order a vertex cache reuses well
// (meshoptimizer's). The same triangles stay, each with its corners in the
// same turning order; the vertices are not moved. A buffer with an index
// beyond its vertices is left as it is, and indices after the last whole
// triangle stay at the end.
void orderForVertexCache(irr::scene::IMesh* mesh);
} // namespace hwskin
