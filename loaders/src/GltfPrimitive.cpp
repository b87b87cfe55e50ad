/*
 * Reads one glTF primitive into parallel arrays of vertices, skin influences and morph moves, plus
 * triangles that index them, and works out the colour and texture coordinate settings of its
 * material. readPrimitive drives the work: the count of POSITION fixes the number of vertices,
 * every other attribute must match it, and the indices are checked against it before anything uses
 * them. Colours are multiplied in linear space and encoded to sRGB last. Flat normals come at the
 * very end, because they renumber the vertices that the skin and the targets are matched to.
 */
#include "GltfPrimitive.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace irr;

namespace hwskin
{
namespace
{
// Shared by the skin weights and the vertex colours.
const auto NormalisedOrFloats = { TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
	TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT };

const ComponentFormat Float = { TINYGLTF_COMPONENT_TYPE_FLOAT, false };

// Integers of each type, plain and normalized.
std::vector<ComponentFormat> integers(std::initializer_list<int> componentTypes)
{
	// Each type gives two entries, so BYTE and SHORT yield four formats.
	std::vector<ComponentFormat> formats;
	for (int type : componentTypes)
		formats.insert(formats.end(), { { type, false }, { type, true } });
	return formats;
}

// The formats of positions, normals and texture coordinates: glTF's own, or
// with KHR_mesh_quantization also the integers of its table.
struct AttributeFormats
{
	std::vector<ComponentFormat> Positions, Normals, TexCoords;

	// The two lists of moves declared below are already { Float } when this body runs, since
	// member initialisers come before it. The quantized case can therefore append to
	// PositionMoves.
	explicit AttributeFormats(bool quantized)
	{
		Positions = { Float };
		Normals = { Float };
		TexCoords = { Float, { TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, true },
			{ TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, true } };
		if (!quantized)
			return;
		const std::vector<ComponentFormat> all = integers({ TINYGLTF_COMPONENT_TYPE_BYTE,
			TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT });
		Positions.insert(Positions.end(), all.begin(), all.end());
		Normals.insert(Normals.end(), { { TINYGLTF_COMPONENT_TYPE_BYTE, true }, { TINYGLTF_COMPONENT_TYPE_SHORT, true } });
		// This replaces the list instead of adding to it, because the full set of integers already
		// contains the two normalized unsigned formats above; only Float has to be put back.
		TexCoords = all;
		TexCoords.push_back(Float);
		const std::vector<ComponentFormat> signedOnes
			= integers({ TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_SHORT });
		PositionMoves.insert(PositionMoves.end(), signedOnes.begin(), signedOnes.end());
		NormalMoves = Normals;
	}

	// A morph target's moves: the extension allows signed integers only.
	std::vector<ComponentFormat> PositionMoves = { Float }, NormalMoves = { Float };
};

bool usesExtension(const tinygltf::Model& model, const std::string& name)
{
	// A file that names the extension in just one of the two lists counts as using it.
	for (const std::vector<std::string>* list : { &model.extensionsUsed, &model.extensionsRequired })
		if (std::find(list->begin(), list->end(), name) != list->end())
			return true;
	return false;
}

// The accessor of a named attribute, or -1.
int attribute(const tinygltf::Primitive& primitive, const char* name)
{
	const auto found = primitive.attributes.find(name);
	return found == primitive.attributes.end() ? -1 : found->second;
}

// glTF's flat normals, for a primitive without normals: each triangle's
// corners become vertices of their own with its face normal (front faces
// turn counter-clockwise), keeping their skin.
void giveFlatNormals(PrimitiveData& data)
{
	// New arrays are filled while the old ones are still being read, and swapped in after the
	// loop. Triangles 0,1,2 and 2,1,3 over four vertices become 0,1,2 and 3,4,5 over six: vertices
	// 1 and 2 are copied once for each face, and a vertex no triangle uses disappears.
	std::vector<video::S3DVertex> vertices;
	std::vector<Influences> skin;
	std::vector<TargetData> targets(data.Targets.size());
	vertices.reserve(data.Triangles.size());
	for (size_t t = 0; t + 2 < data.Triangles.size(); t += 3)
	{
		const core::vector3df& a = data.Vertices[data.Triangles[t]].Pos;
		const core::vector3df& b = data.Vertices[data.Triangles[t + 1]].Pos;
		const core::vector3df& c = data.Vertices[data.Triangles[t + 2]].Pos;
		// A triangle without area has a zero cross product, which normalize leaves as a zero
		// vector.
		const core::vector3df face = (b - a).crossProduct(c - a).normalize();
		for (size_t corner = t; corner < t + 3; ++corner)
		{
			vertices.push_back(data.Vertices[data.Triangles[corner]]);
			vertices.back().Normal = face;
			if (!data.Skin.empty())
				skin.push_back(data.Skin[data.Triangles[corner]]);
			for (size_t i = 0; i < data.Targets.size(); ++i)
				targets[i].Positions.push_back(data.Targets[i].Positions[data.Triangles[corner]]);
			// The index is rewritten in place, so this has to follow the lines that use the old
			// index to fetch the vertex, its skin and its moves.
			data.Triangles[corner] = u32(vertices.size() - 1);
		}
	}
	data.Vertices.swap(vertices);
	data.Skin.swap(skin);
	// The faces' normals follow no target: the morphed shape keeps them.
	data.Targets.swap(targets);
}

// Colours outside 0..1 (or not numbers) would overflow the 8-bit channels.
video::SColorf clamped(video::SColorf colour)
{
	// The comparison is false for a NaN, which therefore becomes 0; infinity becomes 1.
	for (f32* channel : { &colour.r, &colour.g, &colour.b, &colour.a })
		*channel = *channel > 0 ? std::min(*channel, 1.f) : 0.f;
	return colour;
}

// glTF's transfer function from a linear channel to an sRGB-encoded one.
f32 srgbOf(f32 linear)
{
	// Near black the curve is a straight line, above it a power. A linear 0.5 encodes to about
	// 0.735.
	return linear < 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

bool readTriangles(const tinygltf::Primitive& primitive, size_t vertexCount, AccessorReader& reader,
	std::vector<u32>& triangles, std::string& problem)
{
	if (primitive.indices < 0)
	{
		// Without indices the vertices are taken three at a time in file order. One or two left
		// over at the end make no triangle: 8 vertices give 6 indices.
		triangles.resize(vertexCount - vertexCount % 3);
		for (size_t i = 0; i < triangles.size(); ++i)
			triangles[i] = u32(i);
		return true;
	}
	AccessorValues indices;
	if (!reader.read(primitive.indices, { TINYGLTF_TYPE_SCALAR },
			{ TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
				TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT },
			indices, problem))
		return false;
	triangles.resize(indices.Count - indices.Count % 3);
	for (size_t i = 0; i < triangles.size(); ++i)
	{
		// A float holds every 24-bit index exactly; a larger one is beyond
		// any vertex count the loader accepts anyway.
		const float index = indices.Values[i];
		// Later code indexes the vertex array with these values without checking again, so none
		// may pass that is not below the count. With no vertices, every index is refused.
		if (!(index < float(vertexCount)))
		{
			problem = "index " + std::to_string(i) + " of accessor " + std::to_string(primitive.indices)
				+ " is beyond the " + std::to_string(vertexCount) + " vertices";
			return false;
		}
		triangles[i] = u32(index);
	}
	return true;
}

// Each morph target's POSITION and NORMAL moves, vertexCount of each.
bool readTargets(const tinygltf::Primitive& primitive, size_t vertexCount, const AttributeFormats& formats,
	AccessorReader& reader, std::vector<TargetData>& targets, std::string& problem, std::set<std::string>& notes)
{
	targets.assign(primitive.targets.size(), TargetData());
	for (size_t t = 0; t < targets.size(); ++t)
	{
		const std::map<std::string, int>& moves = primitive.targets[t];
		for (const auto& named : moves)
			if (named.first == "TANGENT")
				notes.insert("morph targets' tangents");
			else if (named.first != "POSITION" && named.first != "NORMAL")
				notes.insert("morph targets of attributes other than positions and normals");
		// One body serves both kinds of move, positions first. Where the target lacks one, its
		// values stay empty, so the copying loop below adds nothing: missing normals leave an
		// empty list, missing positions the zeros assigned here.
		for (const bool normals : { false, true })
		{
			const auto found = moves.find(normals ? "NORMAL" : "POSITION");
			std::vector<core::vector3df>& out = normals ? targets[t].Normals : targets[t].Positions;
			AccessorValues values;
			if (found != moves.end()
				&& !reader.read(found->second, { TINYGLTF_TYPE_VEC3 }, normals ? formats.NormalMoves : formats.PositionMoves,
					values, problem))
			{
				// The reader's own message is kept and the target's number put in front of it.
				problem = "morph target " + std::to_string(t) + ": " + problem;
				return false;
			}
			if (found != moves.end() && values.Count != vertexCount)
			{
				problem = "morph target " + std::to_string(t) + "'s " + found->first
					+ " does not have one entry per vertex";
				return false;
			}
			// A target without positions moves none.
			if (found == moves.end() && !normals)
				out.assign(vertexCount, core::vector3df());
			for (size_t v = 0; v < values.Count; ++v)
				out.emplace_back(values.at(v, 0), values.at(v, 1), values.at(v, 2));
			for (const core::vector3df& move : out)
				if (!std::isfinite(move.X) || !std::isfinite(move.Y) || !std::isfinite(move.Z))
				{
					problem = "morph target " + std::to_string(t) + " moves a vertex by what is not a number";
					return false;
				}
		}
	}
	return true;
}

bool readSkin(const tinygltf::Primitive& primitive, size_t vertexCount, size_t skinJoints,
	AccessorReader& reader, std::vector<Influences>& skin, std::string& problem)
{
	// Both sets are gathered per vertex, up to eight pulls, before any are dropped. Choosing four
	// from each set separately could lose a strong pull or miss a joint named in both.
	std::vector<std::vector<Influence>> pulls(vertexCount);
	for (const char* set : { "0", "1" })
	{
		const int jointsAccessor = attribute(primitive, (std::string("JOINTS_") + set).c_str());
		const int weightsAccessor = attribute(primitive, (std::string("WEIGHTS_") + set).c_str());
		if (jointsAccessor < 0 && weightsAccessor < 0)
			continue;
		AccessorValues joints, weights;
		if (!reader.read(jointsAccessor, { TINYGLTF_TYPE_VEC4 },
				{ TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT }, joints, problem)
			|| !reader.read(weightsAccessor, { TINYGLTF_TYPE_VEC4 }, NormalisedOrFloats, weights, problem))
			return false;
		if (joints.Count != vertexCount || weights.Count != vertexCount)
		{
			problem = std::string("JOINTS_") + set + " or WEIGHTS_" + set + " does not have one entry per vertex";
			return false;
		}
		for (size_t v = 0; v < vertexCount; ++v)
			for (unsigned c = 0; c < 4; ++c)
			{
				const float weight = weights.at(v, c);
				// The first test is written so that a NaN fails it too; the second catches
				// infinity.
				if (!(weight >= 0) || !std::isfinite(weight))
				{
					problem = "vertex " + std::to_string(v) + " has a weight that is negative or not a number";
					return false;
				}
				if (weight == 0)
					continue; // its joint may be anything
				const float joint = joints.at(v, c);
				// Joint numbers are at most 16 bits wide, so a float holds them exactly and the
				// comparison is exact.
				if (joint >= float(skinJoints))
				{
					problem = "vertex " + std::to_string(v) + " names joint " + std::to_string(unsigned(joint))
						+ ", beyond the skin's " + std::to_string(skinJoints) + " joints";
					return false;
				}
				pulls[v].push_back({ unsigned(joint), weight });
			}
	}
	// Every vertex gets an entry, even one without pulls, whose four weights are then 0. The skin
	// thus stays parallel to the vertices.
	skin.resize(vertexCount);
	for (size_t v = 0; v < vertexCount; ++v)
		skin[v] = strongestFour(std::move(pulls[v]));
	return true;
}
} // namespace

video::SColorf baseColourOf(const tinygltf::Model& model, int index)
{
	video::SColorf colour(1, 1, 1, 1);
	if (index < 0 || size_t(index) >= model.materials.size())
		return colour;
	// A factor that does not have four numbers is ignored and the colour stays white.
	const std::vector<double>& factor = model.materials[size_t(index)].pbrMetallicRoughness.baseColorFactor;
	if (factor.size() == 4)
		colour = video::SColorf(f32(factor[0]), f32(factor[1]), f32(factor[2]), f32(factor[3]));
	return clamped(colour);
}

namespace
{
// The base colour texture's KHR_texture_transform, or null.
const tinygltf::Value* textureTransform(const tinygltf::Model& model, int index)
{
	if (index < 0 || size_t(index) >= model.materials.size())
		return nullptr;
	const tinygltf::TextureInfo& texture = model.materials[size_t(index)].pbrMetallicRoughness.baseColorTexture;
	const auto found = texture.extensions.find("KHR_texture_transform");
	// A transform on a material without a base colour texture has nothing to act on and counts as
	// absent.
	return texture.index >= 0 && found != texture.extensions.end() && found->second.IsObject() ? &found->second
																								: nullptr;
}

// The numbers of a property of the transform, `count` finite numbers, into
// `numbers` (left as they are when it is absent); false when it is there
// but not that.
bool numbersOf(const tinygltf::Value& transform, const char* name, std::array<double, 2>& numbers, size_t count)
{
	// Absence is a success, so the caller's default stands.
	if (!transform.Has(name))
		return true;
	const tinygltf::Value& value = transform.Get(name);
	if (count == 1)
	{
		// Anything that is not a number is turned into NAN, so the one test for finite values
		// refuses wrong types as well.
		numbers[0] = value.IsNumber() ? value.GetNumberAsDouble() : NAN;
		return std::isfinite(numbers[0]);
	}
	if (!value.IsArray() || value.ArrayLen() != count)
		return false;
	for (size_t i = 0; i < count; ++i)
	{
		// The first number may already be stored when the second fails; textureTransformOf then
		// returns the identity and does not use it.
		numbers[i] = value.Get(int(i)).IsNumber() ? value.Get(int(i)).GetNumberAsDouble() : NAN;
		if (!std::isfinite(numbers[i]))
			return false;
	}
	return true;
}
} // namespace

unsigned texCoordSetOf(const tinygltf::Model& model, int index)
{
	if (index < 0 || size_t(index) >= model.materials.size())
		return 0;
	const tinygltf::TextureInfo& texture = model.materials[size_t(index)].pbrMetallicRoughness.baseColorTexture;
	if (const tinygltf::Value* transform = textureTransform(model, index))
	{
		// The transform's own set takes precedence over the texture's. When it is absent, not an
		// integer or negative, the texture's set below applies.
		const tinygltf::Value& set = transform->Get("texCoord");
		if (set.IsInt() && set.GetNumberAsInt() >= 0)
			return unsigned(set.GetNumberAsInt());
	}
	return texture.index >= 0 && texture.texCoord > 0 ? unsigned(texture.texCoord) : 0;
}

std::array<float, 6> textureTransformOf(const tinygltf::Model& model, int index)
{
	const std::array<float, 6> identity = { 1, 0, 0, 0, 1, 0 };
	const tinygltf::Value* transform = textureTransform(model, index);
	std::array<double, 2> offset = { 0, 0 }, rotation = { 0, 0 }, scale = { 1, 1 };
	// One malformed property discards the whole transform, not just its own part.
	if (!transform || !numbersOf(*transform, "offset", offset, 2) || !numbersOf(*transform, "rotation", rotation, 1)
		|| !numbersOf(*transform, "scale", scale, 2))
		return identity;
	// translation x rotation x scale, with the rotation's matrix as the
	// extension writes it (columns (cos, sin) and (-sin, cos)).
	const double c = std::cos(rotation[0]), s = std::sin(rotation[0]);
	// With no rotation, scale (2, 3) and offset (0.5, 0) this is 2, 0, 0.5, 0, 3, 0, which takes
	// the coordinates (0.25, 0.5) to (1, 1.5).
	return { float(c * scale[0]), float(-s * scale[1]), float(offset[0]), float(s * scale[0]), float(c * scale[1]),
		float(offset[1]) };
}

video::SColor eightBitColour(video::SColorf linear)
{
	linear = clamped(linear);
	return video::SColorf(srgbOf(linear.r), srgbOf(linear.g), srgbOf(linear.b), linear.a).toSColor();
}

Influences strongestFour(std::vector<Influence> pulls)
{
	// The same joint named twice pulls with both weights.
	for (size_t i = 0; i < pulls.size(); ++i)
		for (size_t j = i + 1; j < pulls.size();)
			if (pulls[j].Joint == pulls[i].Joint)
			{
				// Merging has to come before sorting, since two weak pulls of one joint may
				// together outweigh the others. After the erase the next pull sits at position j,
				// so j does not advance.
				pulls[i].Weight += pulls[j].Weight;
				pulls.erase(pulls.begin() + std::ptrdiff_t(j));
			}
			else
				++j;
	// The stable sort keeps equal weights in their given order, so the choice between them does
	// not vary.
	std::stable_sort(pulls.begin(), pulls.end(),
		[](const Influence& a, const Influence& b) { return a.Weight > b.Weight; });
	Influences kept;
	float sum = 0;
	for (size_t i = 0; i < kept.size() && i < pulls.size(); ++i)
	{
		kept[i] = pulls[i];
		sum += pulls[i].Weight;
	}
	// Weights 4, 3, 2, 1 and 1 keep the first four, whose sum is 10, and become 0.4, 0.3, 0.2 and
	// 0.1. Without any weight the sum is 0, and the test avoids dividing by it.
	for (Influence& influence : kept)
		influence.Weight = sum > 0 ? influence.Weight / sum : 0;
	return kept;
}

bool readPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, size_t skinJoints,
	AccessorReader& reader, PrimitiveData& data, std::string& problem, std::set<std::string>& notes)
{
	// Clearing first means the early returns below hand back an empty primitive as a success: what
	// cannot be shown is noted, and the rest of the model goes on loading.
	data = PrimitiveData();
	if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
	{
		notes.insert("primitives that are not triangles");
		return true;
	}
	if (attribute(primitive, "POSITION") < 0)
	{
		notes.insert("primitives without positions");
		return true;
	}
	// The engine's vertices hold one set: the one the base colour texture
	// is drawn with.
	const std::string uvSet = "TEXCOORD_" + std::to_string(texCoordSetOf(model, primitive.material));
	for (const auto& named : primitive.attributes)
		if (named.first.rfind("TEXCOORD_", 0) == 0 && named.first != uvSet)
			notes.insert("a second set of texture coordinates");

	const AttributeFormats formats(usesExtension(model, "KHR_mesh_quantization"));
	AccessorValues positions, normals, uvs, colours;
	if (!reader.read(attribute(primitive, "POSITION"), { TINYGLTF_TYPE_VEC3 }, formats.Positions, positions, problem))
		return false;
	const size_t count = positions.Count;
	// An absent attribute succeeds and leaves its values with a count of 0, which the code below
	// tests to see whether it was there. A present one must have as many entries as there are
	// positions.
	const auto optional = [&](const char* name, std::initializer_list<int> types, const auto& componentTypes,
							  AccessorValues& values) {
		const int accessor = attribute(primitive, name);
		if (accessor < 0)
			return true;
		if (!reader.read(accessor, types, componentTypes, values, problem))
			return false;
		if (values.Count == count)
			return true;
		problem = std::string(name) + " does not have one entry per vertex";
		return false;
	};
	// The chain stops at the first failure, so the problem reported is that of the attribute that
	// failed.
	if (!optional("NORMAL", { TINYGLTF_TYPE_VEC3 }, formats.Normals, normals)
		|| !optional(uvSet.c_str(), { TINYGLTF_TYPE_VEC2 }, formats.TexCoords, uvs)
		|| !optional("COLOR_0", { TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4 }, NormalisedOrFloats, colours)
		|| !readTriangles(primitive, count, reader, data.Triangles, problem))
		return false;

	const video::SColorf base = baseColourOf(model, primitive.material);
	const std::array<float, 6> uvTransform = textureTransformOf(model, primitive.material);
	data.Vertices.resize(count);
	for (size_t v = 0; v < count; ++v)
	{
		video::S3DVertex& vertex = data.Vertices[v];
		vertex.Pos.set(positions.at(v, 0), positions.at(v, 1), positions.at(v, 2));
		// Normalized integers are unit vectors only to within their steps.
		if (normals.Count)
			vertex.Normal.set(normals.at(v, 0), normals.at(v, 1), normals.at(v, 2)).normalize();
		if (uvs.Count)
		{
			const float u = uvs.at(v, 0), w = uvs.at(v, 1);
			// The transform is applied to the stored coordinates here, once per vertex, and morph
			// targets and flat normals later carry them along unchanged.
			vertex.TCoords.set(uvTransform[0] * u + uvTransform[1] * w + uvTransform[2],
				uvTransform[3] * u + uvTransform[4] * w + uvTransform[5]);
		}
		// The product is taken while both colours are linear: a base of 0.5 times a vertex colour
		// of 0.5 gives 0.25, encoded to about 0.537. Encoding each factor first would give a
		// different shade.
		video::SColorf colour = base;
		if (colours.Count)
		{
			colour.r *= colours.at(v, 0);
			colour.g *= colours.at(v, 1);
			colour.b *= colours.at(v, 2);
			// A colour of three components has no alpha, so the material's stays.
			colour.a *= colours.Components == 4 ? colours.at(v, 3) : 1.f;
		}
		vertex.Color = eightBitColour(colour);
	}
	// Both readers count by the file's vertices, so they run before the flat normals split them.
	// With no skin joints the skin is left empty, which giveFlatNormals checks for.
	if ((skinJoints > 0 && !readSkin(primitive, count, skinJoints, reader, data.Skin, problem))
		|| !readTargets(primitive, count, formats, reader, data.Targets, problem, notes))
		return false;
	if (!normals.Count)
		giveFlatNormals(data);
	return true;
}
} // namespace hwskin
