/*
 * Samples one glTF animation into the node tracks and weight tracks of a clip. Channels are read
 * and checked first and grouped by node; then the key times of a node's channels are merged into
 * one list, and every channel is evaluated at each of those times, so that a pose is complete at
 * each key. A damaged channel becomes a note and the others still play, while too many poses fail
 * the whole animation.
 */
#include "GltfAnimation.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace irr;

namespace hwskin
{
namespace
{
enum class Path
{
	Translation,
	Rotation,
	Scale,
	Weights
};

enum class Interpolation
{
	Step,
	Linear,
	Cubic
};

// Once readChannel has accepted it, a channel has at least one key, times that never decrease and
// exactly one element per key (three for a cubic spline). valueAt and evaluate index by these
// rules without checking them again.
struct Channel
{
	Path Target;
	Interpolation How;
	std::vector<f32> Times;
	AccessorValues Values; // three per key for a cubic spline: in-tangent, value, out-tangent
};

// Element `key` of the values (the value itself for a cubic spline).
const f32* valueAt(const Channel& channel, size_t key, unsigned part = 1)
{
	// For a cubic spline, the value of key 2 is element 2 * 3 + 1 = 7, so with three components it
	// starts at number 21. The other kinds ignore `part`.
	const size_t element = channel.How == Interpolation::Cubic ? key * 3 + part : key;
	return &channel.Values.Values[element * channel.Values.Components];
}

// The channel's value at time t, interpolated by the glTF format's own rules.
void evaluate(const Channel& channel, f32 t, f32* out)
{
	const unsigned n = channel.Values.Components;
	const std::vector<f32>& times = channel.Times;
	// The first key later than t. Where two keys share a time, the later one counts from that time
	// on: for times 0, 1, 1, 2 and t = 1, next is 3 and the current key is 2.
	const size_t next = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
	// Before the first key the first value holds, and from the last key on the last one does; a
	// step channel keeps the value of the key it has passed.
	if (next == 0 || next == times.size() || channel.How == Interpolation::Step)
	{
		const f32* value = valueAt(channel, next == 0 ? 0 : next - 1);
		std::copy(value, value + n, out);
		return;
	}
	const size_t key = next - 1;
	const f32 span = times[next] - times[key];
	// Runs from 0 at this key towards 1 at the next: between keys at 1 and 3 seconds, t = 1.5
	// gives 0.25.
	const f32 s = span > 0 ? (t - times[key]) / span : 0;
	const f32* a = valueAt(channel, key);
	const f32* b = valueAt(channel, next);
	if (channel.How == Interpolation::Cubic)
	{
		// A Hermite curve. The tangents are changes per second, hence the factor `span`. Halfway,
		// the two values weigh 0.5 each and the tangents 0.125 and -0.125. Rotations on a cubic
		// spline come here too and are brought back to unit length below.
		const f32* outTangent = valueAt(channel, key, 2);
		const f32* inTangent = valueAt(channel, next, 0);
		const f32 s2 = s * s, s3 = s2 * s;
		for (unsigned i = 0; i < n; ++i)
			out[i] = (2 * s3 - 3 * s2 + 1) * a[i] + (s3 - 2 * s2 + s) * span * outTangent[i]
				+ (-2 * s3 + 3 * s2) * b[i] + (s3 - s2) * span * inTangent[i];
	}
	else if (channel.Target == Path::Rotation)
	{
		// Spherical, the short way round.
		f32 dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
		// A quaternion and its negative are the same rotation, so a negative dot product means
		// that turning b around gives the shorter arc.
		const f32 sign = dot < 0 ? -1.f : 1.f;
		// Rounding can push the dot product just over 1, for which acos returns no number.
		dot = std::min(std::fabs(dot), 1.f);
		const f32 angle = std::acos(dot);
		const f32 sine = std::sin(angle);
		// Nearly equal rotations have a sine close to zero, which cannot be divided by; plain
		// linear weights serve there.
		const f32 wa = sine > 1e-6f ? std::sin((1 - s) * angle) / sine : 1 - s;
		const f32 wb = sine > 1e-6f ? std::sin(s * angle) / sine : s;
		for (unsigned i = 0; i < 4; ++i)
			out[i] = wa * a[i] + sign * wb * b[i];
	}
	else
		for (unsigned i = 0; i < n; ++i)
			out[i] = a[i] + s * (b[i] - a[i]);
	if (channel.Target == Path::Rotation)
	{
		// Blending can leave a quaternion off unit length. One of length zero has no direction to
		// keep and becomes the identity.
		const f32 length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
		for (unsigned i = 0; i < 4; ++i)
			out[i] = length > 0 ? out[i] / length : (i == 3 ? 1.f : 0.f);
	}
}

// The channel's sampler read and checked; false, with `problem`, when damaged.
// A weights channel's values are `targets` a key.
bool readChannel(const tinygltf::Animation& animation, const tinygltf::AnimationChannel& source,
	Path target, size_t targets, AccessorReader& reader, Channel& channel, std::string& problem)
{
	// `targets` must not be 0 for a weights channel, as the count is divided by it;
	// sampleAnimation skips such channels beforehand.
	if (source.sampler < 0 || size_t(source.sampler) >= animation.samplers.size())
	{
		problem = "an animation channel names a sampler that does not exist";
		return false;
	}
	const tinygltf::AnimationSampler& sampler = animation.samplers[size_t(source.sampler)];
	channel.Target = target;
	// Any name other than these two, an empty one included, is taken as linear.
	channel.How = sampler.interpolation == "STEP" ? Interpolation::Step
		: sampler.interpolation == "CUBICSPLINE"  ? Interpolation::Cubic
												  : Interpolation::Linear;
	AccessorValues times;
	if (!reader.read(sampler.input, { TINYGLTF_TYPE_SCALAR }, { TINYGLTF_COMPONENT_TYPE_FLOAT }, times, problem))
		return false;
	channel.Times = std::move(times.Values);
	// The binary search in evaluate needs sorted times. Equal neighbours are let through; a step
	// back, a negative time or one that is not finite is not.
	for (size_t k = 0; k < channel.Times.size(); ++k)
		if (!std::isfinite(channel.Times[k]) || channel.Times[k] < 0 || (k > 0 && channel.Times[k] < channel.Times[k - 1]))
		{
			problem = "accessor " + std::to_string(sampler.input) + " has key times that are not increasing from 0";
			return false;
		}
	const auto normalisedRotations = { TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE,
		TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT };
	const bool rotation = target == Path::Rotation;
	if (target == Path::Weights)
	{
		// Weights may be normalized integers too (KHR_mesh_quantization).
		std::vector<ComponentFormat> formats = { { TINYGLTF_COMPONENT_TYPE_FLOAT, false } };
		for (int type : { TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
				 TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT })
			formats.push_back({ type, true });
		if (!reader.read(sampler.output, { TINYGLTF_TYPE_SCALAR }, formats, channel.Values, problem))
			return false;
		// The file stores weights as single numbers, regrouped here into one element per key: 6
		// numbers for 2 targets become 3 elements of 2 components. On a cubic spline the tangents
		// are elements of their own.
		if (channel.Values.Count % targets != 0)
		{
			problem = "accessor " + std::to_string(sampler.output) + " does not hold a weight for each of the "
				+ std::to_string(targets) + " morph targets at each key";
			return false;
		}
		channel.Values.Count /= targets;
		channel.Values.Components = unsigned(targets);
	}
	else if (!reader.read(sampler.output, { rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3 },
				 rotation ? normalisedRotations : std::initializer_list<int>{ TINYGLTF_COMPONENT_TYPE_FLOAT },
				 channel.Values, problem))
		return false;
	const size_t perKey = channel.How == Interpolation::Cubic ? 3 : 1;
	// Four keys need exactly 4 elements, or 12 on a cubic spline.
	if (channel.Times.empty() || channel.Values.Count != channel.Times.size() * perKey)
	{
		problem = "animation sampler " + std::to_string(source.sampler) + " has no keys, or not one value per key";
		return false;
	}
	for (f32 value : channel.Values.Values)
		if (!std::isfinite(value))
		{
			problem = "accessor " + std::to_string(sampler.output) + " holds key values that are not numbers";
			return false;
		}
	return true;
}

// The times at which the engine's linear keys reproduce the channels exactly
// (or, between cubic-spline keys, closely).
std::vector<f32> sampleTimes(const std::vector<Channel>& channels)
{
	std::vector<f32> times;
	for (const Channel& channel : channels)
	{
		const std::vector<f32>& keys = channel.Times;
		times.insert(times.end(), keys.begin(), keys.end());
		// Pairs of neighbouring keys may need times in between. A cubic span is cut into
		// CubicSamples equal parts; its two ends are in the list already.
		for (size_t k = 0; k + 1 < keys.size(); ++k)
		{
			const f32 span = keys[k + 1] - keys[k];
			if (channel.How == Interpolation::Step)
			{
				// Just before the next key the value is still this one.
				const f32 before = keys[k + 1] - std::max(1e-4f, keys[k + 1] * 1e-5f);
				// For a key at 2 seconds the added time is 1.9999, for one at 20 it is 19.9998:
				// the gap grows with the time so that a float can still tell the two apart. Keys
				// closer together than the gap get no extra time.
				if (before > keys[k])
					times.push_back(before);
			}
			else if (channel.How == Interpolation::Cubic)
				for (unsigned i = 1; i < CubicSamples; ++i)
					times.push_back(keys[k] + span * f32(i) / CubicSamples);
		}
	}
	std::sort(times.begin(), times.end());
	// Removes equal neighbours only, so it needs the sort before it. Channels with keys at 0, 1
	// and at 0, 0.5, 1 share the times 0, 0.5, 1.
	times.erase(std::unique(times.begin(), times.end()), times.end());
	return times;
}
} // namespace

// `animated`, `rest` and `morphTargets` need an entry for each node of the model, as they are
// indexed by node number. The clip's tracks are replaced; its name is left as it was.
bool sampleAnimation(const tinygltf::Model& model, const tinygltf::Animation& animation,
	const std::vector<bool>& animated, const std::vector<NodePose>& rest, const std::vector<size_t>& morphTargets,
	AccessorReader& reader, SampledClip& clip, std::string& problem, std::set<std::string>& notes)
{
	std::map<int, std::vector<Channel>> byNode;
	// Holds one channel per node, so a later weights channel of the same node replaces an earlier
	// one.
	std::map<int, Channel> weightsOf;
	for (const tinygltf::AnimationChannel& source : animation.channels)
	{
		const std::string& path = source.target_path;
		// Has to come before the lookups below, which use the node number as an index.
		if (source.target_node < 0 || size_t(source.target_node) >= model.nodes.size())
		{
			notes.insert("an animation channel whose target node does not exist");
			continue;
		}
		if (path != "translation" && path != "rotation" && path != "scale" && path != "weights")
		{
			notes.insert("an animation channel of the unknown path \"" + path + "\"");
			continue;
		}
		const size_t targets = morphTargets[size_t(source.target_node)];
		if (path == "weights" && targets == 0)
		{
			notes.insert("a weights channel of node " + std::to_string(source.target_node)
				+ ", which has no morph targets");
			continue;
		}
		// Passed over without a note, unlike the cases above.
		if (path != "weights" && !animated[size_t(source.target_node)])
			continue;
		const Path target = path == "translation" ? Path::Translation
			: path == "rotation"                  ? Path::Rotation
			: path == "scale"                     ? Path::Scale
												  : Path::Weights;
		Channel channel;
		std::string damage;
		// The damage goes into a string of its own, not into `problem`, because it costs the model
		// this channel and not the animation.
		if (!readChannel(animation, source, target, targets, reader, channel, damage))
		{
			notes.insert("the " + path + " channel of node " + std::to_string(source.target_node) + " (" + damage + ")");
			continue;
		}
		if (target == Path::Weights)
			weightsOf[source.target_node] = std::move(channel);
		else
			byNode[source.target_node].push_back(std::move(channel));
	}

	std::vector<NodeTrack>& tracks = clip.Tracks;
	tracks.clear();
	clip.Weights.clear();
	// Counted over weight tracks and node tracks together, and compared with the limit before a
	// track's values are worked out.
	size_t poses = 0;
	for (const auto& node : weightsOf)
	{
		WeightTrack track;
		track.Node = node.first;
		track.Times = sampleTimes({ node.second });
		poses += track.Times.size();
		if (poses > MaxAnimationPoses)
		{
			problem = "its animation has more keys than the loader takes";
			return false;
		}
		for (f32 t : track.Times)
		{
			// Sized up front, as evaluate writes one number per morph target through a bare
			// pointer.
			track.Weights.emplace_back(node.second.Values.Components);
			evaluate(node.second, t, track.Weights.back().data());
		}
		clip.Weights.push_back(std::move(track));
	}
	for (const auto& node : byNode)
	{
		NodeTrack track;
		track.Node = node.first;
		track.Times = sampleTimes(node.second);
		poses += track.Times.size();
		if (poses > MaxAnimationPoses)
		{
			problem = "its animation has more keys than the loader takes";
			return false;
		}
		for (f32 t : track.Times)
		{
			// Starting from the rest pose keeps whatever no channel drives: a node with only a
			// rotation channel stays at its own translation and scale.
			NodePose pose = rest[size_t(node.first)];
			for (const Channel& channel : node.second)
			{
				// Weights channels were set apart above, so the last case can only be scale.
				// readChannel has made sure of four numbers for a rotation and three for the
				// others, which fit these arrays.
				f32* out = channel.Target == Path::Translation ? pose.Translation
					: channel.Target == Path::Rotation         ? pose.Rotation
															   : pose.Scale;
				evaluate(channel, t, out);
			}
			track.Poses.push_back(pose);
		}
		tracks.push_back(std::move(track));
	}
	// Also reached with no tracks at all, when every channel was skipped.
	return true;
}
} // namespace hwskin
