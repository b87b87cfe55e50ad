// A model's morph targets as the OpenGL vertex program reads them: every
// target's moves of a buffer's vertices lie in a float texture, a block of
// two texels a vertex (the position's move, then the normal's), which the
// program reads by vertex number. For each draw the program is handed the
// blocks of the targets the character gives weight to, and their weights:
// a target of weight 0 is not read at all.
#pragma once

#include <hwskin/Morphs.h>

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

namespace hwskin
{
class ProgramMorphs
{
public:
	// The most targets that may move one buffer: the program is handed as
	// many blocks and weights.
	static const irr::u32 MostTargets = 64;
	// The texture unit the texture is bound to, one the engine's materials
	// never bind (they have _IRR_MATERIAL_MAX_TEXTURES_).
	static const irr::u32 TextureUnit = _IRR_MATERIAL_MAX_TEXTURES_;
	// The texture's rows hold this many texels.
	static const irr::u32 TexelsPerRow = 1024;

	// The moves of `parts` on `mesh` (whose buffers they number) in a texture
	// of the current OpenGL context. Null, with the reason in `why`, where
	// the renderer reads no texture in a vertex program or the moves do not
	// fit.
	static std::unique_ptr<ProgramMorphs> build(const MorphList& parts, const irr::scene::IMesh* mesh,
		std::string& why);
	~ProgramMorphs();
	ProgramMorphs(const ProgramMorphs&) = delete;
	ProgramMorphs& operator=(const ProgramMorphs&) = delete;

	// The most targets that move one of the buffers.
	irr::u32 mostPerBuffer() const { return MostPerBuffer; }

	// Binds the texture to TextureUnit, leaving the active unit as it was.
	void bind() const;

	// Writes into `blocks` the first texel and weight (two numbers each) of
	// every target that `weights` (per part and target) gives a weight to
	// and that moves `buffer`; returns how many.
	irr::u32 activeBlocks(const std::vector<std::vector<irr::f32>>& weights, irr::u32 buffer,
		std::vector<irr::f32>& blocks) const;
	// Whether `weights` give a weight to a target that moves `buffer`.
	bool movesBuffer(const std::vector<std::vector<irr::f32>>& weights, irr::u32 buffer) const;

private:
	ProgramMorphs() = default;

	struct Block
	{
		irr::u32 Part, Target;
		irr::f32 FirstTexel;

		irr::f32 weightIn(const std::vector<std::vector<irr::f32>>& weights) const
		{
			return Part < weights.size() && Target < weights[Part].size() ? weights[Part][Target] : 0.f;
		}
	};
	std::vector<std::vector<Block>> BufferBlocks; // by buffer
	irr::u32 MostPerBuffer = 0;
	irr::u32 Texture = 0;
};
} // namespace hwskin
