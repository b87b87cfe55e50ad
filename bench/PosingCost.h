// What posing a crowd costs the CPU a frame, for hwskinposes and
// hwskinbench --posing. The crowd's frames are drawn on a device without a
// window (the engine's null driver: everything the CPU does to animate and
// pose the characters, nothing drawn, and no skinning on the CPU, as under
// hardware skinning), in each of these ways, in interleaved rounds:
//
//   engine       the engine's own animation, in step (the engine poses the
//                mesh once for every node at the same frame)
//   engine-out-of-step  the engine's, each character at its own pace
//   player       a clip player per character, in step, each posing alone
//   shared       in step, the players sharing their poses (SharedPoses)
//   out-of-step  sharing, each character at its own pace
//   blend        sharing, out of step, blending the model's first two clips
//                (a model of one clip blends it with itself)
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace posing
{
enum class Way { Engine, EngineOutOfStep, Player, Shared, OutOfStep, Blend };
const char* const WayNames[] = { "engine", "engine-out-of-step", "player", "shared", "out-of-step", "blend" };
const int Ways = 6;

// One way over the rounds: the median, fastest and slowest milliseconds a
// frame, and the poses computed a frame (the engine's way: one a character,
// or one for a crowd in step).
struct Timing
{
	double Ms, Fastest, Slowest;
	double Poses;
};

// Loads `model` (through the safe loader) and times posing crowds of each
// of `sizes` characters in every way, `frames` frames a round: by size, by
// way. False, with `why`, when the model is not a skinned model that loads.
bool timePosing(const std::string& model, const std::vector<irr::u32>& sizes, irr::u32 frames, irr::u32 rounds,
	std::vector<std::vector<Timing>>& bySize, std::string& why);
} // namespace posing
