// Reading one glTF mesh primitive: its vertices, triangles and skin weights,
// checked, still in glTF's coordinate system.
#pragma once

#include "GltfAccessor.h"

#include <irrlicht.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace hwskin
{
// One joint's pull on a vertex; Joint counts in the skin's joint list.
struct Influence
{
	unsigned Joint = 0;
	float Weight = 0;
};

// The four strongest influences on a vertex, strongest first, their weights
// summing to 1; unused ones weigh 0 (all of them for a vertex no joint pulls).
using Influences = std::array<Influence, 4>;

// One morph target's moves of a primitive's vertices, one per vertex (zero
// for a vertex it leaves); no normals when the target moves none.
struct TargetData
{
	std::vector<irr::core::vector3df> Positions;
	std::vector<irr::core::vector3df> Normals;
};

struct PrimitiveData
{
	// Positions, normals, the texture coordinates of texCoordSetOf, and the
	// colour: COLOR_0 (white without it) times the material's base colour,
	// in 8-bit sRGB. Without NORMAL the normals are flat, as glTF says: each
	// triangle has vertices of its own, with its face normal.
	std::vector<irr::video::S3DVertex> Vertices;
	std::vector<irr::u32> Triangles; // three vertex indices each
	std::vector<Influences> Skin;    // one per vertex; empty for a primitive without a skin
	std::vector<TargetData> Targets; // its morph targets, in the file's order
};

// Reads `primitive` of a mesh drawn with a skin of `skinJoints` joints (0:
// without a skin). A primitive that is not made of triangles is left empty,
// with a note. False, with what is wrong in `problem`, for damaged data:
// out-of-bounds accessors, indices beyond the vertices, joints beyond the
// skin, weights that are negative or not numbers, morph targets of the wrong
// count or type.
bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, size_t skinJoints,
	AccessorReader& reader, PrimitiveData& data, std::string& problem, std::set<std::string>& notes);

// The base colour factor of material `index` (white for none), each channel
// within 0..1; linear, as glTF's colours are.
irr::video::SColorf baseColourOf(const tinygltf::Model& model, int index);

// The set of texture coordinates material `index` draws its base colour
// texture with (TEXCOORD_n, the texture transform's own set where it names
// one); 0 without one.
unsigned texCoordSetOf(const tinygltf::Model& model, int index);

// The base colour texture's KHR_texture_transform as the 2 x 3 matrix
// (row by row) that takes a vertex's texture coordinates to those drawn:
// the offset, the rotation (radians) and the scale, applied scale first, as
// the extension defines them.
// Identity without one, or where its numbers are not finite.
std::array<float, 6> textureTransformOf(const tinygltf::Model& model, int index);

// A linear colour as the engine's 8-bit colours hold it, sRGB-encoded by
// glTF's transfer function (alpha stays linear), each channel clamped to 0..1.
irr::video::SColor eightBitColour(irr::video::SColorf linear);

// The four strongest of `pulls` (of equal ones the earlier), their weights
// scaled to sum to 1; none when they sum to 0.
Influences strongestFour(std::vector<Influence> pulls);
} // namespace hwskin
