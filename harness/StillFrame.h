// A frame of the crowd held still, the same in every skinning mode, for the
// picture tests and the benchmark's screenshots.
#pragma once

#include "SkinningReference.h"

#include <irrlicht.h>

// Holds the scene still, every character `progress` of the way through its
// walk (out of step, each further on by its own share, as poseCrowd puts them) and the
// clock (camera and lights) at `timeMs`, and returns a frame of it: read
// back from the OpenGL back buffer, or on Direct3D 9 drawn into a render
// target and read from it; null when neither can be read. The caller drops
// the image.
irr::video::IImage* drawStill(irr::IrrlichtDevice* device, irr::u32 timeMs, bool outOfStep,
	irr::f32 progress = 0.5f);

using SkinningBlend = SkinnedVertices (*)(const BindPose& pose, const JointMatrices& joints);

// Shows every character of the crowd scene as a mesh whose vertices are set
// here: the characters' model skinned by `blend` at `progress` (0 to 1) of its
// walk, where drawStill puts a crowd in step. The characters keep their
// lighting.
void showSkinnedByReference(irr::scene::ISceneManager* smgr, SkinningBlend blend, irr::f32 progress = 0.5f);
