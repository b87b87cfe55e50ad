// Palette chunks: a skinned mesh made ready for a vertex program whose
// palette holds a limited number of joints. Each chunk is one mesh buffer,
// drawn in one draw with a palette of its own: its joints, numbered 1, 2, ...
// in joint order, are the numbers its vertices carry in their colour.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// The chunks of a mesh packed for a palette of a limited size.
struct ChunkedMesh
{
	// Each chunk's palette: the joint indices by slot; its vertices carry
	// slot + 1.
	std::vector<std::vector<irr::u32>> Palettes;
	// For every mesh buffer, the buffer it was made from (its own index for
	// the buffers the mesh had).
	std::vector<irr::u32> SourceBuffers;
};

// The material of a chunk's buffer carries the chunk's number in this
// parameter, which the skinning material does not otherwise use.
inline irr::u32 chunkOf(const irr::video::SMaterial& material)
{
	return irr::u32(material.MaterialTypeParam2);
}

// Packs every vertex of the mesh for the vertex program (the weights and
// colour, `withAlpha` or not, in the tangent vertex's extra vectors, the
// joint numbers in its colour) in chunks of at most `paletteSize` joints.
//
// A mesh of no more joints is one chunk, its joints numbered by their index
// + 1, and its buffers keep their materials. A larger one has each buffer's
// triangles gathered into chunks; chunks after a buffer's first are new
// buffers at the end of the mesh, with copies of the vertices they share,
// and the joints' weight records follow the vertices. The palette holds the
// joints of every triangle (see mostJointsOfATriangle); one that needs more
// keeps the first that fit, in joint order.
ChunkedMesh packIntoChunks(irr::scene::ISkinnedMesh* mesh, irr::u32 paletteSize, bool withAlpha = false);

// The model's own colour as the vertex program finds it in the binormal:
// red, green and blue from 0 to 1; with alpha (a model whose vertices are not
// all opaque), the third is 256 alpha + blue, each from 0 to 255, which a
// float holds exactly, so that the colour's alpha can carry a joint.
irr::core::vector3df packedColour(irr::video::SColor colour, bool withAlpha);
irr::video::SColor unpackedColour(const irr::core::vector3df& binormal, bool withAlpha);

// Whether some vertex of the mesh is not opaque.
bool hasVertexAlpha(irr::scene::ISkinnedMesh* mesh);

// The most joints one triangle's vertices are pulled by (each vertex by its
// strongest four): no smaller palette draws the mesh, even in chunks.
irr::u32 mostJointsOfATriangle(irr::scene::ISkinnedMesh* mesh);
} // namespace hwskin
