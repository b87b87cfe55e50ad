/*
 * Answers triangle queries on a skinned node from a copy of its mesh posed on the CPU. Each query
 * goes through collect, which asks posedTriangles for the triangles in the model's space, drops
 * those outside the query's box, if it has one, and transforms the rest. The triangle list is kept
 * between queries and rebuilt only when the copy's pose count has changed.
 */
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

const std::vector<core::triangle3df>& SkinnedTriangleSelector::posedTriangles() const
{
	// poseOf comes first because it may take a new pose, which the count compared next reveals.
	const scene::IMesh* posed = Copy->poseOf(Node);
	if (!Posed.empty() && Copy->poses() == PosedAs)
		return Posed;
	PosedAs = Copy->poses();
	Posed.clear();
	for (u32 b = 0; b < posed->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = posed->getMeshBuffer(b);
		const u16* indices = buffer->getIndices();
		for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
			Posed.emplace_back(buffer->getPosition(indices[i]), buffer->getPosition(indices[i + 1]),
				buffer->getPosition(indices[i + 2]));
	}
	return Posed;
}

void SkinnedTriangleSelector::collect(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::aabbox3df* box, const core::matrix4* transform) const
{
	// A point goes through the node's transformation first, then through `transform`.
	core::matrix4 placed = transform ? *transform : core::matrix4();
	placed *= Node->getAbsoluteTransformation();
	// The box in the model's space, where the posed triangles are.
	core::aabbox3df near;
	if (box)
	{
		near = *box;
		core::matrix4 inverse;
		Node->getAbsoluteTransformation().getInverse(inverse);
		// The turned box is enclosed in a new axis-aligned one, so it may grow but loses nothing.
		inverse.transformBoxEx(near);
	}
	s32 count = 0;
	for (const core::triangle3df& posed : posedTriangles())
	{
		if (count >= arraySize)
			break;
		// Only a triangle wholly beyond one side of the box is dropped, so some that miss the box
		// are kept.
		if (box && posed.isTotalOutsideBox(near))
			continue;
		core::triangle3df& triangle = triangles[count++];
		triangle = posed;
		placed.transformVect(triangle.pointA);
		placed.transformVect(triangle.pointB);
		placed.transformVect(triangle.pointC);
	}
	outTriangleCount = count;
}

void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::matrix4* transform) const
{
	collect(triangles, arraySize, outTriangleCount, 0, transform);
}

// The posed triangles are not sorted into space: a query poses them anew and
// tries each against the box (a line's box, for a line).
void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::aabbox3d<f32>& box, const core::matrix4* transform) const
{
	collect(triangles, arraySize, outTriangleCount, &box, transform);
}

void SkinnedTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
	const core::line3d<f32>& line, const core::matrix4* transform) const
{
	core::aabbox3df box(line.start);
	box.addInternalPoint(line.end);
	collect(triangles, arraySize, outTriangleCount, &box, transform);
}

scene::ISceneNode* SkinnedTriangleSelector::getSceneNodeForTriangle(u32) const
{
	// All triangles come from this one node, so the index does not matter.
	return Node;
}
} // namespace hwskin
