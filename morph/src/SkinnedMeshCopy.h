// A character's own copy of a skinned mesh: its buffers, joints and weights,
// its animation read from the original's keys (copied only where joints
// share a name, by which the engine would find them).
#pragma once

#include <irrlicht.h>

namespace hwskin
{
// A new skinned mesh (the caller drops it) of `source`'s vertices (placed as
// in `rest`, a mesh of the same buffers), triangles, materials, joints and
// weights, that plays `source`'s animation.
irr::scene::ISkinnedMesh* copySkinnedMesh(irr::scene::ISceneManager* smgr, irr::scene::ISkinnedMesh* source,
	const irr::scene::IMesh* rest);
} // namespace hwskin
