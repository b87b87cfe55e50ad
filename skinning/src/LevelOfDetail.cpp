/*
 * Turns a node's size on screen into a level number: pixelsPerUnit gives the scale, and update
 * compares each level's error in pixels with the bound, remembering its last choice.
 */
#include <hwskin/LevelOfDetail.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace irr;

namespace hwskin
{
LevelOfDetail::LevelOfDetail(std::vector<f32> levelErrors) : LevelOfDetail(std::move(levelErrors), Settings())
{
}

LevelOfDetail::LevelOfDetail(std::vector<f32> levelErrors, const Settings& settings)
	: Errors(std::move(levelErrors)), Chosen(settings)
{
}

u32 LevelOfDetail::coarsestWithin(f32 pixelsPerUnit, f32 pixels) const
{
	// Level 0 is full detail, so level n has Errors[n - 1]. Errors 0.01, 0.03 and 0.1 at 50 pixels
	// per unit make 0.5, 1.5 and 5 pixels: a bound of 2 gives level 2.
	u32 level = 0;
	while (level < Errors.size() && Errors[level] * pixelsPerUnit <= pixels)
		++level;
	return level;
}

u32 LevelOfDetail::update(f32 pixelsPerUnit)
{
	// With a bound of 1 and a hysteresis of 0.2, a level is left for a finer one above 1.2 pixels,
	// and for a coarser one only within 0.8.
	const f32 bound = Chosen.PixelError;
	if (!Started)
		Level = coarsestWithin(pixelsPerUnit, bound);
	else if (errorOf(Level) * pixelsPerUnit > bound * (1 + Chosen.Hysteresis))
		Level = coarsestWithin(pixelsPerUnit, bound);
	else
		Level = std::max(Level, coarsestWithin(pixelsPerUnit, bound * (1 - Chosen.Hysteresis)));
	Started = true;
	return Level;
}

f32 pixelsPerUnit(const scene::ISceneNode* node, const scene::ICameraSceneNode* camera, u32 screenHeight)
{
	const f32 distance = camera->getAbsolutePosition().getDistanceFrom(node->getTransformedBoundingBox().getCenter());
	const core::vector3df scale = node->getAbsoluteTransformation().getScale();
	const f32 largest = std::max(std::fabs(scale.X), std::max(std::fabs(scale.Y), std::fabs(scale.Z)));
	if (distance <= 0)
		return std::numeric_limits<f32>::infinity();
	return f32(screenHeight) * largest / (2 * distance * std::tan(camera->getFOV() / 2));
}
} // namespace hwskin
