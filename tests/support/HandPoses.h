// Where glTF's own formulas put the hand-made model's joints and vertices
// (HandGltf.h) at a time of one of its animations, or of a blend of two: the
// tests' independent reference for the loader and the clip player.
#pragma once

#include "HandGltf.h"

#include <irrlicht.h>

#include <array>
#include <string>

namespace hand
{
Vector lerp(const Vector& a, const Vector& b, float s);
// glTF's spherical linear interpolation of unit quaternions (the shorter way).
Quaternion slerp(const Quaternion& a, const Quaternion& b, float s);

// The animated nodes' local transforms.
struct Locals
{
	Vector Hips, Spacer;
	Quaternion Arm;
};

// At time t of the animation "Wave" or "Jump" (whose channels' keys are
// read as glTF defines them); a node an animation does not move at its own.
Locals specifiedLocals(const std::string& animation, float t);

// Each node `weight` of the way from a to b: translations linearly,
// rotations by slerp.
Locals blend(const Locals& a, const Locals& b, float weight);

// The joints' global transforms (Hips, Arm), from the locals.
std::array<Matrix, 2> globalsOf(const Locals& locals);

// Where a vertex is skinned to: sum(weight * global * inverse bind
// matrix); the skinned node's own transform plays no part.
Vector skinnedPosition(int vertex, const std::array<Matrix, 2>& globals);

// Both at once, at time t of an animation.
Vector specifiedPosition(int vertex, const std::string& animation, float t);

// A point seen in the engine's space: z mirrored.
irr::core::vector3df inEngine(const Vector& p);
} // namespace hand
