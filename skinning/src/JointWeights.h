// Which joints pull each vertex of a skinned mesh, and how hard, as the
// engine loaded them.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// One joint's pull on a vertex: the joint's index and weight.
struct JointInfluence
{
	irr::u32 Joint;
	irr::f32 Weight;
};

// Each vertex's influences, buffer by buffer, in joint order; weight records
// naming a buffer or vertex that does not exist are skipped.
std::vector<std::vector<std::vector<JointInfluence>>> influencesOf(irr::scene::ISkinnedMesh* mesh);
} // namespace hwskin
