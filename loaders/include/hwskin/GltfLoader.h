// The glTF loader (.gltf and .glb, glTF 2.0), added to the engine's own: a
// skinned, animated model loads through the scene manager's getMesh like any
// other. A model a user names is best loaded through the safe loader
// (<hwskin/SafeLoad.h>), which registers this loader in its child process.
#pragma once

#include <hwskin/Clips.h>
#include <hwskin/Morphs.h>

#include <irrlicht.h>

#include <functional>
#include <string>

namespace hwskin
{
// What a message of the loader's is about.
enum class GltfMessage
{
	Refused,   // the model cannot be loaded, and why
	LeftOut,   // what of a loaded model the engine cannot show
	Animations // which of its several animations the model plays
};

// Where the loader's messages go, each a sentence naming the model. The
// loader prints nothing itself.
using GltfReport = std::function<void(GltfMessage kind, const std::string& message)>;

// Hears the clips of each model the loader builds: every animation of the
// file, named, with its frames on the mesh's timeline (see Clips.h).
using GltfClips = std::function<void(const std::string& file, const ClipList& clips)>;

// Hears the morph targets of each model the loader builds, on the mesh's
// buffers and timeline (see Morphs.h); none for a model without.
using GltfMorphs = std::function<void(const std::string& file, const MorphList& morphs)>;

// Hears each texture the loader makes from a model's image, with the image:
// a program that keeps a model's textures (the safe loader's copy) keeps
// them too. The image is the caller's to grab if it keeps it.
using GltfImages = std::function<void(irr::video::ITexture* texture, irr::video::IImage* image)>;

// Adds the glTF loader to the scene manager. `animation` names the animation
// a glTF model plays (empty: its first): a model without it is refused, and
// one with several says which plays. The mesh holds every animation, one
// after another. `report`, when given, hears what the loader has to say;
// `clips`, each model's clips; `images`, its textures' images; `morphs`, its
// morph targets.
void registerGltfLoader(irr::scene::ISceneManager* smgr, const std::string& animation = "",
	const GltfReport& report = GltfReport(), const GltfClips& clips = GltfClips(),
	const GltfImages& images = GltfImages(), const GltfMorphs& morphs = GltfMorphs());
} // namespace hwskin
