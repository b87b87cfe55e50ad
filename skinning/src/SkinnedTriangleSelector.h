// The triangles of a hardware-skinned node as they are drawn, for the
// collision manager and the collision-response animator: the engine's own
// selector reads the mesh, which the vertex program leaves in its bind pose.
#pragma once

#include "PosedCopy.h"

#include <irrlicht.h>

#include <memory>
#include <vector>

namespace hwskin
{
class SkinnedTriangleSelector : public irr::scene::ITriangleSelector
{
public:
	// The node is not grabbed, as the engine's selector does not grab its.
	SkinnedTriangleSelector(irr::scene::IAnimatedMeshSceneNode* node, const SkinnedModel& model);

	irr::s32 getTriangleCount() const override;
	// Each query poses the copy as the node is drawn, skinned as the vertex
	// program skins it, and not before.
	void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
		const irr::core::matrix4* transform = 0) const override;
	void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
		const irr::core::aabbox3d<irr::f32>& box, const irr::core::matrix4* transform = 0) const override;
	void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
		const irr::core::line3d<irr::f32>& line, const irr::core::matrix4* transform = 0) const override;
	irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32 triangleIndex) const override;
	irr::u32 getSelectorCount() const override { return 1; }
	irr::scene::ITriangleSelector* getSelector(irr::u32 index) override { return index == 0 ? this : 0; }
	const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override { return index == 0 ? this : 0; }

private:
	// The posed triangles not wholly outside `box` (in the scene; null: all),
	// placed in the scene, or by `transform` after it, as the engine's
	// selector places them.
	void collect(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
		const irr::core::aabbox3d<irr::f32>* box, const irr::core::matrix4* transform) const;

	// The posed triangles, in the model's space, as the node is posed.
	const std::vector<irr::core::triangle3df>& posedTriangles() const;

	irr::scene::IAnimatedMeshSceneNode* Node;
	std::unique_ptr<PosedCopy> Copy;
	irr::s32 Triangles;
	mutable std::vector<irr::core::triangle3df> Posed;
	mutable irr::u32 PosedAs = 0; // the copy's pose count they were taken at
};
} // namespace hwskin
