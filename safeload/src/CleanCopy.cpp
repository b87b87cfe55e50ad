#include "CleanCopy.h"

#include "XBinary.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

using namespace irr;

namespace hwskin
{
namespace
{
bool finite(std::initializer_list<f32> values)
{
	for (f32 value : values)
		if (!std::isfinite(value))
			return false;
	return true;
}

bool finite(const core::matrix4& m)
{
	for (u32 i = 0; i < 16; ++i)
		if (!std::isfinite(m[i]))
			return false;
	return true;
}

xfile::Matrix matrixOf(const core::matrix4& m)
{
	xfile::Matrix out;
	for (u32 i = 0; i < 16; ++i)
		out[i] = m[i];
	return out;
}

// The engine reads a colour's channels as shares of 255 and rounds them back.
xfile::Rgba rgbaOf(video::SColor c)
{
	return { c.getRed() / 255.f, c.getGreen() / 255.f, c.getBlue() / 255.f, c.getAlpha() / 255.f };
}

xfile::Rgb rgbOf(video::SColor c)
{
	return { c.getRed() / 255.f, c.getGreen() / 255.f, c.getBlue() / 255.f };
}

// A name the .x reader takes as one word, and not as a number, or a made-up
// one; never twice.
std::string frameName(const core::stringc& name, u32 joint, std::set<std::string>& used)
{
	bool plain = !name.empty() && !isdigit(static_cast<unsigned char>(name[0]));
	for (u32 i = 0; i < name.size(); ++i)
		plain = plain && (isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_');
	std::string chosen = plain ? name.c_str() : "Joint" + std::to_string(joint);
	while (!used.insert(chosen).second)
		chosen += "_";
	return chosen;
}

// Key frames are whole numbers in a .x file: a key between two (a glTF
// model's, sampled finer than frames) goes to the nearest one.
bool tickOf(f32 frame, unsigned& tick)
{
	if (!(frame >= 0 && frame < 1e9f))
		return false;
	tick = unsigned(std::lround(frame));
	return true;
}

// Adds a key at `tick`; of keys that fall on the same whole frame, the last
// one stays (a value held until just before a step, then the step's).
template <typename Key>
void addKey(std::vector<Key>& keys, const Key& key)
{
	if (!keys.empty() && keys.back().Tick == key.Tick)
		keys.back() = key;
	else
		keys.push_back(key);
}

// A mesh buffer's triangles and the vertices they use, in the order the
// buffer holds them: the .x reader keeps only the vertices a triangle uses.
struct UsedVertices
{
	std::vector<s32> NewIndex; // by vertex of the buffer; -1 for one no triangle uses
	bool InRange = true;
};

UsedVertices usedVertices(const scene::IMeshBuffer* buffer, xfile::Mesh& mesh)
{
	UsedVertices used;
	const u32 vertices = buffer->getVertexCount();
	used.NewIndex.assign(vertices, -1);
	const u32 count = buffer->getIndexCount() - buffer->getIndexCount() % 3;
	std::vector<u32> indices(count);
	for (u32 i = 0; i < count; ++i)
	{
		indices[i] = buffer->getIndexType() == video::EIT_16BIT ? buffer->getIndices()[i]
			: reinterpret_cast<const u32*>(buffer->getIndices())[i];
		if (indices[i] >= vertices)
		{
			used.InRange = false;
			return used;
		}
		used.NewIndex[indices[i]] = 0;
	}
	s32 next = 0;
	for (s32& index : used.NewIndex)
		if (index == 0)
			index = next++;
	for (u32 i = 0; i < count; i += 3)
		mesh.Triangles.push_back({ unsigned(used.NewIndex[indices[i]]), unsigned(used.NewIndex[indices[i + 1]]),
			unsigned(used.NewIndex[indices[i + 2]]) });
	return used;
}

// The vertices a triangle uses; false when a position is not finite.
bool copyVertices(const scene::IMeshBuffer* buffer, const UsedVertices& used, xfile::Mesh& mesh)
{
	const u32 pitch = video::getVertexPitchFromType(buffer->getVertexType());
	const u8* vertices = static_cast<const u8*>(buffer->getVertices());
	for (u32 i = 0; i < used.NewIndex.size(); ++i)
	{
		if (used.NewIndex[i] < 0)
			continue;
		// Every vertex type of the engine begins with the standard vertex.
		const video::S3DVertex& v = *reinterpret_cast<const video::S3DVertex*>(vertices + i * pitch);
		if (!finite({ v.Pos.X, v.Pos.Y, v.Pos.Z }))
			return false;
		mesh.Positions.push_back({ v.Pos.X, v.Pos.Y, v.Pos.Z });
		// The .x loader leaves a normal or texture coordinates that the file
		// does not give as its memory held them: not a number is none.
		const bool normal = finite({ v.Normal.X, v.Normal.Y, v.Normal.Z });
		const bool coordinates = finite({ v.TCoords.X, v.TCoords.Y });
		mesh.Normals.push_back(normal ? xfile::Vector3{ v.Normal.X, v.Normal.Y, v.Normal.Z } : xfile::Vector3{ 0, 0, 0 });
		mesh.TextureCoords.push_back(coordinates ? xfile::Vector2{ v.TCoords.X, v.TCoords.Y } : xfile::Vector2{ 0, 0 });
		mesh.Colours.push_back(rgbaOf(v.Color));
	}
	return true;
}

bool copyMaterial(const video::SMaterial& m, const TextureFiles& textures, xfile::Mesh& mesh)
{
	if (!finite({ m.Shininess }))
		return false;
	xfile::Material material;
	material.Diffuse = rgbaOf(m.DiffuseColor);
	material.SpecularPower = m.Shininess;
	material.Specular = rgbOf(m.SpecularColor);
	material.Emissive = rgbOf(m.EmissiveColor);
	if (const video::ITexture* texture = m.getTexture(0))
	{
		const auto copy = textures.find(texture->getName().getPath().c_str());
		if (copy != textures.end())
			material.TextureFile = copy->second;
	}
	mesh.Materials.push_back(material);
	return true;
}

// The frames: the joints, each in its parent. False when they do not form a
// tree (a joint with two parents, or out of reach of every root).
bool copyFrames(const core::array<scene::ISkinnedMesh::SJoint*>& joints, xfile::Model& model, std::string& reason)
{
	std::vector<int> parents(joints.size(), -1);
	for (u32 j = 0; j < joints.size(); ++j)
	{
		for (u32 c = 0; c < joints[j]->Children.size(); ++c)
		{
			const s32 child = joints.linear_search(joints[j]->Children[c]);
			if (child < 0 || u32(child) == j || parents[child] >= 0)
			{
				reason = "its joints do not form a tree";
				return false;
			}
			parents[child] = int(j);
		}
	}
	// Every joint must be reached from a root, or the copy would leave it out.
	std::vector<int> reached;
	for (u32 j = 0; j < joints.size(); ++j)
		if (parents[j] < 0)
			reached.push_back(int(j));
	for (size_t r = 0; r < reached.size(); ++r)
		for (u32 j = 0; j < joints.size(); ++j)
			if (parents[j] == reached[r])
				reached.push_back(int(j));
	if (reached.size() != joints.size())
	{
		reason = "its joints do not form a tree";
		return false;
	}
	std::set<std::string> names;
	for (u32 j = 0; j < joints.size(); ++j)
	{
		if (!finite(joints[j]->LocalMatrix) || !finite(joints[j]->GlobalInversedMatrix))
		{
			reason = "a joint's transform holds a number that is not finite";
			return false;
		}
		model.Frames.push_back({ frameName(joints[j]->Name, j, names), parents[j], matrixOf(joints[j]->LocalMatrix) });
	}
	return true;
}

bool copyAnimation(const core::array<scene::ISkinnedMesh::SJoint*>& joints, xfile::Model& model, std::string& reason)
{
	for (u32 j = 0; j < joints.size(); ++j)
	{
		const scene::ISkinnedMesh::SJoint& joint = *joints[j];
		xfile::Animation animation;
		animation.Frame = model.Frames[j].Name;
		unsigned tick = 0;
		bool good = true;
		for (u32 k = 0; k < joint.PositionKeys.size() && good; ++k)
		{
			const core::vector3df& p = joint.PositionKeys[k].position;
			good = tickOf(joint.PositionKeys[k].frame, tick) && finite({ p.X, p.Y, p.Z });
			addKey(animation.Translations, { tick, { p.X, p.Y, p.Z } });
		}
		for (u32 k = 0; k < joint.ScaleKeys.size() && good; ++k)
		{
			const core::vector3df& s = joint.ScaleKeys[k].scale;
			good = tickOf(joint.ScaleKeys[k].frame, tick) && finite({ s.X, s.Y, s.Z });
			addKey(animation.Scales, { tick, { s.X, s.Y, s.Z } });
		}
		for (u32 k = 0; k < joint.RotationKeys.size() && good; ++k)
		{
			// The .x reader negates what the writer writes of the rotation.
			const core::quaternion& r = joint.RotationKeys[k].rotation;
			good = tickOf(joint.RotationKeys[k].frame, tick) && finite({ r.X, r.Y, r.Z, r.W });
			addKey(animation.Rotations, { tick, { -r.W, r.X, r.Y, r.Z } });
		}
		if (!good)
		{
			reason = "an animation key is not a number";
			return false;
		}
		if (!animation.Translations.empty() || !animation.Scales.empty() || !animation.Rotations.empty())
			model.Animation.Animations.push_back(animation);
	}
	model.Animation.Name = "Animation";
	return true;
}

// The weights of every joint, each in the copy of its mesh buffer.
bool copySkin(const core::array<scene::ISkinnedMesh::SJoint*>& joints, const std::vector<UsedVertices>& used,
	const std::vector<int>& meshOfBuffer, xfile::Model& model, std::string& reason)
{
	for (u32 j = 0; j < joints.size(); ++j)
	{
		std::vector<int> skinOfMesh(model.Meshes.size(), -1);
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
			if (weight.buffer_id >= used.size() || weight.vertex_id >= used[weight.buffer_id].NewIndex.size())
			{
				reason = "a skin weight names a vertex that does not exist";
				return false;
			}
			if (!finite({ weight.strength }))
			{
				reason = "a skin weight is not a number";
				return false;
			}
			const int m = meshOfBuffer[weight.buffer_id];
			const s32 vertex = m < 0 ? -1 : used[weight.buffer_id].NewIndex[weight.vertex_id];
			if (vertex < 0)
				continue; // a vertex no triangle uses moves nothing
			std::vector<xfile::SkinWeights>& skin = model.Meshes[m].Skin;
			if (skinOfMesh[m] < 0)
			{
				skinOfMesh[m] = int(skin.size());
				skin.push_back({ model.Frames[j].Name, {}, matrixOf(joints[j]->GlobalInversedMatrix) });
			}
			skin[skinOfMesh[m]].Weights.push_back({ unsigned(vertex), weight.strength });
		}
	}
	return true;
}
} // namespace

bool copyModel(scene::IAnimatedMesh* mesh, const TextureFiles& textures, xfile::Model& model, std::string& reason)
{
	scene::ISkinnedMesh* skinned = mesh->getMeshType() == scene::EAMT_SKINNED
		? static_cast<scene::ISkinnedMesh*>(mesh) : 0;
	const core::array<scene::ISkinnedMesh::SJoint*> joints = skinned ? skinned->getAllJoints()
		: core::array<scene::ISkinnedMesh::SJoint*>();
	if (!copyFrames(joints, model, reason))
		return false;

	// A mesh buffer that no joint moves as a whole is written outside the frames.
	std::vector<int> frameOfBuffer(mesh->getMeshBufferCount(), -1);
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 a = 0; a < joints[j]->AttachedMeshes.size(); ++a)
			if (joints[j]->AttachedMeshes[a] < frameOfBuffer.size())
				frameOfBuffer[joints[j]->AttachedMeshes[a]] = int(j);

	std::vector<UsedVertices> used;
	std::vector<int> meshOfBuffer;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		xfile::Mesh copy;
		copy.Frame = frameOfBuffer[b];
		used.push_back(usedVertices(buffer, copy));
		if (!used.back().InRange)
		{
			reason = "a triangle names a vertex that does not exist";
			return false;
		}
		if (!copyVertices(buffer, used.back(), copy))
		{
			reason = "a vertex position is not a finite number";
			return false;
		}
		if (!copyMaterial(buffer->getMaterial(), textures, copy))
		{
			reason = "a material holds a number that is not finite";
			return false;
		}
		// A buffer of no triangles draws nothing.
		meshOfBuffer.push_back(copy.Triangles.empty() ? -1 : int(model.Meshes.size()));
		if (!copy.Triangles.empty())
			model.Meshes.push_back(copy);
	}
	return copySkin(joints, used, meshOfBuffer, model, reason) && copyAnimation(joints, model, reason);
}

std::string copyBytes(const xfile::Model& model)
{
	// Nine significant digits tell every float apart; the binary form keeps
	// each as it is.
	return xfile::toBinary(xfile::toText(model, [](float value) {
		char text[32];
		return std::string(text, std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, 8).ptr);
	}));
}

std::vector<float> numbersAsLoaded(const xfile::Model& model)
{
	// The writer writes the frames from each root down, children in order,
	// and the meshes in a frame as it reaches it, then the others: `frames`
	// is -1, the meshes outside the frames, then the frames in that order,
	// which is the order of the engine's joints.
	std::vector<int> frames;
	const std::function<void(int)> reach = [&](int frame) {
		frames.push_back(frame);
		for (size_t child = 0; child < model.Frames.size(); ++child)
			if (model.Frames[child].Parent == frame)
				reach(int(child));
	};
	reach(-1);
	std::vector<const xfile::Mesh*> meshes;
	for (size_t f = 1; f <= frames.size(); ++f)
		for (const xfile::Mesh& mesh : model.Meshes)
			if (mesh.Frame == frames[f % frames.size()])
				meshes.push_back(&mesh);
	std::vector<float> numbers;
	for (size_t f = 1; f < frames.size(); ++f)
		for (const xfile::Mesh* mesh : meshes)
			for (const xfile::SkinWeights& skin : mesh->Skin)
				if (skin.Joint == model.Frames[frames[f]].Name)
					for (const xfile::Weight& weight : skin.Weights)
						numbers.push_back(weight.Strength);
	// A key as the engine holds it, before it scales it: the .x reader
	// negates what the writer writes.
	for (size_t f = 1; f < frames.size(); ++f)
		for (const xfile::Animation& animation : model.Animation.Animations)
			if (animation.Frame == model.Frames[frames[f]].Name)
				for (const xfile::RotationKey& key : animation.Rotations)
					numbers.insert(numbers.end(), { key.Rotation.X, key.Rotation.Y, key.Rotation.Z, -key.Rotation.W });
	return numbers;
}

std::string materialTypes(scene::IAnimatedMesh* mesh)
{
	std::string types;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		if (mesh->getMeshBuffer(b)->getIndexCount() >= 3)
			types += char(mesh->getMeshBuffer(b)->getMaterial().MaterialType);
	return types;
}

std::string materialTypesFile(const std::string& copy)
{
	return copy + ".materials";
}

void restoreMaterialTypes(scene::IAnimatedMesh* mesh, const std::string& copy)
{
	std::ifstream file(materialTypesFile(copy), std::ios::binary);
	const std::string types((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (types.size() != mesh->getMeshBufferCount())
		return;
	for (char type : types)
		if (u8(type) > video::EMT_ONETEXTURE_BLEND)
			return;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		mesh->getMeshBuffer(b)->getMaterial().MaterialType = video::E_MATERIAL_TYPE(u8(types[b]));
}

std::string numbersFile(const std::string& copy)
{
	return copy + ".numbers";
}

void restoreNumbers(scene::IAnimatedMesh* mesh, const std::string& copy)
{
	std::ifstream file(numbersFile(copy), std::ios::binary);
	if (!file || mesh->getMeshType() != scene::EAMT_SKINNED)
		return;
	const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = static_cast<scene::ISkinnedMesh*>(mesh)->getAllJoints();
	size_t count = 0;
	for (u32 j = 0; j < joints.size(); ++j)
		count += joints[j]->Weights.size() + 4 * joints[j]->RotationKeys.size();
	if (bytes.size() != count * sizeof(f32))
		return;
	const char* next = bytes.data();
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w, next += sizeof(f32))
			std::memcpy(&joints[j]->Weights[w].strength, next, sizeof(f32));
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 k = 0; k < joints[j]->RotationKeys.size(); ++k, next += 4 * sizeof(f32))
		{
			core::quaternion& r = joints[j]->RotationKeys[k].rotation;
			std::memcpy(&r.X, next, sizeof(f32));
			std::memcpy(&r.Y, next + 4, sizeof(f32));
			std::memcpy(&r.Z, next + 8, sizeof(f32));
			std::memcpy(&r.W, next + 12, sizeof(f32));
		}
}
} // namespace hwskin
