// A skinned mesh at rest, as glTF places it: each vertex where its joints'
// global transforms times their inverse bind matrices take it, blended by
// its weights. The engine's mesh holds this pose, so that the mesh drawn
// unskinned, its box and every skinning mode agree, also where the file's
// positions lie in a space of their own (a Z-up export, or integers whose
// dequantisation an optimiser folded into the inverse bind matrices).
#pragma once

#include "GltfPrimitive.h"

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
struct RestPlace
{
	irr::core::matrix4 Matrix; // the vertex's weighted blend of its joints' places
	bool Agreed = true;         // its joints put it in one place, to within rounding
};

// The rest place of a vertex at `position` (the engine's space) pulled by
// `influences`, with `jointPlaces` each joint's global transform times its
// inverse bind matrix (the engine's space). A vertex no joint pulls takes
// the first joint's place.
RestPlace restPlaceOf(const Influences& influences, const std::vector<irr::core::matrix4>& jointPlaces,
	const irr::core::vector3df& position);
} // namespace hwskin
