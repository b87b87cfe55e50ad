/*
 * Reorders a skinned mesh's triangles for the vertex cache while FileOrder holds the order they
 * came in. The mesh-wide functions walk the buffer array: one swaps plain buffers for
 * OrderedBuffers and sorts them, the other copies FileOrder back and sets a flag that turns later
 * sorting into a no-op.
 */
#include "VertexOrder.h"

#include <meshoptimizer.h>

#include <algorithm>

using namespace irr;

namespace hwskin
{
OrderedBuffer::OrderedBuffer(const scene::SSkinMeshBuffer& source) : SSkinMeshBuffer(source.VertexType)
{
	Vertices_Tangents = source.Vertices_Tangents;
	Vertices_2TCoords = source.Vertices_2TCoords;
	Vertices_Standard = source.Vertices_Standard;
	Indices = source.Indices;
	Transformation = source.Transformation;
	Material = source.Material;
	BoundingBox = source.BoundingBox;
	BoundingBoxNeedsRecalculated = source.BoundingBoxNeedsRecalculated;
	MappingHint_Vertex = source.MappingHint_Vertex;
	MappingHint_Index = source.MappingHint_Index;
	if (const OrderedBuffer* ordered = dynamic_cast<const OrderedBuffer*>(&source))
	{
		// The source's Indices may already be sorted, so the file's order can only come from its
		// FileOrder.
		FileOrder = ordered->FileOrder;
		KeepsFileOrder = ordered->KeepsFileOrder;
	}
	else
		FileOrder.assign(Indices.const_pointer(), Indices.const_pointer() + Indices.size());
}

void OrderedBuffer::orderForVertexCache()
{
	const u32 vertexCount = getVertexCount();
	// Rounds down to whole triangles: 8 indices give 6, and the last two are left untouched.
	const u32 cornerCount = Indices.size() / 3 * 3;
	u16* indices = Indices.pointer();
	// meshoptimizer trusts every index to name a vertex.
	if (KeepsFileOrder
		|| std::any_of(indices, indices + cornerCount, [=](u16 index) { return index >= vertexCount; }))
		return;
	// Sorting reads from FileOrder, not from Indices, so repeated calls start from the same input.
	meshopt_optimizeVertexCache(indices, FileOrder.data(), cornerCount, vertexCount);
	setDirty(scene::EBT_INDEX);
}

void OrderedBuffer::keepFileOrder()
{
	if (KeepsFileOrder)
		return;
	KeepsFileOrder = true;
	std::copy(FileOrder.begin(), FileOrder.end(), Indices.pointer());
	setDirty(scene::EBT_INDEX);
}

void orderForVertexCache(scene::ISkinnedMesh* mesh, video::IVideoDriver* driver)
{
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		OrderedBuffer* ordered = dynamic_cast<OrderedBuffer*>(buffers[b]);
		if (!ordered)
		{
			scene::SSkinMeshBuffer* source = buffers[b];
			ordered = new OrderedBuffer(*source);
			// The array slot takes over the reference from new, so there is no drop for it here.
			buffers[b] = ordered;
			// Must come before the drop, which may free the buffer the driver is asked to look up.
			driver->removeHardwareBuffer(source);
			source->drop();
		}
		ordered->orderForVertexCache();
	}
}

void keepFileOrder(scene::ISkinnedMesh* mesh)
{
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	for (u32 b = 0; b < buffers.size(); ++b)
		if (OrderedBuffer* ordered = dynamic_cast<OrderedBuffer*>(buffers[b]))
			ordered->keepFileOrder();
}
} // namespace hwskin
