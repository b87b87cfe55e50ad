// Choosing a character's level of detail each frame by how large its levels'
// errors look on the screen:
//
//   hwskin::LevelOfDetail lod(levelErrors);               // one per character
//   ...every frame:
//   irr::u32 level = lod.update(hwskin::pixelsPerUnit(node, camera, screenHeight));
//
// Level 0 is full detail; level k has error levelErrors[k - 1], how far its
// surface lies from full detail's at most, in the model's units. A level is
// good enough while its error looks no larger than a bound in pixels. So
// that a character standing near the point where two levels meet does not
// flicker between them, a level is taken coarser only once its error looks
// clearly within the bound, and left for a finer one only once it clearly
// exceeds it.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
class LevelOfDetail
{
public:
	struct Settings
	{
		// The most a level's error may look on the screen, in pixels: with
		// the hysteresis below, never more than half a pixel.
		irr::f32 PixelError = 0.4f;
		// How clearly: a coarser level is taken when its error looks at most
		// PixelError * (1 - Hysteresis), the level kept until its error looks
		// more than PixelError * (1 + Hysteresis).
		irr::f32 Hysteresis = 0.25f;
	};

	// `levelErrors`: the levels' errors beyond full detail, finest first, in
	// the model's units (they never shrink from one level to the next).
	explicit LevelOfDetail(std::vector<irr::f32> levelErrors);
	LevelOfDetail(std::vector<irr::f32> levelErrors, const Settings& settings);

	// The level for a frame in which one unit of the model looks
	// `pixelsPerUnit` pixels long; it becomes the current one. The first
	// frame's is chosen without hysteresis.
	irr::u32 update(irr::f32 pixelsPerUnit);

	// The level chosen last (0 before the first frame).
	irr::u32 level() const { return Level; }
	irr::u32 levelCount() const { return irr::u32(Errors.size()) + 1; }

private:
	// The coarsest level whose error looks at most `pixels` pixels.
	irr::u32 coarsestWithin(irr::f32 pixelsPerUnit, irr::f32 pixels) const;
	irr::f32 errorOf(irr::u32 level) const { return level ? Errors[level - 1] : 0.f; }

	std::vector<irr::f32> Errors;
	Settings Chosen;
	irr::u32 Level = 0;
	bool Started = false;
};

// Draws the node at a level of detail of its own, chosen every frame by a
// LevelOfDetail of the given settings from where the scene's active camera
// sees it; its clones choose their own. The first call for a mesh makes the
// mesh's levels (meshoptimizer's simplifier, never merging vertices that
// the joints move differently) and replaces its buffers by buffers with the
// same vertices, which answer a draw with the drawn node's level. So:
// - attach the node for hardware skinning (Skinning::attach) first;
// - the levels share the vertices: hardware skinning keeps one buffer
//   object of vertices for all of them, and takes the indices of a level
//   from memory; the engine's skinning still skins every vertex;
// - a node moved after the scene's animators ran, or a buffer placed by a
//   transformation of its own, is drawn at full detail that frame;
// - outside drawing, the buffers answer with full detail.
// False when the node's mesh is not a skinned mesh.
bool drawAtLevelsOfDetail(irr::scene::IAnimatedMeshSceneNode* node,
	const LevelOfDetail::Settings& settings = LevelOfDetail::Settings());

// The level each node was drawn at last, and 0 for a node that draws no
// levels: for a game's statistics, and the tests.
irr::u32 levelChosen(irr::scene::IAnimatedMeshSceneNode* node);

// How many pixels one unit of the node's model looks long at the centre of
// its box, seen by a perspective camera on a screen `screenHeight` pixels
// high (the node's largest scale counted). A node at the camera looks
// infinitely large.
irr::f32 pixelsPerUnit(const irr::scene::ISceneNode* node, const irr::scene::ICameraSceneNode* camera,
	irr::u32 screenHeight);
} // namespace hwskin
