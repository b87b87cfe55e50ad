#include "Fixtures.h"

#include <algorithm>
#include <cmath>
#include <string>

xfile::Model twistedTube(float twistDegrees)
{
	const float JointStep = 10, RingStep = 1, Pi = 3.14159265f;
	const int Rings = int(TwistedTubeJoints * JointStep / RingStep) + 1;

	xfile::Model model;
	xfile::Mesh mesh;
	std::vector<xfile::Animation> animations;
	const float half = twistDegrees * Pi / 360;
	const xfile::Quaternion rest{ 1, 0, 0, 0 }, twisted{ std::cos(half), 0, std::sin(half), 0 };
	for (int j = 0; j < TwistedTubeJoints; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		const xfile::Vector3 offset{ 0, j ? JointStep : 0, 0 };
		model.Frames.push_back({ name, j - 1, xfile::translation(offset) });
		mesh.Skin.push_back({ name, {}, xfile::translation({ 0, -JointStep * j, 0 }) });
		animations.push_back({ name, { { 0, rest }, { TwistedTubeTick, twisted }, { 2 * TwistedTubeTick, rest } },
			{}, { { 0, offset }, { 2 * TwistedTubeTick, offset } } });
	}

	for (int r = 0; r < Rings; ++r)
	{
		const float y = RingStep * r;
		std::vector<float> strengths(TwistedTubeJoints);
		float sum = 0;
		for (int j = 0; j < TwistedTubeJoints; ++j)
		{
			const float middle = JointStep * (j + 0.5f);
			// Below the first middle and above the last, one joint pulls alone.
			const float distance = (j == 0 && y < middle) || (j == TwistedTubeJoints - 1 && y > middle)
				? 0 : std::fabs(y - middle);
			strengths[j] = std::max(0.f, 1 - distance / JointStep);
			sum += strengths[j];
		}

		for (int k = 0; k < TwistedTubeSides; ++k)
		{
			const float a = 2 * Pi * k / TwistedTubeSides;
			const unsigned v = unsigned(mesh.Positions.size());
			mesh.Positions.push_back({ TwistedTubeRadius * std::cos(a), y, TwistedTubeRadius * std::sin(a) });
			mesh.Normals.push_back({ std::cos(a), 0, std::sin(a) });
			for (int j = 0; j < TwistedTubeJoints; ++j)
				if (strengths[j] > 0)
					mesh.Skin[j].Weights.push_back({ v, strengths[j] / sum });
			if (r > 0)
			{
				const unsigned below = v - TwistedTubeSides, next = v - k + (k + 1) % TwistedTubeSides;
				mesh.Triangles.push_back({ below, v, next - TwistedTubeSides });
				mesh.Triangles.push_back({ next - TwistedTubeSides, v, next });
			}
		}
	}
	xfile::Material orange;
	orange.Diffuse = { 0.9f, 0.45f, 0.1f, 1 };
	orange.Emissive = { 0.1f, 0.05f, 0 };
	mesh.Materials = { orange };
	model.Meshes.push_back(mesh);
	model.Animation = { "Twist", 25, animations };
	return model;
}
