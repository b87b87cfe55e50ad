/*
 * Translates between skinning modes, their names and the start-up answers, and reads from a scene
 * which mode its crowd really got. askingFor makes the request; skinningDrawn looks at the result,
 * which can differ when hardware skinning was refused.
 */
#include "SkinningMode.h"

#include "HWSkinCB.h"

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

// Compares whole names, case included; mode is left as it was when none matches.
bool modeNamed(const char* name, SkinningMode& mode)
{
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
	// Set for every mode, so that an earlier choice of dual quaternions does not linger in the
	// options.
	options.DualQuaternion = mode == SkinningMode::HardwareDualQuaternion;
	return options;
}

SkinningMode skinningDrawn(scene::ISceneManager* smgr, const RunOptions& options)
{
	// The first animated character found stands for the whole crowd.
	scene::IAnimatedMeshSceneNode* character =
		static_cast<scene::IAnimatedMeshSceneNode*>(smgr->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
	if (!character)
		return SkinningMode::None;
	// The engine's own material types end with EMT_ONETEXTURE_BLEND; later
	// ones are shader materials, here only the vertex program's.
	if (character->getMaterialCount() > 0 && character->getMaterial(0).MaterialType > video::EMT_ONETEXTURE_BLEND)
		return HWSkinCB::instance()->blendsDualQuaternions() ? SkinningMode::HardwareDualQuaternion
															 : SkinningMode::Hardware;
	const scene::ISkinnedMesh* skinned = skinnedMeshOf(character->getMesh());
	if (!skinned || skinned->getJointCount() == 0 || options.SkinningKey == '3')
		return SkinningMode::None;
	return SkinningMode::Engine;
}
