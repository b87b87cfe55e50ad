// A model's animation clips: idle, walk, run, each a named range of frames
// on the mesh's one timeline, where the loader lays them one after another.
// A node plays a clip as the engine plays any range of frames
// (setFrameLoop), so a game that uses the engine's own calls keeps working.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
struct Clip
{
	std::string Name;
	irr::s32 First = 0, Last = 0; // frames on the mesh's timeline, both played
	irr::f32 FramesPerSecond = 25; // the mesh's animation speed
};

// In the order the file holds them.
using ClipList = std::vector<Clip>;

// The first clip called `name`; null when there is none.
const Clip* findClip(const ClipList& clips, const std::string& name);

// The clip a mesh holds when its file names none: its whole timeline,
// unnamed.
Clip wholeTimeline(irr::scene::IAnimatedMesh* mesh);

// Plays `clip` on the node, looped or not, from its first frame (the
// engine's setFrameLoop).
void playClip(irr::scene::IAnimatedMeshSceneNode* node, const Clip& clip, bool loop = true);

// The clips as text, a line each: first and last frame, frames a second and
// the name (which may hold spaces, not line breaks). readClips is its
// inverse; false, with nothing read, for text that is not a clip list.
std::string clipsText(const ClipList& clips);
bool readClips(const std::string& text, ClipList& clips);
} // namespace hwskin
