#include "Figure.h"

#include <cmath>

namespace figure
{
namespace
{
const unsigned Rings = 17;   // from the ground to the top
const unsigned Sides = 16;   // around the tube
const unsigned Ticks = 40;   // the length of one sway

// The tube's radius at height share h (0 at the ground, 1 at the top),
// over the height: a wide foot narrowing upwards to a closed, round top.
float radiusAt(float h)
{
	return (0.3f - 0.15f * h) * std::sqrt(1.f - std::pow(h, 6.f));
}

xfile::Quaternion aboutZ(float degrees)
{
	return xfile::turn({ 0, 0, 1 }, degrees);
}
} // namespace

xfile::Model swayingTube(const Options& options)
{
	const float height = options.Height;
	const float jointStep = height / 3.f;
	xfile::Model model;
	const char* const joints[] = { "Base", "Middle", "Top" };
	for (int j = 0; j < 3; ++j)
		model.Frames.push_back({ joints[j], j - 1, xfile::translation({ 0, j ? jointStep : 0.f, 0 }) });

	xfile::Mesh tube;
	tube.Name = "Tube";
	for (int j = 0; j < 3; ++j)
		tube.Skin.push_back({ joints[j], {}, xfile::translation({ 0, -j * jointStep, 0 }) });
	for (unsigned ring = 0; ring < Rings; ++ring)
	{
		const float h = float(ring) / (Rings - 1);
		const float y = h * height;
		const float radius = radiusAt(h) * height;
		// Between two joints the pull passes from the lower to the upper.
		const float along = std::fmin(y / jointStep, 2.f);
		const unsigned lower = unsigned(std::fmin(std::floor(along), 1.f));
		const float upper = along - lower;
		const xfile::Rgba stripe = ring % 4 < 2 ? xfile::Rgba{ 0.95f, 0.55f, 0.1f, 1 } : xfile::Rgba{ 0.2f, 0.75f, 0.35f, 1 };
		for (unsigned side = 0; side <= Sides; ++side)
		{
			const float angle = 2.f * xfile::Pi * side / Sides;
			const unsigned vertex = unsigned(tube.Positions.size());
			tube.Positions.push_back({ radius * std::cos(angle), y, radius * std::sin(angle) });
			tube.Normals.push_back({ std::cos(angle), 0, std::sin(angle) });
			tube.TextureCoords.push_back({ float(side) / Sides, 1.f - h });
			tube.Colours.push_back(options.TextureFile.empty() ? stripe : xfile::Rgba{ 1, 1, 1, 1 });
			tube.Skin[lower].Weights.push_back({ vertex, 1.f - upper });
			if (upper > 0)
				tube.Skin[lower + 1].Weights.push_back({ vertex, upper });
			if (ring > 0 && side > 0)
			{
				const unsigned row = Sides + 1;
				tube.Triangles.push_back({ vertex - row - 1, vertex, vertex - 1 });
				tube.Triangles.push_back({ vertex - row - 1, vertex - row, vertex });
			}
		}
	}
	xfile::Material material;
	material.TextureFile = options.TextureFile;
	tube.Materials.push_back(material);
	model.Meshes.push_back(tube);

	// The middle and the top sway to one side and the other, the top later.
	model.Animation.Name = "Sway";
	for (int j = 1; j < 3; ++j)
	{
		xfile::Animation sway{ joints[j], {}, {}, {} };
		for (unsigned tick = 0; tick <= Ticks; tick += Ticks / 8)
		{
			const float phase = 2.f * xfile::Pi * tick / Ticks - (j - 1) * 0.6f;
			sway.Rotations.push_back({ tick, aboutZ(22.f * std::sin(phase)) });
			sway.Translations.push_back({ tick, { 0, jointStep, 0 } });
		}
		model.Animation.Animations.push_back(sway);
	}
	return model;
}

} // namespace figure
