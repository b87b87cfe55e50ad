// Triangle order for the vertex cache: a renderer that keeps the vertices it
// has just run the vertex program on runs it again for fewer of them when
// triangles that share vertices come close together. Blending, though, draws
// with Z-writes off, so the triangles' order decides the picture there: a
// buffer whose material blends keeps the file's order (hair cards ordered
// inner to outer, say).
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// A skinned mesh buffer that keeps its triangles in the file's order beside
// the order it draws them in.
class OrderedBuffer : public irr::scene::SSkinMeshBuffer
{
public:
	// Takes over the source's vertices, indices, material, box,
	// transformation and mapping hints. The file's order is the source's own
	// when it is an OrderedBuffer, else its indices as they are.
	explicit OrderedBuffer(const irr::scene::SSkinMeshBuffer& source);

	const std::vector<irr::u16>& fileOrder() const { return FileOrder; }
	bool keepsFileOrder() const { return KeepsFileOrder; }

	// Puts the triangles in an order a vertex cache reuses well
	// (meshoptimizer's), unless the buffer keeps the file's. The same
	// triangles stay, each with its corners in the same turning order; the
	// vertices are not moved. With an index beyond the vertices, the order
	// stays; indices after the last whole triangle stay at the end.
	void orderForVertexCache();
	// Puts the file's order back for good: some node's material blends the
	// buffer (a node of the mesh may do so again whenever it likes).
	void keepFileOrder();

private:
	std::vector<irr::u16> FileOrder;
	bool KeepsFileOrder = false;
};

// Replaces each buffer of the mesh by an OrderedBuffer (once) and puts its
// triangles in the vertex cache's order. `driver` lets go of the replaced
// buffers' buffer objects.
void orderForVertexCache(irr::scene::ISkinnedMesh* mesh, irr::video::IVideoDriver* driver);

// Gives every buffer of the mesh that is an OrderedBuffer the file's order
// back, for good.
void keepFileOrder(irr::scene::ISkinnedMesh* mesh);
} // namespace hwskin
