#include "VertexOrder.h"

#include <meshoptimizer.h>

#include <algorithm>

using namespace irr;

namespace hwskin
{
void orderForVertexCache(scene::IMesh* mesh)
{
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		if (buffer->getIndexType() != video::EIT_16BIT)
			continue;
		u16* indices = buffer->getIndices();
		const u32 vertexCount = buffer->getVertexCount();
		const u32 cornerCount = buffer->getIndexCount() / 3 * 3;
		// meshoptimizer trusts every index to name a vertex.
		if (std::any_of(indices, indices + cornerCount, [=](u16 index) { return index >= vertexCount; }))
			continue;
		meshopt_optimizeVertexCache(indices, indices, cornerCount, vertexCount);
		buffer->setDirty(scene::EBT_INDEX);
	}
}
} // namespace hwskin
