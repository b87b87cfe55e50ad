// The .x loader added before the engine's own: a text .x file with several
// AnimationSets keeps each as a clip, laid one after another on the mesh's
// timeline (the engine alone appends every set's keys to the same joints,
// and plays the first set with stray keys of the others). Any other .x file
// (one set or none, binary or compressed) loads exactly as the engine loads
// it.
#pragma once

#include <hwskin/Clips.h>

#include <irrlicht.h>

#include <functional>
#include <string>

namespace hwskin
{
// What a message of the loader's is about.
enum class XMessage
{
	AnimationSets, // the sets a model holds, each a clip
	Note           // a set left out or kept without keys, or sets that could not be told apart
};

// Where the loader's messages go, each a sentence naming the model. The
// loader prints nothing itself.
using XReport = std::function<void(XMessage kind, const std::string& message)>;

// Hears the clips of each model whose AnimationSets the loader lays out, with
// their frames on the mesh's timeline (see Clips.h). A model it does not lay
// out names no clips: its whole timeline is one.
using XClips = std::function<void(const std::string& file, const ClipList& clips)>;

// Adds the loader to the scene manager, after the engine's own loaders, which
// it uses. `report`, when given, hears what the loader has to say; `clips`,
// each model's clips.
void registerXLoader(irr::scene::ISceneManager* smgr, const XReport& report = XReport(),
	const XClips& clips = XClips());
} // namespace hwskin
