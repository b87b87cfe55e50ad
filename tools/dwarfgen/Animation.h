// The character's animations: a march on the spot that loops (its one in
// the .x file), and for the acting dwarf a run on the spot and a wave.
#pragma once

#include "Skeleton.h"

#include <array>

// The engine ignores AnimTicksPerSecond and plays 25 frames a second, so
// the model uses that rate, one tick a frame.
const int TicksPerSecond = 25;
const int LoopTicks = 60; // 2.4 s: two double steps, and the head looks left and right once
const int RunLoopTicks = 30; // 1.2 s: two double steps
const int WaveLoopTicks = 40; // 1.6 s: the hand waves twice

// Each joint's rotation relative to its parent, and how far the pelvis is raised.
struct Pose
{
	std::array<Quat, JointCount> Rotations;
	Vec3 PelvisLift;
};

// The march on the spot at time t: each foot in turn is lifted, the arms
// swing against the legs, the axe rocks, the head looks around and the
// beard sways.
Pose march(float t);
// Running on the spot: faster, wider steps, leaning forward.
Pose run(float t);
// Standing, the left arm raised and waving.
Pose wave(float t);
