// The model loaders of the engine's scene manager: the engine's own, and
// those this program adds for formats the engine does not read. Every model
// a user names is loaded through a scene manager set up here.
#pragma once

#include <irrlicht.h>

void registerModelLoaders(irr::scene::ISceneManager* smgr);
