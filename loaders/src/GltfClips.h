// Every animation of a glTF model laid on the mesh's one timeline, one after
// another in the file's order: each a clip of whole frames, as the engine's
// setFrameLoop plays them, from its first frame to the one at or after its
// last key. Within its frames a clip poses every node that any clip moves:
// a node it does not move holds its own pose, and a node whose keys start
// late or end early holds its first or last pose, so that no clip's pose
// leaks into another's frames.
#pragma once

#include "GltfAnimation.h"

#include <hwskin/Clips.h>

#include <string>
#include <vector>

namespace hwskin
{
struct SampledClip
{
	std::string Name;
	std::vector<NodeTrack> Tracks;
};

// A pose at a frame of the timeline.
struct FrameKey
{
	irr::f32 Frame;
	NodePose Pose;
};

// The keys of every node (`nodeKeys`, one list per node of `rest`, in frame
// order) and each clip's frames (`clips`). The timeline ends with one more
// key, a frame past the last clip's last frame and holding its pose: the
// engine plays a mesh to one frame before its last key. When no clip moves
// any node there are no keys, and every clip is the frame 0.
void layClips(const std::vector<SampledClip>& sampled, const std::vector<NodePose>& rest, irr::f32 framesPerSecond,
	std::vector<std::vector<FrameKey>>& nodeKeys, ClipList& clips);
} // namespace hwskin
