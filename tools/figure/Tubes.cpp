/*
 * Builds skinned tubes ring by ring, from the ground up. Both tube builders first make a chain of
 * joints, giving each joint a frame, an empty skin entry and an animation, and then call addRing
 * for every height with the pulls fadingPulls works out. The skin entries must exist before the
 * first ring, since addRing appends weights to them by joint index. finish comes last, because it
 * copies the mesh into the model.
 */
#include "Tubes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace figure
{

void addRing(xfile::Mesh& mesh, float x, float y, float z, float radius, int segments,
	const std::vector<std::pair<int, float>>& pulls, bool first)
{
	// Strengths need not sum to 1 on entry: dividing by their sum scales them, so at least one
	// must be above 0.
	float sum = 0;
	for (const auto& pull : pulls)
		sum += pull.second;
	for (int k = 0; k < segments; ++k)
	{
		const float a = 2 * xfile::Pi * k / segments;
		const unsigned v = unsigned(mesh.Positions.size());
		mesh.Positions.push_back({ x + radius * std::cos(a), y, z + radius * std::sin(a) });
		mesh.Normals.push_back({ std::cos(a), 0, std::sin(a) });
		for (const auto& pull : pulls)
			if (pull.second > 0)
				mesh.Skin[pull.first].Weights.push_back({ v, pull.second / sum });
		if (!first)
		{
			// Joins this vertex to the ring before, which must be the last one added and have as
			// many segments. The remainder closes the ring: with 4 segments, the second ring's
			// last vertex (v = 7, k = 3) has next = 4 and below = 3, giving triangles 3, 7, 0 and
			// 0, 7, 4.
			const unsigned below = v - segments, next = v - k + (k + 1) % segments;
			mesh.Triangles.push_back({ below, v, next - segments });
			mesh.Triangles.push_back({ next - segments, v, next });
		}
	}
}

void finish(xfile::Model& model, xfile::Mesh& mesh, xfile::Rgba diffuse, xfile::Rgb emissive,
	const char* animation, const std::vector<xfile::Animation>& animations)
{
	xfile::Material material;
	material.Diffuse = diffuse;
	material.Emissive = emissive;
	// Replaces any materials the mesh had.
	mesh.Materials = { material };
	model.Meshes.push_back(mesh);
	model.Animation = { animation, 25, animations };
}

namespace
{
// The pulls on a ring at height y of a chain of joints `step` apart: the
// joints whose bones' middles lie within `step` of it, fading linearly;
// below the first middle and above the last, one joint pulls alone.
std::vector<std::pair<int, float>> fadingPulls(float y, float step, int joints)
{
	std::vector<std::pair<int, float>> pulls;
	for (int j = 0; j < joints; ++j)
	{
		// With step 10 the middles are at 5, 15, 25 and so on. A ring at y = 12 is 7 from the
		// first and 3 from the second, so they pull by 0.3 and 0.7; the third, 13 away, is clamped
		// to 0.
		const float middle = step * (j + 0.5f);
		const float distance = (j == 0 && y < middle) || (j == joints - 1 && y > middle) ? 0 : std::fabs(y - middle);
		pulls.push_back({ j, std::max(0.f, 1 - distance / step) });
	}
	return pulls;
}
} // namespace

xfile::Model longTube(int joints, int rings, int sides)
{
	const float JointStep = 10, Pi = 3.14159265f;
	const unsigned Ticks = 40;
	xfile::Model model;
	xfile::Mesh mesh;
	std::vector<xfile::Animation> animations;
	for (int j = 0; j < joints; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		const xfile::Vector3 offset{ 0, j ? JointStep : 0, 0 };
		model.Frames.push_back({ name, j - 1, xfile::translation(offset) });
		// Undoes the joint's rest position, the sum of the offsets up the chain, so that the tube
		// is unbent at rest: Joint3 stands at y = 30 and its matrix moves by -30.
		mesh.Skin.push_back({ name, {}, xfile::translation({ 0, -JointStep * j, 0 }) });
		xfile::Animation bend{ name, {}, {}, { { 0, offset }, { Ticks, offset } } };
		for (unsigned tick = 0; tick <= Ticks; tick += Ticks / 4)
		{
			// Half the angle, as a quaternion needs: 3 degrees at most, times Pi / 360. Each joint
			// lags its parent's phase by 0.1 radian, and tick 40 repeats tick 0, closing the loop.
			const float half = 3.f * std::sin(2 * Pi * tick / Ticks + 0.1f * j) * Pi / 360;
			bend.Rotations.push_back({ tick, { std::cos(half), 0, 0, std::sin(half) } });
		}
		animations.push_back(bend);
	}
	for (int r = 0; r < rings; ++r)
	{
		// Dividing by rings - 1 puts the last ring exactly at the top, so there must be at least
		// two.
		const float y = JointStep * joints * r / (rings - 1);
		addRing(mesh, 0, y, 0, 4, sides, fadingPulls(y, JointStep, joints), r == 0);
	}
	finish(model, mesh, { 0.3f, 0.6f, 0.9f, 1 }, { 0, 0, 0 }, "Bend", animations);
	return model;
}

xfile::Model twistedTube(float twistDegrees, float middleScale)
{
	const float JointStep = 10, RingStep = 1;
	// One more ring than there are steps, to have both ends: 80 / 1 + 1 = 81.
	const int Rings = int(TwistedTubeJoints * JointStep / RingStep) + 1;

	xfile::Model model;
	xfile::Mesh mesh;
	std::vector<xfile::Animation> animations;
	const xfile::Quaternion rest{ 1, 0, 0, 0 }, twisted = xfile::turn({ 0, 1, 0 }, twistDegrees);
	for (int j = 0; j < TwistedTubeJoints; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		const xfile::Vector3 offset{ 0, j ? JointStep : 0, 0 };
		model.Frames.push_back({ name, j - 1, xfile::translation(offset) });
		mesh.Skin.push_back({ name, {}, xfile::translation({ 0, -JointStep * j, 0 }) });
		std::vector<xfile::VectorKey> scales;
		if (j == TwistedTubeJoints / 2 && middleScale != 1)
			scales = { { 0, { 1, 1, 1 } }, { TwistedTubeTick, { middleScale, 1, middleScale } },
				{ 2 * TwistedTubeTick, { 1, 1, 1 } } };
		// Turns add up along the chain: at 10 degrees a joint, Joint0 is turned by 10 and Joint7
		// by 80.
		animations.push_back({ name, { { 0, rest }, { TwistedTubeTick, twisted }, { 2 * TwistedTubeTick, rest } },
			scales, { { 0, offset }, { 2 * TwistedTubeTick, offset } } });
	}

	for (int r = 0; r < Rings; ++r)
	{
		const float y = RingStep * r;
		addRing(mesh, 0, y, 0, TwistedTubeRadius, TwistedTubeSides, fadingPulls(y, JointStep, TwistedTubeJoints),
			r == 0);
	}
	finish(model, mesh, { 0.9f, 0.45f, 0.1f, 1 }, { 0.1f, 0.05f, 0 }, "Twist", animations);
	return model;
}

} // namespace figure
