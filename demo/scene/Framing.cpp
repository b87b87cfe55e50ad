/*
 * Snaps a character's size and lowest point to coarse steps, from which the scene around it is
 * placed.
 */
#include "Framing.h"

#include <cmath>

using namespace irr;

Framing framingFor(const core::aabbox3df& box)
{
	Framing framing;
	const core::vector3df extent = box.getExtent();
	const f32 size = core::max_(extent.X, extent.Y, extent.Z);
	if (!(size > 0.f) || !std::isfinite(size))
		return framing;
	// An extent of 61 gives 16 × log2(61/60) ≈ 0.38, which rounds to 0, so Scale stays exactly 1.
	framing.Scale = std::exp2(std::round(16.f * std::log2(size / ReferenceSize)) / 16.f);
	const f32 step = ReferenceSize * framing.Scale / 16.f;
	framing.Floor = std::round(box.MinEdge.Y / step) * step;
	return framing;
}
