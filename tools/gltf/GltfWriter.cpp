/*
 * Turns a model into a glTF document and writes it to disk. write() fills a Document, whose JSON
 * root describes the scene while its single buffer gathers the vertex data, key times and embedded
 * images. Frames become nodes first, so a frame's index is also its node's index; skins and
 * animation channels rely on that. Meshes follow and append nodes of their own, then come the
 * animations. The buffer's length and place are recorded last, once nothing more can be added.
 * Everything with a direction is mirrored in z on the way.
 */
#include "GltfWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace gltf
{
namespace
{
using json = nlohmann::json;

// glTF's componentType codes, which are OpenGL's. The one passed to addAccessor must match the
// element type of the vector, since a loader takes the width of each number from it.
const int Float = 5126, UnsignedByte = 5121, UnsignedShort = 5123, UnsignedInt = 5125;

// Each three bytes become four digits of 6 bits. A short last group is filled with zero bits, and
// digits that hold no data become '='.
std::string base64(const std::vector<unsigned char>& bytes)
{
	static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string text;
	for (size_t i = 0; i < bytes.size(); i += 3)
	{
		const unsigned chunk = unsigned(bytes[i]) << 16 | (i + 1 < bytes.size() ? unsigned(bytes[i + 1]) << 8 : 0)
			| (i + 2 < bytes.size() ? bytes[i + 2] : 0);
		// Of a last group of n bytes, n + 1 digits carry data. The single byte 0x4D gives the
		// chunk 0x4D0000, whose first two digits are 19 and 16, so the text is "TQ==".
		for (size_t d = 0; d < 4; ++d)
			text += i + d <= bytes.size() ? digits[(chunk >> (18 - 6 * d)) & 63] : '=';
	}
	return text;
}

// Gives an empty vector when the file cannot be opened, which addMaterial takes as failure.
std::vector<unsigned char> readBytes(const std::filesystem::path& file)
{
	std::ifstream in(file, std::ios::binary);
	return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The document being written and its one buffer.
class Document
{
public:
	json Root = { { "asset", { { "version", "2.0" }, { "generator", "GltfWriter" } } } };
	std::vector<unsigned char> Buffer;

	// Adds a buffer view of the bytes, 4-aligned; returns its index.
	int addView(const void* data, size_t size)
	{
		// An accessor's data must start at a multiple of its component size; 4 suits the floats
		// and 32-bit indices as well as the smaller types. After 5 bytes, three zeros are added
		// and the next view starts at 8.
		while (Buffer.size() % 4)
			Buffer.push_back(0);
		const size_t offset = Buffer.size();
		Buffer.resize(offset + size);
		memcpy(Buffer.data() + offset, data, size);
		Root["bufferViews"].push_back({ { "buffer", 0 }, { "byteOffset", offset }, { "byteLength", size } });
		return int(Root["bufferViews"].size() - 1);
	}

	// Adds an accessor of `count` elements of `type` (with `components`
	// numbers each) over values of T; returns its index.
	template <typename T>
	int addAccessor(const std::vector<T>& values, const char* type, size_t components, int componentType,
		bool normalised = false, bool bounds = false)
	{
		// The values are flat, so the element count is their number divided by the components: 30
		// floats of VEC3 are 10 elements.
		json accessor = { { "bufferView", addView(values.data(), values.size() * sizeof(T)) },
			{ "componentType", componentType }, { "count", values.size() / components }, { "type", type } };
		if (normalised)
			accessor["normalized"] = true;
		if (bounds) // positions and key times carry their range
		{
			// One range for each component: i % components sorts the flat values into x, y and z.
			// The starting values are beyond any expected number, so the first one replaces both.
			std::vector<float> low(components, 1e30f), high(components, -1e30f);
			for (size_t i = 0; i < values.size(); ++i)
			{
				low[i % components] = std::min(low[i % components], float(values[i]));
				high[i % components] = std::max(high[i % components], float(values[i]));
			}
			accessor["min"] = low;
			accessor["max"] = high;
		}
		Root["accessors"].push_back(accessor);
		return int(Root["accessors"].size() - 1);
	}
};

// S M S with S = diag(1, 1, -1): the matrix seen in the mirrored space.
xfile::Matrix mirrored(const xfile::Matrix& m)
{
	// Element i is at row i / 4, column i % 4. Multiplying by S on both sides flips the sign where
	// just one of the two is 2: elements 2, 6, 8, 9, 11 and 14. So the z translation in m[14] is
	// negated, while m[10] is flipped twice and stays.
	xfile::Matrix result = m;
	for (int i = 0; i < 16; ++i)
		if ((i % 4 == 2) != (i / 4 == 2))
			result[size_t(i)] = -m[size_t(i)];
	return result;
}

// Compares exactly, with no tolerance. The negative zeros that mirrored makes out of zeros still
// count as equal to 0.
bool isTranslation(const xfile::Matrix& m)
{
	const xfile::Matrix pure = xfile::translation({ m[12], m[13], m[14] });
	return m == pure;
}

// Adds one node for each frame, in frame order. It must run before any other node is added, or
// frameIndex would no longer give node indices.
void addNodes(Document& document, const xfile::Model& model)
{
	for (const xfile::Frame& frame : model.Frames)
	{
		json node = { { "name", frame.Name } };
		// No transposing is needed: row vectors stored by rows, as here, and glTF's column vectors
		// stored by columns put the same 16 numbers in the same order, with the translation at 12
		// to 14.
		const xfile::Matrix m = mirrored(frame.Transform);
		if (isTranslation(m))
			node["translation"] = { m[12], m[13], m[14] };
		else
			node["matrix"] = m;
		document.Root["nodes"].push_back(node);
	}
	// A second pass, so that every node exists before children are attached, wherever the parent
	// stands in the list. Frames without a parent become roots of the scene.
	for (size_t f = 0; f < model.Frames.size(); ++f)
	{
		const int parent = model.Frames[f].Parent;
		if (parent >= 0)
			document.Root["nodes"][size_t(parent)]["children"].push_back(f);
		else
			document.Root["scenes"][0]["nodes"].push_back(f);
	}
}

// A colour as glTF holds it, linear, from the sRGB-encoded one the .x model
// and the engine hold (glTF's transfer function inverted; alpha is linear).
xfile::Rgba linearOf(xfile::Rgba colour)
{
	// Works on the copy passed in. A channel of 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about
	// 0.214; the darkest values lie on the straight part and are just divided.
	for (float* channel : { &colour.R, &colour.G, &colour.B })
		*channel = *channel <= 0.04045f ? *channel / 12.92f : std::pow((*channel + 0.055f) / 1.055f, 2.4f);
	return colour;
}

// The first frame of that name, whose index is also its node's; -1 when there is none. Skins and
// animations refer to frames by name, so names should be unique in a model.
int frameIndex(const xfile::Model& model, const std::string& name)
{
	for (size_t f = 0; f < model.Frames.size(); ++f)
		if (model.Frames[f].Name == name)
			return int(f);
	return -1;
}

// The material's index, its texture embedded or named; -1 when a texture to
// embed cannot be read.
int addMaterial(Document& document, const xfile::Material& material, const Options& options)
{
	// The metallic factor is written out because glTF's default is 1, which would make the figure
	// look like metal.
	const xfile::Rgba diffuse = linearOf(material.Diffuse);
	json pbr = { { "baseColorFactor", { diffuse.R, diffuse.G, diffuse.B, diffuse.A } },
		{ "metallicFactor", 0 } };
	if (!material.TextureFile.empty())
	{
		json image;
		if (options.Packing == Packing::Separate)
			image["uri"] = material.TextureFile;
		else
		{
			const std::vector<unsigned char> bytes
				= readBytes(std::filesystem::path(options.TextureDirectory) / material.TextureFile);
			if (bytes.empty())
				return -1;
			const std::string mime = material.TextureFile.find(".png") != std::string::npos ? "image/png" : "image/jpeg";
			// In a .glb the image's bytes go into the same buffer as the vertex data, behind a
			// view of their own; in an embedded .gltf they stand in the image's own URI and leave
			// the buffer alone.
			if (options.Packing == Packing::Binary)
				image = { { "bufferView", document.addView(bytes.data(), bytes.size()) }, { "mimeType", mime } };
			else
				image["uri"] = "data:" + mime + ";base64," + base64(bytes);
		}
		document.Root["images"].push_back(image);
		// A material points to a texture and the texture to an image. Each is pushed before the
		// next refers to it, so size() - 1 is the entry just added.
		document.Root["textures"].push_back({ { "source", document.Root["images"].size() - 1 } });
		pbr["baseColorTexture"] = { { "index", document.Root["textures"].size() - 1 } };
	}
	document.Root["materials"].push_back({ { "name", material.Name }, { "pbrMetallicRoughness", pbr } });
	return int(document.Root["materials"].size() - 1);
}

// The skin's JOINTS_0 and WEIGHTS_0 accessors, as the options ask.
std::pair<int, int> addWeights(Document& document, const xfile::Mesh& mesh, const Options& options)
{
	// glTF wants the pulls by vertex while the skin lists them by joint, so they are sorted into
	// four slots a vertex. Slots left over keep joint 0 with weight 0, which pulls nothing.
	const size_t count = mesh.Positions.size();
	std::vector<unsigned> joints(count * 4, 0);
	std::vector<float> weights(count * 4, 0.f);
	std::vector<unsigned> used(count, 0);
	for (size_t j = 0; j < mesh.Skin.size(); ++j)
		for (const xfile::Weight& weight : mesh.Skin[j].Weights)
			if (used[weight.Vertex] < 4)
			{
				// The second pull on vertex 3 goes to slot 3 * 4 + 1 = 13. Slots are filled in the
				// order of the skin, and pulls beyond a vertex's fourth are not written.
				const size_t at = weight.Vertex * 4 + used[weight.Vertex]++;
				joints[at] = unsigned(j);
				weights[at] = weight.Strength;
			}
	// The numbers are positions in the mesh's skin, not node indices. Unsigned bytes can hold 0 to
	// 255, unsigned shorts up to 65535.
	const int jointsAccessor = options.ByteJoints
		? document.addAccessor(std::vector<uint8_t>(joints.begin(), joints.end()), "VEC4", 4, UnsignedByte)
		: document.addAccessor(std::vector<uint16_t>(joints.begin(), joints.end()), "VEC4", 4, UnsignedShort);
	// Stores weights as whole fractions of the type's largest value, rounded to the nearest: as a
	// byte, 0.25 becomes 63.75 + 0.5, cut to 64. The argument supplies both the type and that
	// value.
	const auto normalised = [&](auto most) {
		using T = decltype(most);
		std::vector<T> values;
		for (float weight : weights)
			values.push_back(T(weight * float(most) + 0.5f));
		return document.addAccessor(values, "VEC4", 4, sizeof(T) == 1 ? UnsignedByte : UnsignedShort, true);
	};
	const int weightsAccessor = options.WeightBytes == 1 ? normalised(uint8_t(255))
		: options.WeightBytes == 2 ? normalised(uint16_t(65535))
								   : document.addAccessor(weights, "VEC4", 4, Float);
	return { jointsAccessor, weightsAccessor };
}

// Adds the mesh with its skin, its materials and a node to place it. The vertex accessors are made
// once and shared by all its primitives, which differ in their indices and material. False when
// addMaterial cannot read a texture.
bool addMesh(Document& document, const xfile::Model& model, const xfile::Mesh& mesh, const Options& options)
{
	std::vector<float> positions, normals, uvs, colours;
	for (const xfile::Vector3& p : mesh.Positions)
		positions.insert(positions.end(), { p.X, p.Y, -p.Z });
	for (const xfile::Vector3& n : mesh.Normals)
		normals.insert(normals.end(), { n.X, n.Y, -n.Z });
	for (const xfile::Vector2& t : mesh.TextureCoords)
		uvs.insert(uvs.end(), { t.X, t.Y });
	for (const xfile::Rgba& colour : mesh.Colours)
	{
		const xfile::Rgba c = linearOf(colour);
		colours.insert(colours.end(), { c.R, c.G, c.B, c.A });
	}
	json attributes = { { "POSITION", document.addAccessor(positions, "VEC3", 3, Float, false, true) } };
	if (!normals.empty())
		attributes["NORMAL"] = document.addAccessor(normals, "VEC3", 3, Float);
	if (!uvs.empty())
		attributes["TEXCOORD_0"] = document.addAccessor(uvs, "VEC2", 2, Float);
	if (!colours.empty())
		attributes["COLOR_0"] = document.addAccessor(colours, "VEC4", 4, Float);
	json node = { { "name", mesh.Name } };
	if (!mesh.Skin.empty())
	{
		const std::pair<int, int> weights = addWeights(document, mesh, options);
		attributes["JOINTS_0"] = weights.first;
		attributes["WEIGHTS_0"] = weights.second;
		json skin = { { "joints", json::array() } };
		std::vector<float> inverses;
		for (const xfile::SkinWeights& joint : mesh.Skin)
		{
			// Must go through the skin in the same order as addWeights, because JOINTS_0 holds
			// positions in this list and the inverse bind matrices are matched to it one by one.
			skin["joints"].push_back(frameIndex(model, joint.Joint));
			const xfile::Matrix m = mirrored(joint.Offset);
			inverses.insert(inverses.end(), m.begin(), m.end());
		}
		skin["inverseBindMatrices"] = document.addAccessor(inverses, "MAT4", 16, Float);
		document.Root["skins"].push_back(skin);
		node["skin"] = document.Root["skins"].size() - 1;
		const xfile::Vector3& offset = options.SkinnedNodeOffset;
		node["translation"] = { offset.X, offset.Y, -offset.Z };
	}

	json primitives = json::array();
	// A mesh without materials still goes through the loop once, and its triangles are written as
	// a primitive with no material.
	const size_t materials = std::max<size_t>(1, mesh.Materials.size());
	for (size_t m = 0; m < materials; ++m)
	{
		std::vector<uint32_t> indices;
		for (size_t t = 0; t < mesh.Triangles.size(); ++t)
			if ((mesh.FaceMaterials.empty() ? 0 : mesh.FaceMaterials[t]) == m)
			{
				// Mirrored into glTF's space, the engine's clockwise front
				// faces are still clockwise on the screen; glTF's are
				// counter-clockwise.
				const auto& corners = mesh.Triangles[t];
				indices.insert(indices.end(), { corners[0], corners[2], corners[1] });
			}
		// glTF allows no empty accessor, so a material that no triangle uses gets no primitive; it
		// is not added either, and its texture is never read.
		if (indices.empty())
			continue;
		json primitive = { { "attributes", attributes }, { "indices", document.addAccessor(indices, "SCALAR", 1, UnsignedInt) } };
		if (!mesh.Materials.empty())
		{
			const int material = addMaterial(document, mesh.Materials[m], options);
			if (material < 0)
				return false;
			primitive["material"] = material;
		}
		primitives.push_back(primitive);
	}
	document.Root["meshes"].push_back({ { "name", mesh.Name }, { "primitives", primitives } });
	node["mesh"] = document.Root["meshes"].size() - 1;
	// The mesh's node comes after those of the frames, leaving their indices as they are, and is a
	// root of the scene rather than a child of a joint.
	document.Root["nodes"].push_back(node);
	document.Root["scenes"][0]["nodes"].push_back(document.Root["nodes"].size() - 1);
	return true;
}

// One channel and its sampler: the keys as the options interpolate them.
// For a cubic spline, each key's in- and out-tangents are the slopes of the
// straight lines to its neighbours, so the curve follows them.
template <typename Key, typename Value>
void addChannel(Document& document, json& animation, int node, const char* path, const std::vector<Key>& keys,
	unsigned ticksPerSecond, Keys how, Value value)
{
	// Without keys there is no channel, and the node keeps its own transform. The code below also
	// needs a first key to count the components.
	if (keys.empty())
		return;
	std::vector<float> times, values;
	// Ticks become seconds: tick 30 at 25 ticks a second is 1.2.
	for (const Key& key : keys)
		times.push_back(float(key.Tick) / float(ticksPerSecond));
	const size_t components = value(keys[0]).size();
	for (size_t k = 0; k < keys.size(); ++k)
	{
		const std::vector<float> here = value(keys[k]);
		if (how != Keys::CubicSpline)
		{
			values.insert(values.end(), here.begin(), here.end());
			continue;
		}
		// A value going from 0 to 6 in 2 seconds gives a slope of 3, as the first key's
		// out-tangent and the second's in-tangent. The first key's in-tangent and the last one's
		// out-tangent stay 0. Ticks must rise from key to key, as the slopes are divided by the
		// time between them.
		std::vector<float> in(components, 0.f), out(components, 0.f);
		for (size_t i = 0; i < components; ++i)
		{
			if (k > 0)
				in[i] = (here[i] - value(keys[k - 1])[i]) / (times[k] - times[k - 1]);
			if (k + 1 < keys.size())
				out[i] = (value(keys[k + 1])[i] - here[i]) / (times[k + 1] - times[k]);
		}
		// glTF fixes this order: in-tangent, value, out-tangent. The output so has three elements
		// for every key time.
		for (const std::vector<float>* part : std::initializer_list<const std::vector<float>*>{ &in, &here, &out })
			values.insert(values.end(), part->begin(), part->end());
	}
	// Indexed by the Keys enum, so the names must stay in its order.
	const char* const interpolation[] = { "LINEAR", "STEP", "CUBICSPLINE" };
	animation["samplers"].push_back({ { "input", document.addAccessor(times, "SCALAR", 1, Float, false, true) },
		{ "output", document.addAccessor(values, components == 4 ? "VEC4" : "VEC3", components, Float) },
		{ "interpolation", interpolation[int(how)] } });
	// A channel's sampler is an index within its own animation, not within the document.
	animation["channels"].push_back({ { "sampler", animation["samplers"].size() - 1 },
		{ "target", { { "node", node }, { "path", path } } } });
}

// A set that animates no frame adds nothing, since a glTF animation must have at least one
// channel.
void addAnimation(Document& document, const xfile::Model& model, const xfile::AnimationSet& set, Keys how)
{
	if (set.Animations.empty())
		return;
	json animation = { { "name", set.Name }, { "samplers", json::array() }, { "channels", json::array() } };
	for (const xfile::Animation& keys : set.Animations)
	{
		const int node = frameIndex(model, keys.Frame);
		addChannel(document, animation, node, "translation", keys.Translations, set.TicksPerSecond, how,
			[](const xfile::VectorKey& k) { return std::vector<float>{ k.Value.X, k.Value.Y, -k.Value.Z }; });
		// A rotation seen in the mirror turns about the mirrored axis the
		// other way: (x, y, z) becomes (-x, -y, z).
		addChannel(document, animation, node, "rotation", keys.Rotations, set.TicksPerSecond, how,
			[](const xfile::RotationKey& k) {
				// glTF stores a quaternion with w last.
				return std::vector<float>{ -k.Rotation.X, -k.Rotation.Y, k.Rotation.Z, k.Rotation.W };
			});
		// A scale along the axes has no direction, so mirroring leaves its z as it is.
		addChannel(document, animation, node, "scale", keys.Scales, set.TicksPerSecond, how,
			[](const xfile::VectorKey& k) { return std::vector<float>{ k.Value.X, k.Value.Y, k.Value.Z }; });
	}
	document.Root["animations"].push_back(animation);
}

bool writeBytes(const std::string& file, const std::string& bytes)
{
	std::ofstream out(file, std::ios::binary);
	out << bytes;
	// Flushing first brings out errors that the stream's buffer would otherwise hide until it
	// closes; a file that failed to open gives false as well.
	return bool(out.flush());
}

// A .glb: its header, the JSON chunk padded with spaces, the buffer chunk
// padded with zeros.
std::string binary(const std::string& text, const std::vector<unsigned char>& buffer)
{
	// Copies the number's bytes in the machine's own order. The .glb format is little-endian, so
	// this relies on a little-endian machine.
	const auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
	std::string jsonChunk = text;
	// Chunks must end on a multiple of 4: 13 characters are filled up to 16. Spaces after the JSON
	// text do not change its meaning.
	jsonChunk.resize((jsonChunk.size() + 3) / 4 * 4, ' ');
	std::string binChunk(buffer.begin(), buffer.end());
	binChunk.resize((binChunk.size() + 3) / 4 * 4, '\0');
	// The whole file: a 12-byte header, then 8 bytes before each chunk. With 16 bytes of JSON and
	// 8 of buffer that makes 12 + 8 + 16 + 8 + 8 = 52.
	const uint32_t length = uint32_t(12 + 8 + jsonChunk.size() + 8 + binChunk.size());
	// The length 4 is given because the chunk's name ends in a zero byte, at which a plain C
	// string would stop.
	return "glTF" + word(2) + word(length) + word(uint32_t(jsonChunk.size())) + "JSON" + jsonChunk
		+ word(uint32_t(binChunk.size())) + std::string("BIN\0", 4) + binChunk;
}
} // namespace

// Nothing is written until the whole document is built, so a texture that cannot be read returns
// false without touching the output file.
bool write(const xfile::Model& model, const Options& options, const std::string& file,
	const std::vector<xfile::AnimationSet>& moreAnimations)
{
	Document document;
	document.Root["scene"] = 0;
	document.Root["scenes"] = { { { "nodes", json::array() } } };
	addNodes(document, model);
	for (const xfile::Mesh& mesh : model.Meshes)
		if (!addMesh(document, model, mesh, options))
			return false;
	addAnimation(document, model, model.Animation, options.Keys);
	for (const xfile::AnimationSet& set : moreAnimations)
		addAnimation(document, model, set, options.Keys);

	// Has to wait until here, as accessors and images add to the buffer up to the last animation.
	json& buffer = document.Root["buffers"][0];
	buffer["byteLength"] = document.Buffer.size();
	// The buffer gets no uri here: in a .glb, that is how the first buffer refers to the binary
	// chunk.
	if (options.Packing == Packing::Binary)
		return writeBytes(file, binary(document.Root.dump(), document.Buffer));
	if (options.Packing == Packing::Embedded)
	{
		buffer["uri"] = "data:application/octet-stream;base64," + base64(document.Buffer);
		return writeBytes(file, document.Root.dump(1, '\t'));
	}
	const std::filesystem::path bin = std::filesystem::path(file).replace_extension(".bin");
	// Just the file's name, which a loader resolves from the .gltf's own directory, so the pair
	// can be moved together.
	buffer["uri"] = bin.filename().string();
	// The .bin goes first; if it fails, the .gltf that would refer to it is not written.
	return writeBytes(bin.string(), std::string(document.Buffer.begin(), document.Buffer.end()))
		&& writeBytes(file, document.Root.dump(1, '\t'));
}

} // namespace gltf
