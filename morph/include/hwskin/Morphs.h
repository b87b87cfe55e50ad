// A model's morph targets (blend shapes): shapes its mesh takes on by
// weights, a face's smile or blink, a chest that breathes. A vertex is its
// base place plus each target's move times that target's weight, before
// any skin moves it (glTF's base + sum of w_i * delta_i).
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
// How a target moves one vertex of one of the mesh's buffers, in the mesh's
// own space (where its vertices lie before they are skinned).
struct MorphDelta
{
	irr::u32 Buffer = 0;
	irr::u32 Vertex = 0;
	irr::core::vector3df Position;
	irr::core::vector3df Normal;
};

// Every target's weight at a frame of the mesh's timeline.
struct WeightKey
{
	irr::f32 Frame = 0;
	std::vector<irr::f32> Weights;
};

// One part of a model that morphs: a mesh of the file, on its node, with
// its targets.
struct MorphPart
{
	std::string Name;                 // its node's
	std::vector<std::string> Targets; // each target's name
	std::vector<irr::f32> Weights;    // each target's weight unless animated
	// Per target, the vertices it moves, by buffer then vertex; a vertex it
	// leaves where it is is not listed.
	std::vector<std::vector<MorphDelta>> Deltas;
	// The weights along the timeline, in frame order; empty: the part is not
	// animated and keeps Weights.
	std::vector<WeightKey> Keys;

	// The weights at `frame`, linear between keys, held before the first
	// and after the last.
	void weightsAt(irr::f32 frame, std::vector<irr::f32>& weights) const;
};

// All the parts of a model that morph, in the file's order.
using MorphList = std::vector<MorphPart>;

// Writes `base`'s vertices morphed by `weights` (per part, per target) into
// `morphed`, a mesh of the same buffers and vertices: every vertex some
// target moves gets base + sum of weight * delta, its normal made unit
// again. Targets of weight 0 are passed over. Vertices no target moves are
// left as they are.
void morphVertices(const MorphList& parts, const std::vector<std::vector<irr::f32>>& weights,
	const irr::scene::IMesh* base, irr::scene::IMesh* morphed);

// The parts as text, and back: what the safe loader keeps beside its copy.
// readMorphs is false, with nothing read, for text that is not a list of
// parts or whose deltas lie beyond `mesh`'s buffers and vertices.
std::string morphsText(const MorphList& parts);
bool readMorphs(const std::string& text, const irr::scene::IMesh* mesh, MorphList& parts);
} // namespace hwskin
