// What a clip player plays at a time: one clip, or several at once blended
// by weight with their phases in step; and the pose it gives a mesh.
#pragma once

#include "JointPoses.h"

#include <hwskin/Clips.h>
#include <hwskin/MorphWeights.h>

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
struct Motion
{
	std::vector<size_t> Clips; // in the player's clip list
	std::vector<irr::f32> Weights; // one a clip, summing to 1 (none: the bind pose)
	// How far through the clips, 0 to 1: every clip is at the same share of
	// its length (normalised time), so that the feet of a walk and a run
	// blended land together.
	irr::f32 Phase = 0;
	bool Loop = true;
	bool Ended = false;

	// The seconds one turn of the motion lasts: the clips' lengths, weighted.
	irr::f32 length(const ClipList& clips) const;
	// Moves on by `seconds`: looped, or to its end, where it stops.
	void advance(const ClipList& clips, irr::f32 seconds);
	// The frame of the mesh's timeline that clip `c` of it shows.
	irr::f32 frameOf(const ClipList& clips, size_t c) const;
	// Its clips' frames, each with its weight times `share`.
	void addFrames(const ClipList& clips, irr::f32 share, std::vector<FrameShare>& frames) const;
	// Its pose of the mesh's joints: each clip sampled, and blended by weight
	// (`sampled` is room for one clip's pose).
	void pose(const irr::scene::ISkinnedMesh* mesh, const ClipList& clips, Pose& sampled, Pose& posed) const;
};

// A clip's length in seconds.
irr::f32 lengthOf(const Clip& clip);
} // namespace hwskin
