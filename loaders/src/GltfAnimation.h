// Sampling a glTF animation into poses at key times, for the engine's
// keyframes, which it interpolates linearly (rotations by slerp).
#pragma once

#include "ClipTimeline.h"
#include "GltfAccessor.h"

#include <irrlicht.h>

#include <set>
#include <string>
#include <vector>

namespace hwskin
{
// Between two cubic-spline keys this many samples are taken (the keys
// included), which keeps the sampled curve within a fraction of a percent of
// the spline's turn.
const unsigned CubicSamples = 16;

// At most this many poses over all nodes.
const size_t MaxAnimationPoses = size_t(1) << 22;

// The poses of `animation` (clip.Tracks) for every node with `animated[node]`
// true that a channel of it moves; channels on other nodes are ignored. And
// the weights of the morph targets it animates (clip.Weights), of nodes
// whose mesh has `morphTargets[node]` targets. `rest` holds
// every node's own pose, which a node keeps for what no channel moves.
// Times at which every channel is exact are chosen: all key times, just
// before a STEP key (where the value jumps) and CubicSamples between
// CUBICSPLINE keys. A channel that cannot be played (damaged keys, a target
// node or path that does not exist) is left out, with a note; false, with
// what is wrong in `problem`, only for more poses than MaxAnimationPoses.
bool sampleAnimation(const tinygltf::Model& model, const tinygltf::Animation& animation,
	const std::vector<bool>& animated, const std::vector<NodePose>& rest, const std::vector<size_t>& morphTargets,
	AccessorReader& reader, SampledClip& clip, std::string& problem, std::set<std::string>& notes);
} // namespace hwskin
