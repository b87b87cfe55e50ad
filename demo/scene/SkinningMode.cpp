/*
 * Translates skinning modes to and from their names and the answer keys that ask for them, and
 * reads back from a built scene which mode took effect. A scene built from askingFor's options can
 * be checked with skinningDrawn, since a request is not bound to be met.
 */
#include "SkinningMode.h"

#include <hwskin/HWSkinCB.h>

#include <cstring>

using namespace irr;

const char* modeName(SkinningMode mode)
{
	switch (mode)
	{
	case SkinningMode::Hardware:
		return "hardware";
	case SkinningMode::HardwareDualQuaternion:
		return "hardware-dq";
	case SkinningMode::Engine:
		return "engine";
	case SkinningMode::None:
		break;
	}
	return "none";
}

bool modeNamed(const char* name, SkinningMode& mode)
{
	// With no match the loop ends without touching `mode`, so the caller's value survives.
	for (SkinningMode m : SkinningModes)
		if (strcmp(name, modeName(m)) == 0)
		{
			mode = m;
			return true;
		}
	return false;
}

RunOptions askingFor(SkinningMode mode, RunOptions options)
{
	const bool hardware = mode == SkinningMode::Hardware || mode == SkinningMode::HardwareDualQuaternion;
	options.SkinningKey = hardware ? '1' : mode == SkinningMode::Engine ? '2' : '3';
	options.DualQuaternion = mode == SkinningMode::HardwareDualQuaternion;
	return options;
}

SkinningMode skinningDrawn(scene::ISceneManager* smgr, const RunOptions& options)
{
	scene::IAnimatedMeshSceneNode* character =
		static_cast<scene::IAnimatedMeshSceneNode*>(smgr->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
	if (!character)
		return SkinningMode::None;
	const hwskin::AttachResult drawn = HWSkinCB::instance()->status(character);
	if (drawn.hardware())
		return drawn.Blending == hwskin::Blend::DualQuaternion ? SkinningMode::HardwareDualQuaternion
															   : SkinningMode::Hardware;
	const scene::ISkinnedMesh* skinned = hwskin::skinnedMeshOf(character->getMesh());
	// Key '3' is looked at only once hardware is ruled out, so `options` must be those the scene
	// was built with.
	if (!skinned || skinned->getJointCount() == 0 || options.SkinningKey == '3')
		return SkinningMode::None;
	return SkinningMode::Engine;
}
