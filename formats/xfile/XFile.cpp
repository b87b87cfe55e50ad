/*
 * Writes a Model as .x text by appending to one string. toText walks the frames from each root
 * down, putting a frame's meshes and child frames inside its braces, then adds the meshes without
 * a frame and last the animation. Floats all pass through put, which uses the number writer that
 * toText sets for the length of its call. The block writers call one another in the order the
 * blocks must appear, so moving a call changes the file's layout.
 */
#include "XFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xfile
{

// A quaternion holds half the angle, hence 360 and not 180: 90 degrees about Z gives a half of
// Pi/4 and { 0.707, 0, 0, 0.707 }. The axis must have unit length for the result to be a unit
// quaternion.
Quaternion turn(Vector3 axis, float degrees)
{
	const float half = degrees * Pi / 360.f;
	const float s = std::sin(half);
	return { std::cos(half), axis.X * s, axis.Y * s, axis.Z * s };
}

// The offset sits in elements 12 to 14, the fourth row, as for row vectors multiplied from the
// left.
Matrix translation(Vector3 offset)
{
	return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.X, offset.Y, offset.Z, 1};
}

namespace
{

// How toText writes real numbers while it runs; empty: six decimals.
thread_local const NumberWriter* Number = nullptr;

// Fixed-point numbers that do not depend on the locale.
void put(std::string& out, float value)
{
	if (Number && *Number)
	{
		out += (*Number)(value);
		return;
	}
	// The longest finite float needs 47 characters here: a sign, 39 digits, the point and six
	// decimals.
	char buffer[64];
	const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
	const std::string text(buffer, end);
	// A tiny negative such as -0.0000001 rounds to minus zero; dropping the sign gives zero a
	// single spelling.
	out += text == "-0.000000" ? "0.000000" : text;
}

// The separator goes between values only, so the caller adds whatever closes the list.
void putList(std::string& out, const std::vector<float>& values, const char* separator)
{
	const char* before = "";
	for (float value : values)
	{
		out += before;
		put(out, value);
		before = separator;
	}
}

void putMatrix(std::string& out, const Matrix& m)
{
	for (size_t i = 0; i < m.size(); ++i)
	{
		if (i)
			out += ",";
		put(out, m[i]);
	}
	out += ";;\n";
}

// A template's opening line: its type, its name when it has one.
void open(std::string& out, const char* type, const std::string& name)
{
	out += type;
	out += name.empty() ? " {\n" : " " + name + " {\n";
}

// Writes count items, each produced by item(i), separated by ",\n" and closed by ";\n".
template <typename Item>
void writeArray(std::string& out, size_t count, Item item)
{
	// An empty array is just "0;" and a line break, because the closing semicolon comes with the
	// last item.
	out += std::to_string(count) + ";\n";
	for (size_t i = 0; i < count; ++i)
	{
		item(i);
		out += i + 1 < count ? ",\n" : ";\n";
	}
}

void writeMesh(std::string& out, const Mesh& mesh);

// Children are found by scanning all frames for this index as Parent, so they may stand anywhere
// in the list. A frame is reached only if its chain of parents ends at a negative index.
void writeFrame(std::string& out, const Model& model, int frame, const std::string& indent)
{
	out += indent + "Frame " + model.Frames[frame].Name + " {\n";
	out += indent + " FrameTransformMatrix {\n" + indent + "  ";
	putMatrix(out, model.Frames[frame].Transform);
	out += indent + " }\n";
	for (const Mesh& mesh : model.Meshes)
		if (mesh.Frame == frame)
			writeMesh(out, mesh);
	for (size_t child = 0; child < model.Frames.size(); ++child)
		if (model.Frames[child].Parent == frame)
			writeFrame(out, model, static_cast<int>(child), indent + " ");
	out += indent + "}\n";
}

void writeVector(std::string& out, Vector3 v)
{
	putList(out, {v.X, v.Y, v.Z}, ";");
	out += ";";
}

void writeTriangles(std::string& out, const Mesh& mesh)
{
	writeArray(out, mesh.Triangles.size(), [&](size_t i) {
		const auto& t = mesh.Triangles[i];
		out += "3;" + std::to_string(t[0]) + "," + std::to_string(t[1]) + "," + std::to_string(t[2]) + ";";
	});
}

void writeMaterial(std::string& out, const Material& m)
{
	open(out, "Material", m.Name);
	putList(out, {m.Diffuse.R, m.Diffuse.G, m.Diffuse.B, m.Diffuse.A}, ";");
	out += ";;\n";
	put(out, m.SpecularPower);
	out += ";\n";
	for (const Rgb& c : {m.Specular, m.Emissive})
	{
		putList(out, {c.R, c.G, c.B}, ";");
		out += ";;\n";
	}
	if (!m.TextureFile.empty())
		out += "TextureFilename {\n\"" + m.TextureFile + "\";\n}\n";
	out += "}\n";
}

// The header the format puts before the weights: the most joints moving one
// vertex, the most joints moving one face, and the number of joints.
void writeSkinHeader(std::string& out, const Mesh& mesh)
{
	// Turns the weights round, from vertices listed by joint to joints listed by vertex. Each
	// weight's Vertex must be a valid index into Positions.
	std::vector<std::vector<size_t>> joints(mesh.Positions.size());
	for (size_t j = 0; j < mesh.Skin.size(); ++j)
		for (const Weight& w : mesh.Skin[j].Weights)
			joints[w.Vertex].push_back(j);
	size_t perVertex = 0, perFace = 0;
	for (const auto& list : joints)
		perVertex = std::max(perVertex, list.size());
	for (const auto& t : mesh.Triangles)
	{
		std::vector<size_t> face;
		for (unsigned v : t)
			face.insert(face.end(), joints[v].begin(), joints[v].end());
		std::sort(face.begin(), face.end());
		// The sort brings equal joints together, as std::unique drops only adjacent repeats.
		// Corners moved by joints {0, 1}, {1, 2} and {1} gather 0 1 1 1 2, which counts as 3.
		perFace = std::max(perFace, static_cast<size_t>(std::unique(face.begin(), face.end()) - face.begin()));
	}
	out += "XSkinMeshHeader {\n" + std::to_string(perVertex) + ";\n" + std::to_string(perFace) + ";\n"
		+ std::to_string(mesh.Skin.size()) + ";\n}\n";
}

void writeSkinWeights(std::string& out, const SkinWeights& skin)
{
	const std::vector<Weight>& ws = skin.Weights;
	out += "SkinWeights {\n\"" + skin.Joint + "\";\n" + std::to_string(ws.size()) + ";\n";
	// Vertex indices and strengths go out as two separate lists, matched by position, so both
	// loops must keep the same order.
	for (size_t i = 0; i < ws.size(); ++i)
		out += std::to_string(ws[i].Vertex) + (i + 1 < ws.size() ? ",\n" : ";\n");
	for (size_t i = 0; i < ws.size(); ++i)
	{
		put(out, ws[i].Strength);
		out += i + 1 < ws.size() ? ",\n" : ";\n";
	}
	putMatrix(out, skin.Offset);
	out += "}\n";
}

void writeMesh(std::string& out, const Mesh& mesh)
{
	open(out, "Mesh", mesh.Name);
	writeArray(out, mesh.Positions.size(), [&](size_t i) { writeVector(out, mesh.Positions[i]); });
	writeTriangles(out, mesh);

	if (!mesh.Normals.empty())
	{
		out += "MeshNormals {\n";
		writeArray(out, mesh.Normals.size(), [&](size_t i) { writeVector(out, mesh.Normals[i]); });
		// The normals' faces reuse the position indices, so Normals needs one entry for each
		// position, in the same order.
		writeTriangles(out, mesh);
		out += "}\n";
	}
	if (!mesh.TextureCoords.empty())
	{
		out += "MeshTextureCoords {\n";
		writeArray(out, mesh.TextureCoords.size(), [&](size_t i) {
			putList(out, {mesh.TextureCoords[i].X, mesh.TextureCoords[i].Y}, ";");
			out += ";";
		});
		out += "}\n";
	}
	if (!mesh.Colours.empty())
	{
		out += "MeshVertexColors {\n";
		writeArray(out, mesh.Colours.size(), [&](size_t i) {
			const Rgba& c = mesh.Colours[i];
			// Each colour names its vertex explicitly, unlike normals and texture coordinates,
			// which go by position.
			out += std::to_string(i) + ";";
			putList(out, {c.R, c.G, c.B, c.A}, ";");
			out += ";;";
		});
		out += "}\n";
	}
	if (!mesh.Materials.empty())
	{
		out += "MeshMaterialList {\n" + std::to_string(mesh.Materials.size()) + ";\n";
		writeArray(out, mesh.Triangles.size(), [&](size_t i) {
			// Without FaceMaterials every triangle takes material 0; otherwise there must be one
			// entry for each triangle.
			out += std::to_string(mesh.FaceMaterials.empty() ? 0 : mesh.FaceMaterials[i]);
		});
		for (const Material& m : mesh.Materials)
			writeMaterial(out, m);
		out += "}\n";
	}
	if (!mesh.Skin.empty())
	{
		writeSkinHeader(out, mesh);
		for (const SkinWeights& skin : mesh.Skin)
			writeSkinWeights(out, skin);
	}
	out += "}\n";
}

// Writes the keys of one type: 0 rotation, 1 scale, 2 translation.
template <typename Key, typename Values>
void writeKeys(std::string& out, int type, const std::vector<Key>& keys, Values values)
{
	if (keys.empty())
		return;
	out += "AnimationKey {\n" + std::to_string(type) + ";\n";
	writeArray(out, keys.size(), [&](size_t k) {
		const std::vector<float> list = values(keys[k]);
		// A key is its tick, its number of values, then the values: a unit scale at tick 80 reads
		// 80;3;1.000000,1.000000,1.000000;; with the default number format.
		out += std::to_string(keys[k].Tick) + ";" + std::to_string(list.size()) + ";";
		putList(out, list, ",");
		out += ";;";
	});
	out += "}\n";
}

void writeAnimation(std::string& out, const AnimationSet& set)
{
	// With nothing animated, the tick rate is left out along with the set.
	if (set.Animations.empty())
		return;
	out += "AnimTicksPerSecond {\n" + std::to_string(set.TicksPerSecond) + ";\n}\n";
	open(out, "AnimationSet", set.Name);
	for (const Animation& a : set.Animations)
	{
		// The inner braces refer to a frame by name, so a.Frame must match the name of a frame in
		// the model.
		out += "Animation {\n{" + a.Frame + "}\n";
		// The file keeps the inverse rotation: the conjugate quaternion.
		writeKeys(out, 0, a.Rotations, [](const RotationKey& k) {
			// W goes first. The conjugate equals the inverse only for a unit quaternion, so the
			// rotations must be normalised.
			return std::vector<float>{k.Rotation.W, -k.Rotation.X, -k.Rotation.Y, -k.Rotation.Z};
		});
		auto vector = [](const VectorKey& k) { return std::vector<float>{k.Value.X, k.Value.Y, k.Value.Z}; };
		writeKeys(out, 1, a.Scales, vector);
		writeKeys(out, 2, a.Translations, vector);
		out += "}\n";
	}
	out += "}\n";
}

} // namespace

std::string toText(const Model& model, const NumberWriter& number)
{
	// This holds the address of the caller's writer, good only during this call, so it is cleared
	// before returning. Being thread-local, it lets several threads write models at once, each
	// with its own writer.
	Number = &number;
	std::string out = "xof 0303txt 0032\n\n";
	for (size_t frame = 0; frame < model.Frames.size(); ++frame)
		if (model.Frames[frame].Parent < 0)
			writeFrame(out, model, static_cast<int>(frame), "");
	for (const Mesh& mesh : model.Meshes)
		if (mesh.Frame < 0)
			writeMesh(out, mesh);
	// The animation comes last, after the frames it names.
	writeAnimation(out, model.Animation);
	Number = nullptr;
	return out;
}

} // namespace xfile
