/*
 * Writes small glTF models as literal JSON with a binary buffer, and damaged variants of them
 * paired with the message expected for each. buffer() lays out the data, twoJointModel wraps it in
 * JSON, and the writers put the result on disk as a .gltf with its .bin or as one .glb;
 * oneMeshModel does the same for a mesh the caller describes. Each accessor reads the buffer view
 * of its own number, and the order of the Buffer::add calls sets that number, so the JSON and the
 * damage cases depend on it. Damage is done to finished text or bytes, and no length is recomputed
 * after it.
 */
#include "HandGltf.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace hand
{
namespace
{
// Quaternions here are x, y, z, w, the order glTF stores them in, so w comes last.
const Quaternion NoRotation = { 0, 0, 0, 1 };
const Vector Zero = { 0, 0, 0 };

// The buffer: each accessor's bytes in turn, each 4-aligned.
class Buffer
{
public:
	std::string Bytes;
	// The position in this list is the number of the buffer view in the JSON.
	std::vector<std::pair<size_t, size_t>> Views; // offset, length

	// Copies the values as they lie in memory, so T must be a plain number type. glTF data is
	// little-endian, and nothing here swaps bytes.
	template <typename T>
	void add(const std::vector<T>& values)
	{
		// Padding goes in before the offset is taken, so that the offset itself is a multiple of
		// 4: after the 6 index bytes, two zeros precede the next accessor. No padding follows the
		// last one.
		Bytes.resize((Bytes.size() + 3) / 4 * 4, '\0');
		const size_t offset = Bytes.size();
		Bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
		Views.push_back({ offset, values.size() * sizeof(T) });
	}
};

// The numbers beside the calls are those the JSON in twoJointModel uses and those damagedModels
// passes to put. A new accessor belongs at the end; one inserted earlier would shift all that
// follow.
Buffer buffer()
{
	Buffer b;
	std::vector<float> positions;
	for (const Vector& p : Positions)
		positions.insert(positions.end(), p.begin(), p.end());
	b.add(positions); // accessor 0
	std::vector<uint8_t> joints0, joints1;
	std::vector<float> weights0, weights1;
	for (int v = 0; v < 4; ++v)
	{
		// The first pull in set 0; the second in set 0 too, except for the
		// last vertex, where it is in set 1.
		const bool split = v == 3;
		// For vertex 3 the second slot keeps joint 0 at weight 0, so a reader that takes set 0
		// alone loses that vertex's second pull.
		joints0.insert(joints0.end(), { uint8_t(Pulls[v][0].first), uint8_t(split ? 0 : Pulls[v][1].first), 0, 0 });
		weights0.insert(weights0.end(), { Pulls[v][0].second, split ? 0.f : Pulls[v][1].second, 0, 0 });
		joints1.insert(joints1.end(), { uint8_t(split ? Pulls[v][1].first : 0), 0, 0, 0 });
		weights1.insert(weights1.end(), { split ? Pulls[v][1].second : 0.f, 0, 0, 0 });
	}
	b.add(joints0);  // 1
	b.add(weights0); // 2
	b.add(joints1);  // 3
	b.add(weights1); // 4
	// Two triangles that share the edge from vertex 0 to vertex 2.
	b.add(std::vector<uint8_t>{ 0, 1, 2, 0, 2, 3 }); // 5
	std::vector<float> inverses;
	// In the order of the skin's joint list, hips and then arm, as the matrices are matched to the
	// joints by position.
	for (int j = 0; j < 2; ++j)
	{
		const Matrix m = inverseBindMatrix(j);
		inverses.insert(inverses.end(), m.begin(), m.end());
	}
	b.add(inverses); // 6
	// All samplers of both animations share these two times, in seconds, so each output needs
	// values for exactly two keys.
	b.add(std::vector<float>{ 0, 1 }); // 7: the key times
	b.add(std::vector<float>{ 0, 0, 0, 1, WaveArmEnd[0], WaveArmEnd[1], WaveArmEnd[2], WaveArmEnd[3] }); // 8
	// The first key is the node's own rest translation, so the movement starts from the rest pose.
	b.add(std::vector<float>{ HipsTranslation[0], HipsTranslation[1], HipsTranslation[2], WaveHipsEnd[0],
		WaveHipsEnd[1], WaveHipsEnd[2] }); // 9
	b.add(std::vector<float>{ SpacerTranslation[0], SpacerTranslation[1], SpacerTranslation[2], WaveSpacerEnd[0],
		WaveSpacerEnd[1], WaveSpacerEnd[2] }); // 10
	// A cubic spline stores three vectors a key: in-tangent, value, out-tangent. Both values are
	// the hips' rest place, so the tangents between them make the whole jump. The two Zero entries
	// lie outside the keys, where no curve uses them.
	std::vector<float> jump;
	for (const Vector* v : { &Zero, &HipsTranslation, &JumpOutTangent, &JumpInTangent, &HipsTranslation, &Zero })
		jump.insert(jump.end(), v->begin(), v->end());
	b.add(jump); // 11
	std::vector<float> normals;
	for (const Vector& n : Normals)
		normals.insert(normals.end(), n.begin(), n.end());
	b.add(normals); // 12
	return b;
}

std::string bufferViews(const Buffer& b)
{
	std::string views;
	for (const std::pair<size_t, size_t>& view : b.Views)
		views += (views.empty() ? "" : ",\n    ") + std::string("{\"buffer\": 0, \"byteOffset\": ")
			+ std::to_string(view.first) + ", \"byteLength\": " + std::to_string(view.second) + "}";
	return views;
}

// An empty URI leaves the key out altogether, which is how glTF marks the buffer held in a .glb's
// binary chunk.
std::string bufferOf(const Buffer& b, const std::string& bufferUri)
{
	const std::string uri = bufferUri.empty() ? "" : "\"uri\": \"" + bufferUri + "\", ";
	return "{" + uri + "\"byteLength\": " + std::to_string(b.Bytes.size()) + "}";
}

std::string list(const Vector& v)
{
	// At eight significant digits a float takes at most 14 characters, such as -1.2345678e-38, so
	// three with their punctuation fit easily.
	char text[100];
	snprintf(text, sizeof text, "[%.8g, %.8g, %.8g]", v[0], v[1], v[2]);
	return text;
}

std::string list(const Quaternion& q)
{
	char text[120];
	snprintf(text, sizeof text, "[%.8g, %.8g, %.8g, %.8g]", q[0], q[1], q[2], q[3]);
	return text;
}
} // namespace

// Rotates first and then moves by t, which lands in elements 12 to 14. The quaternion is used as
// given, so it must already have unit length, or the matrix would scale too.
Matrix transform(const Vector& t, const Quaternion& q)
{
	const float x = q[0], y = q[1], z = q[2], w = q[3];
	// The rotation matrix of a unit quaternion, column by column.
	return { 1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
		2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
		2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
		t[0], t[1], t[2], 1 };
}

// Gives a times b for column vectors, so b acts first: a parent goes on the left and its child on
// the right. Element (row, column) is at column * 4 + row.
Matrix multiply(const Matrix& a, const Matrix& b)
{
	// Zeroed, as the loop below adds to each element four times.
	Matrix m{};
	for (int column = 0; column < 4; ++column)
		for (int row = 0; row < 4; ++row)
			for (int k = 0; k < 4; ++k)
				m[size_t(column * 4 + row)] += a[size_t(k * 4 + row)] * b[size_t(column * 4 + k)];
	return m;
}

// Treats p as a point with w = 1, so the translation counts, and ignores the matrix's bottom row.
Vector transformPoint(const Matrix& m, const Vector& p)
{
	Vector out;
	for (int row = 0; row < 3; ++row)
		out[size_t(row)] = m[size_t(row)] * p[0] + m[size_t(4 + row)] * p[1] + m[size_t(8 + row)] * p[2] + m[size_t(12 + row)];
	return out;
}

// Holds only for a rotation with a translation, where the transposed rotation is its inverse; with
// scale in the matrix the result would be wrong.
Matrix rigidInverse(const Matrix& m)
{
	Matrix inverse{};
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 3; ++column)
			inverse[size_t(column * 4 + row)] = m[size_t(row * 4 + column)];
	// The new translation is the old one turned by the inverse rotation and negated, so the
	// transposed part has to be filled in first. Without rotation, a move by (1, 2, 3) becomes
	// (-1, -2, -3).
	for (int row = 0; row < 3; ++row)
		inverse[size_t(12 + row)] = -(inverse[size_t(row)] * m[12] + inverse[size_t(4 + row)] * m[13]
			+ inverse[size_t(8 + row)] * m[14]);
	inverse[15] = 1;
	return inverse;
}

// joint counts within the skin, not the nodes: 0 is the hips, and any other value gives the arm.
Matrix inverseBindMatrix(int joint)
{
	const Matrix hips = transform(HipsTranslation, NoRotation);
	if (joint == 0)
		return rigidInverse(hips);
	// The spacer is no joint of the skin, yet it stands between the two in the node tree, so its
	// move and turn belong in the arm's place. The Body node's translation has no part here.
	const Matrix arm = multiply(multiply(hips, transform(SpacerTranslation, SpacerRotation)),
		transform(ArmTranslation, NoRotation));
	return rigidInverse(arm);
}

Files twoJointModel(const std::string& bufferUri)
{
	const Buffer b = buffer();
	// Nodes are numbered by their place in the list: 0 Hips, 1 Spacer, 2 Arm, 3 Body. The skin's
	// joint 1 is therefore node 2, and the channels name nodes, not joints. The third sampler of
	// Wave gives no interpolation, which glTF reads as LINEAR. The damage cases search this text
	// literally, so a change of spacing or key order here has to be carried over to them.
	const std::string json = R"({
  "asset": {"version": "2.0", "generator": "written by hand"},
  "scene": 0,
  "scenes": [{"nodes": [0, 3]}],
  "nodes": [
    {"name": "Hips", "translation": )" + list(HipsTranslation) + R"(, "children": [1]},
    {"name": "Spacer", "translation": )" + list(SpacerTranslation) + R"(, "rotation": )" + list(SpacerRotation) + R"(, "children": [2]},
    {"name": "Arm", "translation": )" + list(ArmTranslation) + R"(},
    {"name": "Body", "mesh": 0, "skin": 0, "translation": )" + list(BodyTranslation) + R"(}
  ],
  "meshes": [{"name": "Body", "primitives": [{
    "attributes": {"POSITION": 0, "NORMAL": 12, "JOINTS_0": 1, "WEIGHTS_0": 2, "JOINTS_1": 3, "WEIGHTS_1": 4},
    "indices": 5}]}],
  "skins": [{"joints": [0, 2], "inverseBindMatrices": 6}],
  "animations": [
    {"name": "Wave",
     "samplers": [{"input": 7, "output": 8, "interpolation": "LINEAR"},
                  {"input": 7, "output": 9, "interpolation": "STEP"},
                  {"input": 7, "output": 10}],
     "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                  {"sampler": 1, "target": {"node": 0, "path": "translation"}},
                  {"sampler": 2, "target": {"node": 1, "path": "translation"}}]},
    {"name": "Jump",
     "samplers": [{"input": 7, "output": 11, "interpolation": "CUBICSPLINE"}],
     "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}}]}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [2, 3, 0.5]},
    {"bufferView": 1, "componentType": 5121, "count": 4, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5121, "count": 4, "type": "VEC4"},
    {"bufferView": 4, "componentType": 5126, "count": 4, "type": "VEC4"},
    {"bufferView": 5, "componentType": 5121, "count": 6, "type": "SCALAR"},
    {"bufferView": 6, "componentType": 5126, "count": 2, "type": "MAT4"},
    {"bufferView": 7, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
    {"bufferView": 8, "componentType": 5126, "count": 2, "type": "VEC4"},
    {"bufferView": 9, "componentType": 5126, "count": 2, "type": "VEC3"},
    {"bufferView": 10, "componentType": 5126, "count": 2, "type": "VEC3"},
    {"bufferView": 11, "componentType": 5126, "count": 6, "type": "VEC3"},
    {"bufferView": 12, "componentType": 5126, "count": 4, "type": "VEC3"}
  ],
  "bufferViews": [
    )" + bufferViews(b) + R"(
  ],
  "buffers": [)" + bufferOf(b, bufferUri) + R"(]
}
)";
	// The views go along so that put can find an accessor's bytes.
	return { json, b.Bytes, b.Views };
}

namespace
{
// Declared without a general body, so a type that has no specialisation below fails to link
// instead of getting a wrong code.
template <typename T>
int componentTypeOf();
template <>
int componentTypeOf<float>() { return 5126; }
template <>
int componentTypeOf<int8_t>() { return 5120; }
template <>
int componentTypeOf<uint8_t>() { return 5121; }
template <>
int componentTypeOf<int16_t>() { return 5122; }
template <>
int componentTypeOf<uint16_t>() { return 5123; }
} // namespace

// components must be from 1 to 4, as it picks the type name and divides the number of values: 12
// floats in threes make a VEC3 accessor of count 4.
template <typename T>
Accessor accessor(const std::vector<T>& values, unsigned components, bool normalized)
{
	static const char* const types[] = { "", "SCALAR", "VEC2", "VEC3", "VEC4" };
	return { types[components], componentTypeOf<T>(), normalized, values.size() / components,
		std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)) };
}
// The template's body is in this source file, so other files can link only to the instances listed
// here. A new type needs a line here and its own componentTypeOf.
template Accessor accessor(const std::vector<float>&, unsigned, bool);
template Accessor accessor(const std::vector<int8_t>&, unsigned, bool);
template Accessor accessor(const std::vector<uint8_t>&, unsigned, bool);
template Accessor accessor(const std::vector<int16_t>&, unsigned, bool);
template Accessor accessor(const std::vector<uint16_t>&, unsigned, bool);

Files oneMeshModel(const OneMesh& mesh, const std::string& bufferUri)
{
	// Filled in the order attributes, indices, morph targets, extras. A reference is written as
	// the list's size just before its accessor is added, so text and push_back must stay in that
	// order. Extras come last, and whatever names one by number has to count all those before it.
	std::vector<Accessor> accessors;
	std::string attributes;
	for (const auto& named : mesh.Attributes)
	{
		attributes += (attributes.empty() ? "\"" : ", \"") + named.first + "\": " + std::to_string(accessors.size());
		accessors.push_back(named.second);
	}
	std::string indices;
	// Without indices the key is left out, and glTF then takes the vertices in their stored order.
	if (!mesh.Indices.empty())
	{
		indices = ", \"indices\": " + std::to_string(accessors.size());
		accessors.push_back(accessor(mesh.Indices, 1));
	}
	std::string targets;
	for (const auto& target : mesh.Targets)
	{
		std::string moves;
		for (const auto& named : target)
		{
			moves += (moves.empty() ? "\"" : ", \"") + named.first + "\": " + std::to_string(accessors.size());
			accessors.push_back(named.second);
		}
		// The first target opens the array and later ones continue it; the bracket is closed after
		// the loop, and only if there was a target.
		targets += (targets.empty() ? ", \"targets\": [{" : ", {") + moves + "}";
	}
	if (!targets.empty())
		targets += "]";
	accessors.insert(accessors.end(), mesh.Extra.begin(), mesh.Extra.end());
	Buffer b;
	std::string list;
	for (size_t a = 0; a < accessors.size(); ++a)
	{
		// The accessor's bytes are ready made, so they go in as plain characters; add still aligns
		// each to 4.
		b.add(std::vector<char>(accessors[a].Bytes.begin(), accessors[a].Bytes.end()));
		// A view holds one accessor only, so no byteOffset is needed. This local list hides the
		// functions of that name.
		list += (a ? ",\n    " : "") + std::string("{\"bufferView\": ") + std::to_string(a) + ", \"componentType\": "
			+ std::to_string(accessors[a].ComponentType) + (accessors[a].Normalized ? ", \"normalized\": true" : "")
			+ ", \"count\": " + std::to_string(accessors[a].Count) + ", \"type\": \"" + accessors[a].Type + "\"}";
	}
	const std::string material = mesh.Material.empty() ? "" : ", \"material\": 0";
	// Top is pasted in as it stands, before another key, so unless empty it has to end in its own
	// comma. Node, Mesh and Material get their commas here and must come without one.
	const std::string json = R"({
  "asset": {"version": "2.0", "generator": "written by hand"},
  )" + mesh.Top + R"(
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "Card", "mesh": 0)" + (mesh.Node.empty() ? "" : ", " + mesh.Node) + R"(}],
  "meshes": [{"primitives": [{"attributes": {)" + attributes + "}" + indices + material + targets + "}]"
		+ (mesh.Mesh.empty() ? "" : ", " + mesh.Mesh) + R"(}],
  )" + (mesh.Material.empty() ? "" : "\"materials\": [" + mesh.Material + "],") + R"(
  "accessors": [
    )" + list + R"(
  ],
  "bufferViews": [
    )" + bufferViews(b) + R"(
  ],
  "buffers": [)" + bufferOf(b, bufferUri) + R"(]
}
)";
	return { json, b.Bytes, b.Views };
}

void writeOneMesh(const std::filesystem::path& file, const OneMesh& mesh)
{
	// The buffer takes the model's name and goes in the same folder, so the bare file name serves
	// as its URI: card.gltf names card.bin.
	const std::string bin = file.stem().string() + ".bin";
	const Files files = oneMeshModel(mesh, bin);
	std::ofstream(file, std::ios::binary) << files.Json;
	std::ofstream(file.parent_path() / bin, std::ios::binary) << files.Buffer;
}

std::string twoJointGlb()
{
	const Files files = twoJointModel("");
	// The four bytes as they lie in memory; the .glb format wants them little-endian.
	const auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
	std::string json = files.Json, bin = files.Buffer;
	// Both chunks must end on a multiple of 4, the JSON filled up with spaces and the binary with
	// zeros. This comes before the lengths are taken below, as they count the padding.
	json.resize((json.size() + 3) / 4 * 4, ' ');
	bin.resize((bin.size() + 3) / 4 * 4, '\0');
	// 28 is the 12 bytes of file header and 8 for each of the two chunk headers. The chunk type
	// BIN needs its explicit length of 4, or the string would stop before its null byte.
	return "glTF" + word(2) + word(uint32_t(28 + json.size() + bin.size())) + word(uint32_t(json.size())) + "JSON"
		+ json + word(uint32_t(bin.size())) + std::string("BIN\0", 4) + bin;
}

void writeTwoJointModel(const std::filesystem::path& directory, const std::string& name)
{
	const Files files = twoJointModel(name + ".bin");
	std::ofstream(directory / (name + ".gltf"), std::ios::binary) << files.Json;
	std::ofstream(directory / (name + ".bin"), std::ios::binary) << files.Buffer;
}

namespace
{
// NAME.gltf (from `file`) with its buffer NAME.bin beside it, after `change`
// has damaged them.
void writeDamaged(const std::filesystem::path& file, void (*change)(Files&))
{
	const std::string name = file.stem().string();
	// The JSON and the buffer agree until change runs, so the one difference it makes is what the
	// loader meets.
	Files files = twoJointModel(name + ".bin");
	change(files);
	std::ofstream(file, std::ios::binary) << files.Json;
	std::ofstream(file.parent_path() / (name + ".bin"), std::ios::binary) << files.Buffer;
}

void replace(std::string& text, const std::string& from, const std::string& to)
{
	// Changes the first occurrence only. If from is not in the text, std::string::replace throws
	// out_of_range, so a fixture whose wording has moved on fails at once instead of being written
	// undamaged.
	text.replace(text.find(from), from.size(), to);
}

// NAME.gltf (from `file`) whose buffer, written beside it as NAME.bin, it
// names by the URI `uri` made of the folder's name: a URI that reaches
// the file, if the loader followed it.
void writeWithBufferUri(const std::filesystem::path& file, std::string (*uri)(const std::filesystem::path& folder))
{
	const std::filesystem::path bin = file.parent_path() / (file.stem().string() + ".bin");
	const Files files = twoJointModel(uri(file.parent_path()) + bin.filename().string());
	std::ofstream(file, std::ios::binary) << files.Json;
	std::ofstream(bin, std::ios::binary) << files.Buffer;
}

// The model as a .glb after `change` has damaged its JSON.
void writeDamagedGlb(const std::filesystem::path& file, void (*change)(std::string& glb))
{
	std::string glb = twoJointGlb();
	// The lengths in the header are already set, so a change that is to damage one thing only has
	// to keep the number of bytes.
	change(glb);
	std::ofstream(file, std::ios::binary) << glb;
}

// The model requiring `extension`.
void writeRequiring(const std::filesystem::path& file, const char* extension)
{
	Files files = twoJointModel(file.stem().string() + ".bin");
	const std::string list = std::string("[\"") + extension + "\"]";
	// glTF wants a required extension listed among the used ones too, so the list goes into both;
	// otherwise the file would be wrong in a second way.
	replace(files.Json, "\"scene\": 0,", "\"scene\": 0, \"extensionsUsed\": " + list + ", \"extensionsRequired\": " + list + ",");
	std::ofstream(file, std::ios::binary) << files.Json;
	std::ofstream(file.parent_path() / (file.stem().string() + ".bin"), std::ios::binary) << files.Buffer;
}

template <typename T>
void put(Files& files, size_t view, size_t element, T value)
{
	// element counts single numbers of type T, not whole accessor elements. In view 1, with four
	// bytes a vertex, element 4 is the first joint of vertex 1; in view 2, element 9 is the second
	// weight of vertex 2. The place must lie inside the buffer, as nothing checks it here.
	memcpy(&files.Buffer[files.Views[view].first + element * sizeof(T)], &value, sizeof(T));
}
} // namespace

const std::vector<Damaged>& damagedModels()
{
	// Built on the first call and kept, so the returned reference stays valid. Each entry has a
	// case name, a file name, a function that writes the file and the message expected; some
	// messages break off where a folder's name or other varying detail would follow.
	static const std::vector<Damaged> cases = {
		{ { "MalformedJson" }, "malformed.gltf",
			[](const std::filesystem::path& file) {
				writeDamaged(file, [](Files& f) { f.Json.resize(f.Json.size() / 2); });
			},
			"cannot be loaded as glTF: " },
		{ { "TruncatedGlb" }, "truncated.glb",
			[](const std::filesystem::path& file) {
				// The header still gives the full length, while a quarter of the bytes is gone.
				const std::string glb = twoJointGlb();
				std::ofstream(file, std::ios::binary) << glb.substr(0, glb.size() * 3 / 4);
			},
			"cannot be loaded as glTF: " },
		{ { "AccessorOutOfBounds" }, "accessor.gltf",
			[](const std::filesystem::path& file) {
				// The normals' accessor has the same text, but the first match is accessor 0. It
				// then claims 40 * 12 = 480 bytes of a view that has 48.
				writeDamaged(file, [](Files& f) { replace(f.Json, "\"count\": 4, \"type\": \"VEC3\"", "\"count\": 40, \"type\": \"VEC3\""); });
			},
			"cannot be loaded as glTF: accessor 0 reaches past the end of its buffer view." },
		{ { "BufferViewOutOfBounds" }, "view.gltf",
			[](const std::filesystem::path& file) {
				// View 0, the positions, is the first of that length: 4 vertices of 12 bytes.
				writeDamaged(file, [](Files& f) { replace(f.Json, "\"byteLength\": 48}", "\"byteLength\": 4800}"); });
			},
			"cannot be loaded as glTF: buffer view 0 reaches past the end of its buffer." },
		{ { "IndexBeyondVertices" }, "index.gltf",
			[](const std::filesystem::path& file) { writeDamaged(file, [](Files& f) { put<uint8_t>(f, 5, 4, 9); }); },
			"cannot be loaded as glTF: index 4 of accessor 5 is beyond the 4 vertices." },
		{ { "JointBeyondSkin" }, "joint.gltf",
			[](const std::filesystem::path& file) { writeDamaged(file, [](Files& f) { put<uint8_t>(f, 1, 4, 7); }); },
			"cannot be loaded as glTF: vertex 1 names joint 7, beyond the skin's 2 joints." },
		{ { "NodeCycle" }, "cycle.gltf",
			[](const std::filesystem::path& file) {
				// Hips leads to Spacer, Spacer to Arm, and Arm now back to Hips, node 0.
				writeDamaged(file, [](Files& f) { replace(f.Json, "{\"name\": \"Arm\", ", "{\"name\": \"Arm\", \"children\": [0], "); });
			},
			"cannot be loaded as glTF: its node graph has a cycle." },
		{ { "NaNWeight" }, "nan.gltf",
			[](const std::filesystem::path& file) { writeDamaged(file, [](Files& f) { put<float>(f, 2, 8, std::nanf("")); }); },
			"cannot be loaded as glTF: vertex 2 has a weight that is negative or not a number." },
		{ { "NegativeWeight" }, "negative.gltf",
			[](const std::filesystem::path& file) { writeDamaged(file, [](Files& f) { put<float>(f, 2, 9, -0.5f); }); },
			"cannot be loaded as glTF: vertex 2 has a weight that is negative or not a number." },
		{ { "MissingBin" }, "nobin.gltf",
			[](const std::filesystem::path& file) {
				// Nothing is changed, so the absent buffer is the only damage. The name removed
				// follows from the case's file name, nobin.gltf.
				writeDamaged(file, [](Files&) {});
				std::filesystem::remove(file.parent_path() / "nobin.bin");
			},
			"cannot be loaded as glTF: " },
		{ { "HundredMegabytesOfJunk" }, "junk.glb",
			[](const std::filesystem::path& file) {
				// Not a glTF header; then text that opens arrays without end.
				std::ofstream out(file, std::ios::binary);
				// One mebibyte, written a hundred times, so the whole file is never held in
				// memory.
				const std::string block(1 << 20, '[');
				out << "junk";
				for (int i = 0; i < 100; ++i)
					out << block;
			},
			"cannot be loaded as glTF: its JSON nests deeper than 64 levels." },
		{ { "GlbBufferOfNoBytes" }, "empty-buffer.glb",
			[](const std::filesystem::path& file) {
				writeDamagedGlb(file, [](std::string& glb) {
					// The same number of characters, so that the chunk's length holds.
					const size_t at = glb.find("\"byteLength\": ", glb.find("\"buffers\"")) + 14;
					// The digits up to the brace give way to as many characters: a length of three
					// digits becomes two spaces and a 0.
					const size_t end = glb.find('}', at);
					glb.replace(at, end - at, std::string(end - at - 1, ' ') + "0");
				});
			},
			"cannot be loaded as glTF: buffer 0 holds no bytes (its byteLength is 0)." },
		{ { "GlbChunkPastTheFile" }, "chunk-past.glb",
			[](const std::filesystem::path& file) {
				writeDamagedGlb(file, [](std::string& glb) {
					// The binary chunk's length counts its own header too.
					uint32_t jsonLength = 0, chunkLength = 0;
					// The first chunk's length follows the 12 byte file header, and its data start
					// at byte 20, so the second chunk's length is at 20 + jsonLength.
					memcpy(&jsonLength, &glb[12], 4);
					memcpy(&chunkLength, &glb[20 + jsonLength], 4);
					// The chunk now claims 8 bytes more than the file has after its header.
					chunkLength += 8;
					memcpy(&glb[20 + jsonLength], &chunkLength, 4);
				});
			},
			"cannot be loaded as glTF: its binary chunk runs past the end of the file." },
		{ { "KeyTimeOfAgesAway" }, "ages.gltf",
			[](const std::filesystem::path& file) { writeDamaged(file, [](Files& f) { put<float>(f, 7, 1, 1e22f); }); },
			"cannot be loaded as glTF: its animations together last longer than 16777216 frames of 25 a second." },
		{ { "ImageViewPastItsBuffer" }, "image-view.gltf",
			[](const std::filesystem::path& file) {
				writeDamaged(file, [](Files& f) {
					// The model's own views are 0 to 12, so the one added next becomes view 13. It
					// starts inside the buffer, and only its length takes it past the end.
					replace(f.Json, "\"scene\": 0,", "\"scene\": 0, \"images\": [{\"bufferView\": 13, \"mimeType\": \"image/png\"}],");
					replace(f.Json, "\n  ],\n  \"buffers\"", ",\n    {\"buffer\": 0, \"byteOffset\": 400, \"byteLength\": 100000000}\n  ],\n  \"buffers\"");
				});
			},
			"cannot be loaded as glTF: image 0 lies in buffer view 13, which reaches past the end of its buffer." },
		{ { "BufferUriUpAndBackIn" }, "up.gltf",
			[](const std::filesystem::path& file) {
				// The URI leaves the folder and comes back to the file that was really written, so
				// a refusal has to come from the path and not from a missing file.
				writeWithBufferUri(file, [](const std::filesystem::path& folder) {
					return "../" + folder.filename().string() + "/";
				});
			},
			"cannot be loaded as glTF: buffer 0's URI \"../" },
		{ { "BufferUriUpPercentEncoded" }, "encoded.gltf",
			[](const std::filesystem::path& file) {
				// %2E is a dot and %2F a slash, so once decoded this is the same path as in the
				// case before.
				writeWithBufferUri(file, [](const std::filesystem::path& folder) {
					return "%2E%2E%2F" + folder.filename().string() + "/";
				});
			},
			"cannot be loaded as glTF: buffer 0's URI \"%2E%2E%2F" },
		{ { "BufferUriAbsolute" }, "absolute.gltf",
			[](const std::filesystem::path& file) {
				// Absolute only if file was given by an absolute path, and the message expects it
				// to begin with a slash.
				writeWithBufferUri(file, [](const std::filesystem::path& folder) { return folder.string() + "/"; });
			},
			"cannot be loaded as glTF: buffer 0's URI \"/" },
		{ { "ImageUriUp" }, "image-up.gltf",
			[](const std::filesystem::path& file) {
				writeDamaged(file, [](Files& f) {
					// The first .. only undoes sub; the second one leads out of the folder.
					replace(f.Json, "\"scene\": 0,", "\"scene\": 0, \"images\": [{\"uri\": \"sub/../../secret.png\"}],");
				});
			},
			"cannot be loaded as glTF: image 0's URI \"sub/../../secret.png\" leads outside the model's folder." },
		{ { "RequiresBasisTextures" }, "basisu.gltf",
			[](const std::filesystem::path& file) { writeRequiring(file, "KHR_texture_basisu"); },
			"cannot be loaded as glTF: it requires the extension KHR_texture_basisu, which the loader does not read." },
		{ { "RequiresWebpTextures" }, "webp.gltf",
			[](const std::filesystem::path& file) { writeRequiring(file, "EXT_texture_webp"); },
			"cannot be loaded as glTF: it requires the extension EXT_texture_webp, which the loader does not read." },
		{ { "RequiresLights" }, "lights.gltf",
			[](const std::filesystem::path& file) { writeRequiring(file, "KHR_lights_punctual"); },
			"cannot be loaded as glTF: it requires the extension KHR_lights_punctual, which the loader does not read." },
	};
	return cases;
}

} // namespace hand
