#include "SkinnedTriangleSelector.h"

using namespace irr;

namespace hwskin
{
SkinnedTriangleSelector::SkinnedTriangleSelector(scene::IAnimatedMeshSceneNode* node, const SkinnedModel& model)
	: Node(node), Copy(new PosedCopy(model)), Triangles(0)
{
	for (u32 b = 0; b < Copy->mesh()->getMeshBufferCount(); ++b)
		Triangles += s32(Copy->mesh()->getMeshBuffer(b)->getIndexCount() / 3);
}

s32 SkinnedTriangleSelector::getTriangleCount() const
{
	return Triangles;
}

void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::matrix4* transform) const
{
	const scene::IMesh* posed = Copy->poseAt(Node->getFrameNr());
	core::matrix4 placed = transform ? *transform : core::matrix4();
	placed *= Node->getAbsoluteTransformation();
	s32 count = 0;
	for (u32 b = 0; b < posed->getMeshBufferCount() && count < arraySize; ++b)
	{
		const scene::IMeshBuffer* buffer = posed->getMeshBuffer(b);
		const u16* indices = buffer->getIndices();
		for (u32 i = 0; i + 2 < buffer->getIndexCount() && count < arraySize; i += 3, ++count)
		{
			core::triangle3df& triangle = triangles[count];
			triangle.set(buffer->getPosition(indices[i]), buffer->getPosition(indices[i + 1]),
				buffer->getPosition(indices[i + 2]));
			placed.transformVect(triangle.pointA);
			placed.transformVect(triangle.pointB);
			placed.transformVect(triangle.pointC);
		}
	}
	outTriangleCount = count;
}

// Every triangle may meet the box or the line: the posed triangles are not
// sorted into space, and a query poses them anew.
void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::aabbox3d<f32>&, const core::matrix4* transform) const
{
	getTriangles(triangles, arraySize, outTriangleCount, transform);
}

void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::line3d<f32>&, const core::matrix4* transform) const
{
	getTriangles(triangles, arraySize, outTriangleCount, transform);
}

scene::ISceneNode* SkinnedTriangleSelector::getSceneNodeForTriangle(u32) const
{
	return Node;
}
} // namespace hwskin
