/*
 * Works out each part's weights at a frame: the keyed weights, sampled at that frame or summed
 * from several frames by share, with the weights a caller has set laid over them. NaN in Set marks
 * a target left to the animation, so a set weight of 0 still counts.
 */
#include <hwskin/MorphWeights.h>

#include <cmath>

using namespace irr;

namespace hwskin
{
MorphWeights::MorphWeights(const MorphList& parts) : Parts(parts)
{
	for (const MorphPart& part : parts)
	{
		Weights.push_back(part.Weights);
		Set.emplace_back(part.Weights.size(), NAN);
	}
}

bool MorphWeights::set(const std::string& name, f32 weight)
{
	bool found = false;
	for (size_t p = 0; p < Parts.size(); ++p)
		for (size_t t = 0; t < Parts[p].Targets.size(); ++t)
			if (Parts[p].Targets[t] == name)
				found = set(u32(p), u32(t), weight);
	return found;
}

bool MorphWeights::set(u32 part, u32 target, f32 weight)
{
	if (part >= Set.size() || target >= Set[part].size())
		return false;
	Set[part][target] = weight;
	return true;
}

void MorphWeights::followAnimation()
{
	for (std::vector<f32>& weights : Set)
		weights.assign(weights.size(), NAN);
}

void MorphWeights::playFrames(const std::vector<FrameShare>& frames)
{
	Played = frames;
}

// The result is a member that the next call overwrites.
const std::vector<std::vector<f32>>& MorphWeights::at(f32 frame)
{
	for (size_t p = 0; p < Parts.size(); ++p)
	{
		if (Played.empty())
			Parts[p].weightsAt(frame, Weights[p]);
		else
		{
			// weightsAt replaces its output, so each frame is sampled apart and added: shares 0.25
			// and 0.75 of weights 0 and 1 make 0.75.
			Weights[p].assign(Parts[p].Weights.size(), 0.f);
			for (const FrameShare& played : Played)
			{
				Parts[p].weightsAt(played.Frame, Sampled);
				for (size_t t = 0; t < Weights[p].size() && t < Sampled.size(); ++t)
					Weights[p][t] += played.Share * Sampled[t];
			}
		}
		for (size_t t = 0; t < Weights[p].size(); ++t)
			if (!std::isnan(Set[p][t]))
				Weights[p][t] = Set[p][t];
	}
	return Weights;
}
} // namespace hwskin
