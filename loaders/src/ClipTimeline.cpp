#include "ClipTimeline.h"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace hwskin
{
void layClips(const std::vector<SampledClip>& sampled, const std::vector<NodePose>& rest, f32 framesPerSecond,
	std::vector<std::vector<FrameKey>>& nodeKeys, ClipList& clips)
{
	nodeKeys.assign(rest.size(), std::vector<FrameKey>());
	clips.clear();
	std::vector<bool> moved(rest.size());
	for (const SampledClip& clip : sampled)
		for (const NodeTrack& track : clip.Tracks)
			moved[size_t(track.Node)] = true;
	bool anyMoved = false;
	for (const bool m : moved)
		anyMoved = anyMoved || m;

	s32 first = 0;
	for (const SampledClip& clip : sampled)
	{
		f32 seconds = 0;
		for (const NodeTrack& track : clip.Tracks)
			seconds = std::max(seconds, track.Times.back());
		// A key within a ten-thousandth of a frame is on that frame.
		const s32 last = anyMoved ? first + s32(std::ceil(seconds * framesPerSecond - 1e-4f)) : 0;
		clips.push_back({ clip.Name, anyMoved ? first : 0, last, framesPerSecond });
		if (!anyMoved)
			continue;

		std::vector<const NodeTrack*> trackOf(rest.size(), nullptr);
		for (const NodeTrack& track : clip.Tracks)
			trackOf[size_t(track.Node)] = &track;
		for (size_t n = 0; n < rest.size(); ++n)
		{
			if (!moved[n])
				continue;
			std::vector<FrameKey>& keys = nodeKeys[n];
			const NodeTrack* track = trackOf[n];
			const auto hold = [&](s32 frame, const NodePose& pose) {
				if (keys.empty() || keys.back().Frame < f32(frame))
					keys.push_back({ f32(frame), pose });
			};
			if (!track)
			{
				hold(first, rest[n]);
				hold(last, rest[n]);
				continue;
			}
			hold(first, track->Poses.front());
			for (size_t k = 0; k < track->Times.size(); ++k)
			{
				const f32 frame = f32(first) + track->Times[k] * framesPerSecond;
				if (keys.back().Frame < frame)
					keys.push_back({ frame, track->Poses[k] });
			}
			hold(last, track->Poses.back());
		}
		first = last + 1;
	}
	if (anyMoved)
		for (std::vector<FrameKey>& keys : nodeKeys)
			if (!keys.empty())
				keys.push_back({ f32(first), keys.back().Pose });
}
} // namespace hwskin
