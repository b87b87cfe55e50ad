/*
 * Keeps draws in a table that never shrinks; a stamp is its entry's index plus one, and stamps
 * given back are reused, latest first.
 */
#include "MorphStamps.h"

using namespace irr;

namespace hwskin
{
u32 MorphStamps::take(const MorphWeights* weights, u32 buffer)
{
	if (!Free.empty())
	{
		const u32 stamp = Free.back();
		Free.pop_back();
		Draws[stamp - 1] = { weights, buffer };
		return stamp;
	}
	Draws.push_back({ weights, buffer });
	// The size after the push is the new entry's stamp: 1 for the first.
	return u32(Draws.size());
}

void MorphStamps::follow(u32 stamp, const MorphWeights* weights)
{
	if (stamp >= 1 && stamp <= Draws.size())
		Draws[stamp - 1].Weights = weights;
}

void MorphStamps::giveBack(u32 stamp)
{
	if (stamp < 1 || stamp > Draws.size())
		return;
	// The entry stays in place, since erasing it would shift the draws of later stamps.
	Draws[stamp - 1].Weights = 0;
	Free.push_back(stamp);
}

const MorphStamps::Draw* MorphStamps::drawOf(u32 stamp) const
{
	return stamp >= 1 && stamp <= Draws.size() && Draws[stamp - 1].Weights ? &Draws[stamp - 1] : 0;
}
} // namespace hwskin
