#include "Fixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace figure;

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
		mesh.Skin.push_back({ name, {}, xfile::translation({ 0, -JointStep * j, 0 }) });

		// Bend about z, and twist the middle joint about y, at tick 30.
		const float bend = (j ? 30.f : 10.f) * Pi / 360, twist = (j == 2 ? 40.f : 0.f) * Pi / 360;
		const xfile::Quaternion rest{ 1, 0, 0, 0 };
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

