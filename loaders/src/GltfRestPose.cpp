#include "GltfRestPose.h"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace hwskin
{
RestPlace restPlaceOf(const Influences& influences, const std::vector<core::matrix4>& jointPlaces,
	const core::vector3df& position)
{
	RestPlace rest;
	if (jointPlaces.empty())
		return rest;
	if (influences[0].Weight <= 0)
	{
		rest.Matrix = jointPlaces[0];
		return rest;
	}
	// The blend of matrices places the vertex where the blend of its places
	// lies, as glTF's skinning formula does.
	rest.Matrix = core::matrix4(core::matrix4::EM4CONST_NOTHING);
	for (int i = 0; i < 16; ++i)
		rest.Matrix[i] = 0;
	for (const Influence& influence : influences)
		if (influence.Weight > 0)
			for (int i = 0; i < 16; ++i)
				rest.Matrix[i] += influence.Weight * jointPlaces[influence.Joint][i];
	core::vector3df blended;
	rest.Matrix.transformVect(blended, position);
	// Rounding grows with the numbers: a ten-thousandth of the largest
	// coordinate (at least 1).
	for (const Influence& influence : influences)
	{
		if (influence.Weight <= 0)
			continue;
		core::vector3df own;
		jointPlaces[influence.Joint].transformVect(own, position);
		const f32 largest = std::max({ 1.f, std::fabs(own.X), std::fabs(own.Y), std::fabs(own.Z) });
		const core::vector3df apart = own - blended;
		if (std::max({ std::fabs(apart.X), std::fabs(apart.Y), std::fabs(apart.Z) }) > 1e-4f * largest)
			rest.Agreed = false;
	}
	return rest;
}
} // namespace hwskin
