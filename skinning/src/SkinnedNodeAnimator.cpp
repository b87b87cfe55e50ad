#include "SkinnedNodeAnimator.h"

#include "MorphStamps.h"
#include "ShadowPose.h"

#include <hwskin/Morphing.h>
#include <hwskin/Skinning.h>

using namespace irr;

namespace hwskin
{
SkinnedNodeAnimator::SkinnedNodeAnimator(Skinning* skinning) : Owner(skinning)
{
	Owner->grab();
}

SkinnedNodeAnimator::~SkinnedNodeAnimator()
{
	for (u32 stamp : Stamps)
		Owner->Stamps->giveBack(stamp);
	Owner->drop();
}

void SkinnedNodeAnimator::animateNode(scene::ISceneNode* node, u32)
{
	if (node->getType() != scene::ESNT_ANIMATED_MESH)
		return;
	scene::IAnimatedMeshSceneNode* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
	// The scene animates before it draws: a device reset before this frame
	// left no palette in Direct3D 9's registers.
	Owner->forgetRegisters();
	Owner->followMaterials(animated);
	if (Owner->morphsInProgram(animated))
		stampMorphs(animated);

	for (scene::ISceneNode* child : node->getChildren())
	{
		if (child->getType() != scene::ESNT_SHADOW_VOLUME || !child->isVisible())
			continue;
		const SkinnedModel* model = Owner->hardwareModelOf(animated);
		if (!model)
			return;
		ShadowPose::follow(child, *model);
	}
}

scene::ISceneNodeAnimator* SkinnedNodeAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
	// The clone copies the node's materials, flags taken off among them.
	SkinnedNodeAnimator* clone = new SkinnedNodeAnimator(Owner);
	clone->DepthWriteTakenOff = DepthWriteTakenOff;
	return clone;
}

void SkinnedNodeAnimator::followDepthWrite(video::SMaterial& material, u32 index, bool blendsWithoutDepth)
{
	if (DepthWriteTakenOff.size() <= index)
		DepthWriteTakenOff.resize(index + 1, false);
	if (blendsWithoutDepth && material.ZWriteEnable)
	{
		material.ZWriteEnable = false;
		DepthWriteTakenOff[index] = true;
	}
	else if (!blendsWithoutDepth && DepthWriteTakenOff[index])
	{
		material.ZWriteEnable = true;
		DepthWriteTakenOff[index] = false;
	}
}

void SkinnedNodeAnimator::putDepthWritesBack(scene::ISceneNode* node)
{
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		followDepthWrite(node->getMaterial(i), i, false);
}

void SkinnedNodeAnimator::stampMorphs(scene::IAnimatedMeshSceneNode* node)
{
	const MorphWeights* weights = morphsOf(node);
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
	{
		if (i < Stamps.size())
			Owner->Stamps->follow(Stamps[i], weights);
		else
			Stamps.push_back(Owner->Stamps->take(weights, i));
		// A draw that morphs nothing needs no stamp, and the crowd's
		// materials stay alike from one draw to the next.
		MorphStamps::put(node->getMaterial(i), Owner->followMorphs(node, i, weights) ? Stamps[i] : 0);
	}
}

SkinnedNodeAnimator* SkinnedNodeAnimator::of(scene::ISceneNode* node)
{
	for (scene::ISceneNodeAnimator* animator : node->getAnimators())
		if (SkinnedNodeAnimator* ours = dynamic_cast<SkinnedNodeAnimator*>(animator))
			return ours;
	return 0;
}
} // namespace hwskin
