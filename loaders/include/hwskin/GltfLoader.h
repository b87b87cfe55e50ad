// The glTF loader (.gltf and .glb, glTF 2.0), added to the engine's own: a
// skinned, animated model loads through the scene manager's getMesh like any
// other. A model a user names is best loaded through the safe loader
// (<hwskin/SafeLoad.h>), which registers this loader in its child process.
#pragma once

#include <irrlicht.h>

#include <string>

namespace hwskin
{
// Adds the glTF loader to the scene manager. `animation` names the animation
// a glTF model plays; empty: its first.
void registerGltfLoader(irr::scene::ISceneManager* smgr, const std::string& animation = "");
} // namespace hwskin
