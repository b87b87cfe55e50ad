#include "Animation.h"

#include <algorithm>

namespace
{

// How a step goes: its length (both feet once), how far the limbs swing
// (1: the march's), and how far the body leans forward.
struct Gait
{
	float StepSeconds;
	float Swing;
	float Lean;
	float LookSeconds; // the head looks left and right once
};
const Gait Marching = { 1.2f, 1, 0, float(LoopTicks) / TicksPerSecond };
const Gait Running = { 0.6f, 1.4f, 12, float(RunLoopTicks) / TicksPerSecond };

Pose stride(float t, const Gait& gait)
{
	Pose pose;
	pose.Rotations.fill({1, 0, 0, 0});
	const float step = 2 * Pi * t / gait.StepSeconds;
	const float look = 2 * Pi * t / gait.LookSeconds;
	auto turn = [&](int joint, Vec3 axis, float degrees) {
		pose.Rotations[joint] = pose.Rotations[joint] * rotation(axis, degrees);
	};

	for (const Side& side : Sides)
	{
		// The left foot rises in the first half of the step, the right in the second.
		const float phase = side.Sign > 0 ? step : step + Pi;
		const float lift = std::max(0.f, std::sin(phase));
		turn(side.Thigh, AxisX, 50 * gait.Swing * lift);
		turn(side.Shin, AxisX, -55 * gait.Swing * lift);
		turn(side.Foot, AxisX, -5 * gait.Swing * lift);
		turn(side.Toes, AxisX, -15 * gait.Swing * lift);
		turn(side.Shoulder, AxisZ, side.Sign * 2 * gait.Swing * std::sin(phase));
		turn(side.Hand, AxisX, 10 * gait.Swing * std::sin(phase + 0.5f));
	}
	// The free left arm swings wide; the right one holds the axe forward.
	turn(LeftUpperArm, AxisX, -28 * gait.Swing * std::sin(step));
	turn(LeftForearm, AxisX, 15 + 15 * gait.Swing * std::max(0.f, std::sin(step + Pi)));
	turn(RightUpperArm, AxisX, 8 + 15 * gait.Swing * std::sin(step));
	turn(RightForearm, AxisX, 35 + 10 * gait.Swing * std::sin(step));
	turn(Axe, AxisX, -12 * gait.Swing * std::sin(step - 0.6f));

	pose.PelvisLift = {0, 0.45f * gait.Swing * std::abs(std::sin(step)), 0};
	turn(Pelvis, AxisZ, 4 * gait.Swing * std::sin(step));
	turn(Spine, AxisZ, -2.5f * gait.Swing * std::sin(step));
	turn(Spine, AxisX, -3 - gait.Lean);
	turn(Chest, AxisY, 5 * gait.Swing * std::sin(step));
	turn(Neck, AxisY, 6 * std::sin(look));
	turn(Head, AxisY, 18 * std::sin(look));
	turn(Head, AxisX, -3 + 3 * std::sin(2 * step));
	turn(Beard, AxisX, 6 * std::sin(2 * step - 1));
	turn(Beard, AxisZ, 4 * std::sin(step));
	return pose;
}

} // namespace

Pose march(float t)
{
	return stride(t, Marching);
}

Pose run(float t)
{
	return stride(t, Running);
}

Pose wave(float t)
{
	// Standing: a stride that does not swing, the head still looking round.
	Pose pose = stride(t, { Marching.StepSeconds, 0, 0, float(WaveLoopTicks) / TicksPerSecond });
	const float wave = std::sin(4 * Pi * t / (float(WaveLoopTicks) / TicksPerSecond)); // twice a loop
	pose.Rotations[LeftUpperArm] = pose.Rotations[LeftUpperArm] * rotation(AxisZ, -150);
	pose.Rotations[LeftForearm] = pose.Rotations[LeftForearm] * rotation(AxisZ, -25 + 30 * wave);
	pose.Rotations[LeftHand] = pose.Rotations[LeftHand] * rotation(AxisX, 15 * wave);
	return pose;
}
