// Which character a draw of a model that morphs in the vertex program is
// for: each material of such a node carries a stamp of its own in its
// MaterialTypeParam2 (the model has one palette chunk, whose number it would
// otherwise carry), and the stamp gives the node's weights and the buffer
// the material draws. The engine tells the program only the material.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
class MorphWeights;

class MorphStamps
{
public:
	struct Draw
	{
		const MorphWeights* Weights;
		irr::u32 Buffer;
	};

	// A stamp (from 1) for buffer `buffer` of a node of `weights`.
	irr::u32 take(const MorphWeights* weights, irr::u32 buffer);
	// The node's weights now (they may have been replaced since).
	void follow(irr::u32 stamp, const MorphWeights* weights);
	void giveBack(irr::u32 stamp);
	// What a stamp stands for; null for one not taken.
	const Draw* drawOf(irr::u32 stamp) const;

	// A material's stamp.
	static irr::u32 of(const irr::video::SMaterial& material) { return irr::u32(material.MaterialTypeParam2); }
	static void put(irr::video::SMaterial& material, irr::u32 stamp)
	{
		material.MaterialTypeParam2 = irr::f32(stamp);
	}

private:
	std::vector<Draw> Draws; // by stamp - 1; null weights: free
	std::vector<irr::u32> Free;
};
} // namespace hwskin
