// The crowd acting (--acting): each column does something else with its
// model's clips, in turn: walks, runs, blends the two by a speed that rises
// and falls, and waves over the walk. The clips are the model's Walk, Run
// and Wave, or where it has no clip of that name its first, second and last;
// the wave is laid on the joint LeftShoulder and below it, or where the
// model has none, played alone.
#pragma once

#include <hwskin/Clips.h>
#include <hwskin/SharedPoses.h>

#include <irrlicht.h>

// The acting dwarf that dwarfgen writes beside dwarf.x.
const char* const ActingModel = "dwarf-acting.glb";

// How long the blending column takes from walking to running and back
// (seconds).
const irr::f32 SpeedSeconds = 8;

// Gives the character a clip player (posing shared through `shared`) that
// acts as column `column` does; `pace` scales its clips' speed.
void giveRole(irr::scene::IAnimatedMeshSceneNode* character, const hwskin::ClipList& clips, irr::u32 column,
	irr::f32 pace, hwskin::SharedPoses* shared);
