// The skinning modes the benchmark and skincheck draw a crowd in, the
// demo's answers that ask for each, and which of them really draws a scene.
#pragma once

#include "RunOptions.h"

#include <irrlicht.h>

enum class SkinningMode { Hardware, HardwareDualQuaternion, Engine, None };

// Every mode, in the benchmark's order: the unskinned one, every other one's
// measure, last.
const SkinningMode SkinningModes[] = { SkinningMode::Hardware, SkinningMode::HardwareDualQuaternion,
	SkinningMode::Engine, SkinningMode::None };

// "hardware", "hardware-dq", "engine" or "none".
const char* modeName(SkinningMode mode);

// The mode of that name; false when there is none.
bool modeNamed(const char* name, SkinningMode& mode);

// The options with the answer to the skinning question, and --dual-quaternion,
// that ask for the mode.
RunOptions askingFor(SkinningMode mode, RunOptions options);

// The skinning that draws the scene's first character as it stands: hardware
// when it wears the vertex program's material (hardware-dq when the program
// blends dual quaternions); none when the model has no joints, or `options`
// asked the engine to leave the bind pose; the engine's otherwise. A vertex
// program that could not be built, or a blend that fell back, shows here.
SkinningMode skinningDrawn(irr::scene::ISceneManager* smgr, const RunOptions& options);
