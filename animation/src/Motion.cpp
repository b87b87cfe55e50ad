/*
 * Keeps one phase for all the clips of a motion and derives from it the frame each clip shows, the
 * pose they blend into and the frames handed to the morphs. Advancing changes only the phase and
 * the ended flag.
 */
#include "Motion.h"

#include <cmath>

using namespace irr;

namespace hwskin
{
f32 lengthOf(const Clip& clip)
{
	return clip.FramesPerSecond > 0 ? f32(clip.Last - clip.First) / clip.FramesPerSecond : 0.f;
}

f32 Motion::length(const ClipList& clips) const
{
	f32 length = 0;
	for (size_t c = 0; c < Clips.size(); ++c)
		length += Weights[c] * lengthOf(clips[Clips[c]]);
	return length;
}

void Motion::advance(const ClipList& clips, f32 seconds)
{
	const f32 turn = length(clips);
	if (turn <= 0)
		return;
	// Lengths of 1 s and 0.5 s weighted equally make a turn of 0.75 s, so 0.15 s adds 0.2 to the
	// phase.
	Phase += seconds / turn;
	if (Loop)
		Phase -= std::floor(Phase);
	else if (Phase >= 1)
	{
		Phase = 1;
		Ended = true;
	}
}

f32 Motion::frameOf(const ClipList& clips, size_t c) const
{
	const Clip& clip = clips[Clips[c]];
	return f32(clip.First) + Phase * f32(clip.Last - clip.First);
}

void Motion::pose(const scene::ISkinnedMesh* mesh, const ClipList& clips, Pose& sampled, Pose& posed) const
{
	if (Clips.empty())
	{
		bindPose(mesh, posed);
		return;
	}
	// Each clip joins the blend of those before it by its share of the
	// weight so far: for two clips, a slerp by the second's weight.
	f32 so = 0;
	for (size_t c = 0; c < Clips.size(); ++c)
	{
		if (Weights[c] <= 0)
			continue;
		const bool first = so == 0;
		so += Weights[c];
		if (first)
			samplePose(mesh, frameOf(clips, c), posed);
		else
		{
			samplePose(mesh, frameOf(clips, c), sampled);
			// Weights 0.5, 0.3, 0.2 blend by 0.3 / 0.8 = 0.375, then by 0.2 / 1, which leaves each
			// clip its own weight.
			blendPoses(posed, sampled, Weights[c] / so, posed);
		}
	}
}
void Motion::addFrames(const ClipList& clips, f32 share, std::vector<FrameShare>& frames) const
{
	for (size_t c = 0; c < Clips.size(); ++c)
		frames.push_back({ frameOf(clips, c), share * Weights[c] });
}
} // namespace hwskin
