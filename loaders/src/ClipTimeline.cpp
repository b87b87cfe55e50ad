#include "ClipTimeline.h"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace hwskin
{
namespace
{
// One track of any kind: a node's values at its times.
template <typename Value>
struct TrackView
{
	int Node;
	const std::vector<f32>* Times;
	const std::vector<Value>* Values;
};

// Lays one kind of track on the clips' frames: per node its keys, a node
// that some clip moves holding `rest` in the others, its first and last
// value before and after its own keys.
template <typename Value, typename Key>
void layKeys(const std::vector<std::vector<TrackView<Value>>>& clipTracks, const ClipList& clips,
	const std::vector<Value>& rest, f32 framesPerSecond, std::vector<std::vector<Key>>& nodeKeys)
{
	nodeKeys.assign(rest.size(), std::vector<Key>());
	std::vector<bool> moved(rest.size());
	for (const std::vector<TrackView<Value>>& tracks : clipTracks)
		for (const TrackView<Value>& track : tracks)
			moved[size_t(track.Node)] = true;
	for (size_t c = 0; c < clips.size(); ++c)
	{
		const s32 first = clips[c].First, last = clips[c].Last;
		std::vector<const TrackView<Value>*> trackOf(rest.size(), nullptr);
		for (const TrackView<Value>& track : clipTracks[c])
			trackOf[size_t(track.Node)] = &track;
		for (size_t n = 0; n < rest.size(); ++n)
		{
			if (!moved[n])
				continue;
			std::vector<Key>& keys = nodeKeys[n];
			const TrackView<Value>* track = trackOf[n];
			const auto hold = [&](s32 frame, const Value& value) {
				if (keys.empty() || keys.back().Frame < f32(frame))
					keys.push_back({ f32(frame), value });
			};
			if (!track)
			{
				hold(first, rest[n]);
				hold(last, rest[n]);
				continue;
			}
			hold(first, track->Values->front());
			for (size_t k = 0; k < track->Times->size(); ++k)
			{
				const f32 frame = f32(first) + (*track->Times)[k] * framesPerSecond;
				if (keys.back().Frame < frame)
					keys.push_back({ frame, (*track->Values)[k] });
			}
			hold(last, track->Values->back());
		}
	}
	if (!clips.empty())
		for (std::vector<Key>& keys : nodeKeys)
			if (!keys.empty())
			{
				Key end = keys.back();
				end.Frame = f32(clips.back().Last + 1);
				keys.push_back(end);
			}
}
} // namespace

bool layClips(const std::vector<SampledClip>& sampled, const std::vector<NodePose>& rest, f32 framesPerSecond,
	std::vector<std::vector<FrameKey>>& nodeKeys, ClipList& clips, const std::vector<std::vector<f32>>& restWeights,
	std::vector<std::vector<WeightKey>>* weightKeys)
{
	// Each clip's last frame from its first: the one at or after its last
	// key (a key within a ten-thousandth of a frame is on that frame).
	std::vector<s32> lengths;
	double frames = 0;
	for (const SampledClip& clip : sampled)
	{
		f32 seconds = 0;
		for (const NodeTrack& track : clip.Tracks)
			seconds = std::max(seconds, track.Times.back());
		for (const WeightTrack& track : clip.Weights)
			seconds = std::max(seconds, track.Times.back());
		const double length = std::max(0.0, std::ceil(double(seconds) * framesPerSecond - 1e-4));
		frames += length + 1;
		if (!(frames <= MaxTimelineFrames))
			return false;
		lengths.push_back(s32(length));
	}

	std::vector<std::vector<TrackView<NodePose>>> poseTracks;
	std::vector<std::vector<TrackView<std::vector<f32>>>> weightTracks;
	bool anyMoved = false;
	for (const SampledClip& clip : sampled)
	{
		poseTracks.emplace_back();
		for (const NodeTrack& track : clip.Tracks)
			poseTracks.back().push_back({ track.Node, &track.Times, &track.Poses });
		weightTracks.emplace_back();
		for (const WeightTrack& track : clip.Weights)
			weightTracks.back().push_back({ track.Node, &track.Times, &track.Weights });
		anyMoved = anyMoved || !clip.Tracks.empty() || !clip.Weights.empty();
	}

	clips.clear();
	s32 first = 0;
	for (size_t c = 0; c < sampled.size(); ++c)
	{
		const s32 last = anyMoved ? first + lengths[c] : 0;
		clips.push_back({ sampled[c].Name, anyMoved ? first : 0, last, framesPerSecond });
		first = anyMoved ? last + 1 : 0;
	}
	if (!anyMoved)
	{
		nodeKeys.assign(rest.size(), std::vector<FrameKey>());
		if (weightKeys)
			weightKeys->assign(restWeights.size(), std::vector<WeightKey>());
		return true;
	}
	layKeys(poseTracks, clips, rest, framesPerSecond, nodeKeys);
	if (weightKeys)
		layKeys(weightTracks, clips, restWeights, framesPerSecond, *weightKeys);
	return true;
}
} // namespace hwskin
