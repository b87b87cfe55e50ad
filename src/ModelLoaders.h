// The model loaders this program adds to the engine's: every program that
// makes a scene manager registers them, so that a model of any format the
// program reads loads there. Every model a user names is loaded through a
// scene manager set up here, in the child that makes its clean copy.
#pragma once

#include <irrlicht.h>

#include <string>

// Adds the glTF loader (GltfMeshLoader.h) to the scene manager. `animation`
// names the animation a glTF model plays; empty: its first.
void registerModelLoaders(irr::scene::ISceneManager* smgr, const std::string& animation = "");
