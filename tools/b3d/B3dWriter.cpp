#include "B3dWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace b3d
{
namespace
{

// Chunks are a four-letter tag and the length of what follows, and nest;
// numbers are little-endian 32-bit integers and floats, strings end in 0.
class Chunks
{
public:
	void begin(const char* tag)
	{
		Bytes.append(tag, 4);
		Open.push_back(Bytes.size());
		putInt(0); // the length, once the chunk ends
	}

	void end()
	{
		const size_t at = Open.back();
		Open.pop_back();
		const uint32_t length = uint32_t(Bytes.size() - at - 4);
		for (int i = 0; i < 4; ++i)
			Bytes[at + i] = char(length >> (8 * i));
	}

	void putInt(int32_t value)
	{
		for (int i = 0; i < 4; ++i)
			Bytes.push_back(char(uint32_t(value) >> (8 * i)));
	}

	void putFloat(float value)
	{
		int32_t bits;
		std::memcpy(&bits, &value, 4);
		putInt(bits);
	}

	void putFloats(std::initializer_list<float> values)
	{
		for (float value : values)
			putFloat(value);
	}

	void putString(const std::string& text) { Bytes.append(text.c_str(), text.size() + 1); }

	std::string Bytes;

private:
	std::vector<size_t> Open;
};

// The engine turns the file's rotation (w, x, y, z) into its quaternion
// (x, y, z, w) and builds the transposed matrix of that: the conjugate of
// the writer's rotation is stored, as in a .x file's keys.
void putRotation(Chunks& out, const xfile::Quaternion& q)
{
	out.putFloats({ q.W, -q.X, -q.Y, -q.Z });
}

// A frame's transform as translation, rotation and scale. The matrix is
// stored row by row and moves row vectors, so its rows are the images of
// the frame's axes: their lengths are the scale, and the rotation matrix
// R (moving column vectors) has R[i][j] = row j's element i.
struct Place
{
	xfile::Vector3 Translation, Scale;
	xfile::Quaternion Rotation;
};

Place decompose(const xfile::Matrix& m)
{
	Place place;
	place.Translation = { m[12], m[13], m[14] };
	float s[3];
	for (int j = 0; j < 3; ++j)
		s[j] = std::sqrt(m[j * 4] * m[j * 4] + m[j * 4 + 1] * m[j * 4 + 1] + m[j * 4 + 2] * m[j * 4 + 2]);
	place.Scale = { s[0], s[1], s[2] };
	auto r = [&](int i, int j) { return m[j * 4 + i] / s[j]; };
	const float trace = r(0, 0) + r(1, 1) + r(2, 2);
	xfile::Quaternion& q = place.Rotation;
	// The largest of w, x, y and z first, for precision.
	if (trace > 0)
	{
		const float k = 2 * std::sqrt(trace + 1);
		q = { k / 4, (r(2, 1) - r(1, 2)) / k, (r(0, 2) - r(2, 0)) / k, (r(1, 0) - r(0, 1)) / k };
	}
	else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2))
	{
		const float k = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
		q = { (r(2, 1) - r(1, 2)) / k, k / 4, (r(0, 1) + r(1, 0)) / k, (r(0, 2) + r(2, 0)) / k };
	}
	else if (r(1, 1) > r(2, 2))
	{
		const float k = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
		q = { (r(0, 2) - r(2, 0)) / k, (r(0, 1) + r(1, 0)) / k, k / 4, (r(1, 2) + r(2, 1)) / k };
	}
	else
	{
		const float k = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
		q = { (r(1, 0) - r(0, 1)) / k, (r(0, 2) + r(2, 0)) / k, (r(1, 2) + r(2, 1)) / k, k / 4 };
	}
	return place;
}

// The engine's loader gives a vertex to the last triangle list that uses it,
// weights and all, so each mesh's triangles of one material get vertices of
// their own: Vertices lists the mesh's vertex behind each of the group's.
struct Group
{
	size_t Mesh;
	int Brush; // -1: the engine's default material
	std::vector<unsigned> Vertices;
	std::vector<std::array<unsigned, 3>> Triangles; // in the MESH's numbering
};

class Writer
{
public:
	explicit Writer(const xfile::Model& model)
		: Model(model), Colours(std::any_of(model.Meshes.begin(), model.Meshes.end(),
			[](const xfile::Mesh& mesh) { return !mesh.Colours.empty(); }))
	{
		for (const xfile::Mesh& mesh : model.Meshes)
			if (mesh.Frame != -1)
				throw std::invalid_argument("a .b3d file cannot hold a mesh placed in a frame");
		makeBrushesAndGroups();
	}

	std::string write()
	{
		Out.begin("BB3D");
		Out.putInt(1);
		writeTextures();
		writeBrushes();
		Out.begin("NODE");
		Out.putString("Model");
		Out.putFloats({ 0, 0, 0, 1, 1, 1, 1, 0, 0, 0 });
		if (!Groups.empty())
			writeMesh();
		writeAnimationSpeed();
		for (size_t f = 0; f < Model.Frames.size(); ++f)
			if (Model.Frames[f].Parent == -1)
				writeFrame(f);
		Out.end();
		Out.end();
		return Out.Bytes;
	}

private:
	void makeBrushesAndGroups()
	{
		unsigned first = 0; // the MESH's number of the next group's first vertex
		for (size_t m = 0; m < Model.Meshes.size(); ++m)
		{
			const xfile::Mesh& mesh = Model.Meshes[m];
			const int firstBrush = int(Brushes.size());
			for (const xfile::Material& material : mesh.Materials)
				Brushes.push_back(&material);
			const size_t materials = std::max<size_t>(1, mesh.Materials.size());
			for (size_t material = 0; material < materials; ++material)
			{
				Group group{ m, mesh.Materials.empty() ? -1 : firstBrush + int(material), {}, {} };
				std::map<unsigned, unsigned> numbered;
				for (size_t t = 0; t < mesh.Triangles.size(); ++t)
				{
					if ((mesh.FaceMaterials.empty() ? 0 : mesh.FaceMaterials[t]) != material)
						continue;
					std::array<unsigned, 3> triangle;
					for (int c = 0; c < 3; ++c)
					{
						const unsigned vertex = mesh.Triangles[t][c];
						auto found = numbered.find(vertex);
						if (found == numbered.end())
						{
							found = numbered.emplace(vertex, first + unsigned(group.Vertices.size())).first;
							group.Vertices.push_back(vertex);
							Copies[{ m, vertex }].push_back(found->second);
						}
						triangle[c] = found->second;
					}
					group.Triangles.push_back(triangle);
				}
				first += unsigned(group.Vertices.size());
				if (!group.Triangles.empty())
					Groups.push_back(std::move(group));
			}
		}
	}

	int textureIndex(const std::string& file) const
	{
		const auto found = std::find(Textures.begin(), Textures.end(), file);
		return found == Textures.end() ? -1 : int(found - Textures.begin());
	}

	void writeTextures()
	{
		for (const xfile::Material* brush : Brushes)
			if (!brush->TextureFile.empty() && textureIndex(brush->TextureFile) < 0)
				Textures.push_back(brush->TextureFile);
		if (Textures.empty())
			return;
		Out.begin("TEXS");
		for (const std::string& file : Textures)
		{
			Out.putString(file);
			Out.putInt(1 | 8); // colour, mipmapped (as the engine loads a .x model's)
			Out.putInt(2); // multiplied with the brush's colour
			Out.putFloats({ 0, 0, 1, 1, 0 }); // no offset, scale 1, no turn
		}
		Out.end();
	}

	void writeBrushes()
	{
		if (Brushes.empty())
			return;
		Out.begin("BRUS");
		Out.putInt(1); // one texture each
		for (const xfile::Material* brush : Brushes)
		{
			Out.putString(brush->Name);
			Out.putFloats({ brush->Diffuse.R, brush->Diffuse.G, brush->Diffuse.B, brush->Diffuse.A, brush->SpecularPower });
			Out.putInt(1);                   // alpha blending
			Out.putInt(Colours ? 2 : 0); // lit through the vertices' colours
			Out.putInt(textureIndex(brush->TextureFile));
		}
		Out.end();
	}

	void writeMesh()
	{
		// One vertex layout for all: normals only when every mesh has them
		// (the engine computes them when the file has none), colours and
		// texture coordinates when any has them.
		const bool normals = std::all_of(Model.Meshes.begin(), Model.Meshes.end(),
			[](const xfile::Mesh& mesh) { return !mesh.Normals.empty(); });
		const bool coords = std::any_of(Model.Meshes.begin(), Model.Meshes.end(),
			[](const xfile::Mesh& mesh) { return !mesh.TextureCoords.empty(); });
		Out.begin("MESH");
		Out.putInt(-1);
		Out.begin("VRTS");
		Out.putInt((normals ? 1 : 0) | (Colours ? 2 : 0));
		Out.putInt(coords ? 1 : 0);
		Out.putInt(2);
		for (const Group& group : Groups)
		{
			const xfile::Mesh& mesh = Model.Meshes[group.Mesh];
			for (unsigned v : group.Vertices)
			{
				const xfile::Vector3& p = mesh.Positions[v];
				Out.putFloats({ p.X, p.Y, p.Z });
				if (normals)
					Out.putFloats({ mesh.Normals[v].X, mesh.Normals[v].Y, mesh.Normals[v].Z });
				if (Colours)
				{
					const xfile::Rgba c = mesh.Colours.empty() ? xfile::Rgba{ 1, 1, 1, 1 } : mesh.Colours[v];
					Out.putFloats({ c.R, c.G, c.B, c.A });
				}
				if (coords)
				{
					const xfile::Vector2 t = mesh.TextureCoords.empty() ? xfile::Vector2{ 0, 0 } : mesh.TextureCoords[v];
					Out.putFloats({ t.X, t.Y });
				}
			}
		}
		Out.end();
		for (const Group& group : Groups)
		{
			Out.begin("TRIS");
			Out.putInt(group.Brush);
			for (const auto& triangle : group.Triangles)
				for (unsigned corner : triangle)
					Out.putInt(int32_t(corner));
			Out.end();
		}
		Out.end();
	}

	void writeAnimationSpeed()
	{
		if (Model.Animation.Animations.empty())
			return;
		unsigned last = 0;
		for (const xfile::Animation& a : Model.Animation.Animations)
		{
			for (const auto& k : a.Rotations)
				last = std::max(last, k.Tick);
			for (const auto* keys : { &a.Scales, &a.Translations })
				for (const auto& k : *keys)
					last = std::max(last, k.Tick);
		}
		Out.begin("ANIM");
		Out.putInt(0);
		Out.putInt(int32_t(last + 1));
		Out.putFloat(float(Model.Animation.TicksPerSecond));
		Out.end();
	}

	void writeFrame(size_t f)
	{
		const xfile::Frame& frame = Model.Frames[f];
		const Place place = decompose(frame.Transform);
		Out.begin("NODE");
		Out.putString(frame.Name);
		Out.putFloats({ place.Translation.X, place.Translation.Y, place.Translation.Z });
		Out.putFloats({ place.Scale.X, place.Scale.Y, place.Scale.Z });
		putRotation(Out, place.Rotation);
		writeBones(frame.Name);
		for (const xfile::Animation& a : Model.Animation.Animations)
			if (a.Frame == frame.Name)
				writeKeys(a);
		for (size_t child = 0; child < Model.Frames.size(); ++child)
			if (Model.Frames[child].Parent == int(f))
				writeFrame(child);
		Out.end();
	}

	void writeBones(const std::string& joint)
	{
		bool begun = false;
		for (size_t m = 0; m < Model.Meshes.size(); ++m)
			for (const xfile::SkinWeights& skin : Model.Meshes[m].Skin)
				if (skin.Joint == joint)
					for (const xfile::Weight& weight : skin.Weights)
						for (unsigned vertex : Copies[{ m, weight.Vertex }])
						{
							if (!begun)
								Out.begin("BONE");
							begun = true;
							Out.putInt(int32_t(vertex));
							Out.putFloat(weight.Strength);
						}
		if (begun)
			Out.end();
	}

	// Keys are numbered from 1 in the file, from 0 in the engine and in a
	// .x file: tick t is frame t + 1. Each kind in a chunk of its own.
	void writeKeys(const xfile::Animation& a)
	{
		if (!a.Translations.empty())
			writeVectorKeys(1, a.Translations);
		if (!a.Scales.empty())
			writeVectorKeys(2, a.Scales);
		if (a.Rotations.empty())
			return;
		Out.begin("KEYS");
		Out.putInt(4);
		for (const xfile::RotationKey& key : a.Rotations)
		{
			Out.putInt(int32_t(key.Tick + 1));
			putRotation(Out, key.Rotation);
		}
		Out.end();
	}

	void writeVectorKeys(int32_t kind, const std::vector<xfile::VectorKey>& keys)
	{
		Out.begin("KEYS");
		Out.putInt(kind);
		for (const xfile::VectorKey& key : keys)
		{
			Out.putInt(int32_t(key.Tick + 1));
			Out.putFloats({ key.Value.X, key.Value.Y, key.Value.Z });
		}
		Out.end();
	}

	const xfile::Model& Model;
	const bool Colours; // any mesh has vertex colours: every vertex gets one
	Chunks Out;
	std::vector<const xfile::Material*> Brushes; // every mesh's materials in turn
	std::vector<std::string> Textures;
	std::vector<Group> Groups;
	std::map<std::pair<size_t, unsigned>, std::vector<unsigned>> Copies; // a mesh's vertex: its numbers in the MESH
};

} // namespace

std::string toB3d(const xfile::Model& model)
{
	return Writer(model).write();
}

} // namespace b3d
