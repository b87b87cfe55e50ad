#include "MeshBuffers.h"

std::vector<irr::u16> indicesOf(const irr::scene::IMeshBuffer* buffer)
{
	return std::vector<irr::u16>(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
}
