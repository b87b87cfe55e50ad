/*
 * Builds skinned, animated tubes from joints, rings and keys. Each builder appends frames and skin
 * entries in the same joint order, because the rings' pulls name a joint by its index, then adds
 * the rings from the bottom up and last hands everything to finish. The animations built here run
 * from tick 0 to 60, end as they began and are furthest from rest at tick 30.
 */
#include "Fixtures.h"

#include "DwarfModel.h"
#include "Figure.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace figure;

std::vector<Character> projectCharacters()
{
	return { { "dwarf", describeDwarf() }, { "figure", swayingTube(Options()) }, { "tube", bendingTube() } };
}

xfile::Model bendingTube()
{
	const int JointCount = 5;
	const float JointStep = 12, Radius = 8, Pi = 3.14159265f;
	const int Rings = 31, Segments = 16;

	xfile::Model model;
	xfile::Mesh mesh;
	std::vector<xfile::Animation> animations;
	for (int j = 0; j < JointCount; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		const xfile::Vector3 offset{ 0, j ? JointStep : 0, 0 };
		model.Frames.push_back({ name, j - 1, xfile::translation(offset) });
		// Takes a vertex from model space into the joint's: joint 3 stands at y = 36, so it moves
		// by -36.
		mesh.Skin.push_back({ name, {}, xfile::translation({ 0, -JointStep * j, 0 }) });

		// Bend about z, and twist the middle joint about y, at tick 30.
		const float bend = (j ? 30.f : 10.f) * Pi / 360, twist = (j == 2 ? 40.f : 0.f) * Pi / 360;
		const xfile::Quaternion rest{ 1, 0, 0, 0 };
		// Dividing by 360 gives half angles in radians, as a quaternion needs. This is the product
		// of the bend and the twist, w first.
		const xfile::Quaternion bent{ std::cos(bend) * std::cos(twist), -std::sin(bend) * std::sin(twist),
			std::cos(bend) * std::sin(twist), std::sin(bend) * std::cos(twist) };
		animations.push_back({ name, { { 0, rest }, { 30, bent }, { 60, rest } }, {},
			{ { 0, offset }, { 60, offset } } });
	}

	for (int r = 0; r < Rings; ++r)
	{
		const float y = 2.f * r;
		// Each joint pulls the rings within 20 of its bone's middle, fading.
		std::vector<float> strengths(JointCount);
		// At y = 30 joint 2 pulls with 1, joints 1 and 3, whose middles are 12 away, with 0.4, and
		// the outer two with 0. The sum is 1.8, not 1.
		for (int j = 0; j < JointCount; ++j)
			strengths[j] = std::max(0.f, 1.f - std::fabs(y - JointStep * (j + 0.5f)) / 20.f);
		if (r >= Rings - 3)
			strengths = { 0.1f, 0.1f, 0.1f, 0.1f, 0.6f };
		std::vector<std::pair<int, float>> pulls;
		for (int j = 0; j < JointCount; ++j)
			pulls.push_back({ j, strengths[j] });
		addRing(mesh, 0, y, 0, Radius, Segments, pulls, r == 0);
	}
	finish(model, mesh, { 0.9f, 0.45f, 0.1f, 1 }, { 0.1f, 0.05f, 0 }, "Bend", animations);
	return model;
}

xfile::Model tentacles()
{
	const int Tentacles = 12, JointsEach = 13, RingsPerJoint = 2, Segments = 6;
	const float Step = 4.5f, Radius = 2.5f, Spread = 14, Pi = 3.14159265f;

	xfile::Model model;
	xfile::Mesh mesh;
	std::vector<xfile::Animation> animations;
	for (int t = 0; t < Tentacles; ++t)
	{
		const float a = 2 * Pi * t / Tentacles;
		const xfile::Vector3 base{ Spread * std::cos(a), 0, Spread * std::sin(a) };
		// Turning about the tangent of the base circle, tilted up, curls the
		// tentacle outwards and twists it a little.
		const float tilt = 0.3f, length = std::sqrt(1 + tilt * tilt);
		// Divided by its length, because the quaternion below has unit length only for a unit
		// axis.
		const xfile::Vector3 axis{ -std::sin(a) / length, tilt / length, std::cos(a) / length };
		// This tentacle's root in the list that all tentacles share, 26 for tentacle 2; parents
		// and pulls count from it.
		const int first = int(model.Frames.size());
		for (int j = 0; j < JointsEach; ++j)
		{
			const std::string name = "Tentacle" + std::to_string(t) + "Joint" + std::to_string(j);
			const xfile::Vector3 offset = j ? xfile::Vector3{ 0, Step, 0 } : base;
			model.Frames.push_back({ name, j ? first + j - 1 : -1, xfile::translation(offset) });
			mesh.Skin.push_back({ name, {}, xfile::translation({ -base.X, -Step * j, -base.Z }) });
			// Half of 8 + j degrees: the root turns by 8 and the tip by 20, which adds up to 182
			// along the chain.
			const float half = (8.f + j) * Pi / 360;
			const xfile::Quaternion rest{ 1, 0, 0, 0 };
			const xfile::Quaternion turned{ std::cos(half), axis.X * std::sin(half), axis.Y * std::sin(half),
				axis.Z * std::sin(half) };
			animations.push_back({ name, { { 0, rest }, { 30, turned }, { 60, rest } }, {},
				{ { 0, offset }, { 60, offset } } });
		}

		const int rings = JointsEach * RingsPerJoint + 1;
		for (int r = 0; r < rings; ++r)
		{
			// The last ring, 26, would give joint 13, which does not exist; held at 12 it gets up
			// = 1, that joint's far end.
			const int below = std::min(r / RingsPerJoint, JointsEach - 1);
			const float up = float(r) / RingsPerJoint - below;
			// Ring 5 is halfway up joint 2 and gets 0.7 from it, 0.35 from joint 3 and 0.15 from
			// joint 1.
			std::vector<std::pair<int, float>> pulls = { { first + below, 1 - 0.6f * up } };
			if (below + 1 < JointsEach)
				pulls.push_back({ first + below + 1, 0.6f * up + 0.05f });
			if (below > 0)
				pulls.push_back({ first + below - 1, 0.15f });
			figure::addRing(mesh, base.X, Step * r / RingsPerJoint, base.Z, Radius, Segments, pulls, r == 0);
		}
	}
	figure::finish(model, mesh, { 0.6f, 0.25f, 0.8f, 1 }, { 0.05f, 0, 0.1f }, "Curl", animations);
	return model;
}

xfile::Model jumpingTube()
{
	const int Rings = 12, Segments = 12;
	const float Radius = 3;
	xfile::Model model;
	xfile::Mesh mesh;
	model.Frames.push_back({ "Body", -1, xfile::translation({ 0, 0, 0 }) });
	mesh.Skin.push_back({ "Body", {}, xfile::translation({ 0, 0, 0 }) });
	for (int r = 0; r < Rings; ++r)
		addRing(mesh, 0, float(r), 0, Radius, Segments, { { 0, 1.f } }, r == 0);
	const xfile::Quaternion rest{ 1, 0, 0, 0 };
	// The rotation keys are equal, so the position keys alone make the movement.
	finish(model, mesh, { 0.2f, 0.8f, 0.3f, 1 }, { 0, 0.1f, 0 }, "Jump",
		{ { "Body", { { 0, rest }, { 60, rest } }, {}, { { 0, { 0, 0, 0 } }, { 30, { 0, JumpHeight, 0 } },
			{ 60, { 0, 0, 0 } } } } });
	return model;
}
