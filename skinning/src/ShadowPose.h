// Gives a hardware-skinned node's shadow volume the node's pose: the volume
// reads the mesh, which the vertex program leaves in its bind pose. It
// animates the shadow volume, a child of the skinned node, so it runs after
// every animator of the node (a clip player among them) and before the node
// is drawn, which is when the volume is built.
#pragma once

#include "PosedCopy.h"

#include <irrlicht.h>

#include <memory>

namespace hwskin
{
class ShadowPose : public irr::scene::ISceneNodeAnimator
{
public:
	// Gives `shadow` an animator that poses a copy of `model` as the shadow's
	// parent is drawn, once: one posing another model is replaced.
	static void follow(irr::scene::ISceneNode* shadow, const SkinnedModel& model);

	void animateNode(irr::scene::ISceneNode* shadow, irr::u32 timeMs) override;
	// A cloned shadow is given one of its own by its node's skinning.
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager* = 0) override
	{
		return 0;
	}

private:
	explicit ShadowPose(const SkinnedModel& model);

	PosedCopy Copy;
	const SkinnedModel* Of;
};
} // namespace hwskin
