// Where a skinned mesh's vertices lie at rest, which the engine keeps for
// its skinning apart from the vertices it draws (those it overwrites with
// each pose), and setting them.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
// The mesh's buffers as they are at rest: a copy of its buffers (the caller
// drops it), each vertex some joint pulls at the place and normal the
// engine skins it from.
irr::scene::SMesh* restOf(irr::scene::ISkinnedMesh* mesh);

// Sets the place and normal the engine skins `weight`'s vertex from.
void setRestPlace(irr::scene::ISkinnedMesh::SWeight& weight, const irr::core::vector3df& position,
	const irr::core::vector3df& normal);
} // namespace hwskin
