// Every animation of a model (a glTF file's animations, a .x file's
// AnimationSets) laid on the mesh's one timeline, one after another in the
// file's order: each a clip of whole frames, as the engine's
// setFrameLoop plays them, from its first frame to the one at or after its
// last key. Within its frames a clip poses every node that any clip moves:
// a node it does not move holds its own pose, and a node whose keys start
// late or end early holds its first or last pose, so that no clip's pose
// leaks into another's frames.
#pragma once

#include <hwskin/Clips.h>
#include <hwskin/Morphs.h>

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
// A node's translation, rotation (x, y, z, w, a unit quaternion) and scale, in
// the coordinate system of the file it comes from.
struct NodePose
{
	irr::f32 Translation[3] = { 0, 0, 0 };
	irr::f32 Rotation[4] = { 0, 0, 0, 1 };
	irr::f32 Scale[3] = { 1, 1, 1 };
};

// The pose of one node at each of its key times (seconds, increasing).
struct NodeTrack
{
	int Node = -1;
	std::vector<irr::f32> Times;
	std::vector<NodePose> Poses;
};

// The weights of a node's morph targets at each of its key times.
struct WeightTrack
{
	int Node = -1;
	std::vector<irr::f32> Times;
	std::vector<std::vector<irr::f32>> Weights;
};

// An animation's poses, each track a node's, and its nodes' morph weights.
struct SampledClip
{
	std::string Name;
	std::vector<NodeTrack> Tracks;
	std::vector<WeightTrack> Weights = {};
};

// A pose at a frame of the timeline.
struct FrameKey
{
	irr::f32 Frame;
	NodePose Pose;
};

// The longest timeline: 2^24 frames, the most whose numbers a float holds
// exactly (over 7 days at glTF's 25 frames a second).
const irr::s32 MaxTimelineFrames = 1 << 24;

// The keys of every node (`nodeKeys`, one list per node of `rest`, in frame
// order) and each clip's frames (`clips`). The timeline ends with one more
// key, a frame past the last clip's last frame and holding its pose: the
// engine plays a mesh to one frame before its last key. When no clip moves
// any node or weight there are no keys, and every clip is the frame 0.
// The weights are laid the same way, in `weightKeys` (per node), a node's
// own `restWeights` held where a clip does not animate them. False, and
// nothing laid, when the clips together are longer than MaxTimelineFrames.
bool layClips(const std::vector<SampledClip>& sampled, const std::vector<NodePose>& rest, irr::f32 framesPerSecond,
	std::vector<std::vector<FrameKey>>& nodeKeys, ClipList& clips,
	const std::vector<std::vector<irr::f32>>& restWeights = {},
	std::vector<std::vector<WeightKey>>* weightKeys = nullptr);
} // namespace hwskin
