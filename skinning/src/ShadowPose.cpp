/*
 * Before a shadow volume is drawn, hands it a mesh posed on the CPU like its visible animated
 * parent.
 */
#include "ShadowPose.h"

using namespace irr;

namespace hwskin
{
ShadowPose::ShadowPose(const SkinnedModel& model) : Copy(model), Of(&model)
{
}

void ShadowPose::follow(scene::ISceneNode* shadow, const SkinnedModel& model)
{
	for (scene::ISceneNodeAnimator* animator : shadow->getAnimators())
		if (ShadowPose* pose = dynamic_cast<ShadowPose*>(animator))
		{
			if (pose->Of == &model)
				return;
			// Removal invalidates the loop's iterator, hence the break; the new animator is added
			// after the loop.
			shadow->removeAnimator(pose);
			break;
		}
	ShadowPose* pose = new ShadowPose(model);
	shadow->addAnimator(pose);
	// addAnimator took its own reference, so the shadow is now the only owner.
	pose->drop();
}

void ShadowPose::animateNode(scene::ISceneNode* shadow, u32)
{
	scene::ISceneNode* parent = shadow->getParent();
	if (!parent || parent->getType() != scene::ESNT_ANIMATED_MESH || !parent->isVisible())
		return;
	static_cast<scene::IShadowVolumeSceneNode*>(shadow)->setShadowMesh(
		Copy.poseOf(static_cast<scene::IAnimatedMeshSceneNode*>(parent)));
}
} // namespace hwskin
