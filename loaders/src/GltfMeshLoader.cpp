#include "GltfMeshLoader.h"

#include "GltfDocument.h"
#include "GltfNodes.h"
#include "GltfPrimitive.h"
#include "GltfSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace irr;

namespace hwskin
{
namespace
{
// The most numbers the loader reads from a model's buffers, over all
// accessors: 64 million, about a million vertices with all their attributes.
const size_t ReadBudget = size_t(1) << 26;

// The engine draws with 16-bit indices, and numbers buffers in 16 bits.
const u32 MaxBufferVertices = 65535;
const u32 MaxBuffers = 65535;

// A glTF sampler's wrap mode as the engine's.
video::E_TEXTURE_CLAMP wrapOf(int mode)
{
	switch (mode)
	{
	case TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE: return video::ETC_CLAMP_TO_EDGE;
	case TINYGLTF_TEXTURE_WRAP_MIRRORED_REPEAT: return video::ETC_MIRROR;
	default: return video::ETC_REPEAT;
	}
}

// The determinant of the matrix's 3x3 part.
f32 determinant(const core::matrix4& m)
{
	return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9])
		+ m[8] * (m[1] * m[6] - m[2] * m[5]);
}

// The engine's material for a glTF alpha mode, its alpha being the base
// colour factor's times COLOR_0's (both in the vertex colours) times the
// texture's: OPAQUE (or none) solid; MASK tested against the engine's fixed
// reference, 0.5; BLEND blended by the texture's alpha channel or, without
// a texture, by the vertex colours' alpha.
video::E_MATERIAL_TYPE alphaMaterialType(const std::string& alphaMode, bool textured)
{
	if (alphaMode == "MASK")
		return video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
	if (alphaMode == "BLEND")
		return textured ? video::EMT_TRANSPARENT_ALPHA_CHANNEL : video::EMT_TRANSPARENT_VERTEX_ALPHA;
	return video::EMT_SOLID;
}

// Builds one model's skinned mesh; each step says what is wrong in Problem
// when it fails.
class MeshBuilder
{
public:
	MeshBuilder(scene::ISceneManager* smgr, const std::string& fileName, const tinygltf::Model& model)
		: Driver(smgr->getVideoDriver()), FileName(fileName), Model(model), Reader(model, ReadBudget),
		  Mesh(smgr->createSkinnedMesh())
	{
	}
	~MeshBuilder()
	{
		if (Mesh)
			Mesh->drop();
	}

	bool build(const std::string& animation);
	// The mesh, which the caller then owns.
	scene::ISkinnedMesh* release()
	{
		scene::ISkinnedMesh* mesh = Mesh;
		Mesh = 0;
		return mesh;
	}

	std::string Problem;
	std::set<std::string> Notes;
	std::string Playing; // which of several animations plays, for a report

private:
	bool addJoints();
	bool readSkins();
	void placeSkins();
	bool addMeshes();
	bool addPrimitive(const PrimitiveData& data, const video::SMaterial& material, int node, int skin);
	bool addAnimation(const std::string& name);
	// A position, rotation and scale key of `joint` at `frame`.
	void addKeys(scene::ISkinnedMesh::SJoint* joint, f32 frame, const NodePose& pose);
	video::SMaterial materialOf(const tinygltf::Primitive& primitive);
	video::ITexture* textureOf(int textureIndex);

	video::IVideoDriver* Driver;
	const std::string FileName;
	const tinygltf::Model& Model;
	AccessorReader Reader;
	scene::ISkinnedMesh* Mesh;
	NodeTree Tree;
	std::vector<scene::ISkinnedMesh::SJoint*> Joints; // per node; null outside the scene
	std::vector<core::matrix4> Inverse;             // per node: the joint's inverse bind matrix
	std::vector<int> InverseFrom;                   // per node: the skin its inverse bind matrix is from
	std::vector<bool> IsJoint;                      // per node: a joint of some skin
	std::vector<bool> UsedSkin;                     // per skin: a mesh of the scene uses it
	std::vector<core::matrix4> SkinPlace;           // per skin: where its mesh lies in the model at rest
};

bool MeshBuilder::build(const std::string& animation)
{
	if (!readNodeTree(Model, Tree, Problem) || !readSkins())
		return false;
	placeSkins();
	if (!addJoints() || !addMeshes() || !addAnimation(animation))
		return false;
	Mesh->setAnimationSpeed(GltfFramesPerSecond);
	Mesh->finalize();
	// Set after finalize(), which takes an identity matrix for one not given
	// and replaces it with the inverse of the joint's bind pose.
	for (size_t n = 0; n < Joints.size(); ++n)
		if (Joints[n])
			Joints[n]->GlobalInversedMatrix = Inverse[n];
	return true;
}

// A node becomes a joint of the mesh when a skin names it, when it holds a
// mesh without a skin, or when such a node lies below it; a skinned mesh's
// own node plays no part.
bool MeshBuilder::addJoints()
{
	std::vector<bool> needed = IsJoint;
	for (auto node = Tree.Order.rbegin(); node != Tree.Order.rend(); ++node)
	{
		const size_t n = size_t(*node);
		needed[n] = needed[n] || (Model.nodes[n].mesh >= 0 && Model.nodes[n].skin < 0);
		if (needed[n] && Tree.Parent[n] >= 0)
			needed[size_t(Tree.Parent[n])] = true;
	}
	Joints.assign(Model.nodes.size(), 0);
	for (int node : Tree.Order)
	{
		const size_t n = size_t(node);
		if (!needed[n])
			continue;
		const int parent = Tree.Parent[n];
		scene::ISkinnedMesh::SJoint* joint = Mesh->addJoint(parent < 0 ? 0 : Joints[size_t(parent)]);
		joint->Name = Model.nodes[n].name.empty() ? ("node " + std::to_string(n)).c_str()
												  : Model.nodes[n].name.c_str();
		joint->LocalMatrix = Tree.Local[n];
		Joints[n] = joint;
	}
	return true;
}

bool MeshBuilder::readSkins()
{
	IsJoint.assign(Model.nodes.size(), false);
	std::vector<bool> inScene(Model.nodes.size(), false);
	UsedSkin.assign(Model.skins.size(), false);
	InverseFrom.assign(Model.nodes.size(), -1);
	Inverse.resize(Model.nodes.size());
	// A node that is no joint places a rigid mesh: its bind pose is its place
	// in the model.
	for (int node : Tree.Order)
	{
		inScene[size_t(node)] = true;
		Tree.Global[size_t(node)].getInverse(Inverse[size_t(node)]);
		const int skin = Model.nodes[size_t(node)].skin;
		if (Model.nodes[size_t(node)].mesh >= 0 && skin >= 0 && size_t(skin) < UsedSkin.size())
			UsedSkin[size_t(skin)] = true;
	}
	// Only the skins of the scene's meshes: another scene's, or one no mesh
	// uses, may name nodes this scene does not hold.
	for (size_t s = 0; s < Model.skins.size(); ++s)
	{
		if (!UsedSkin[s])
			continue;
		const tinygltf::Skin& skin = Model.skins[s];
		AccessorValues matrices;
		if (skin.inverseBindMatrices >= 0
			&& !Reader.read(skin.inverseBindMatrices, { TINYGLTF_TYPE_MAT4 }, { TINYGLTF_COMPONENT_TYPE_FLOAT },
				matrices, Problem))
			return false;
		if (skin.inverseBindMatrices >= 0 && matrices.Count < skin.joints.size())
		{
			Problem = "skin " + std::to_string(s) + " has fewer inverse bind matrices than joints";
			return false;
		}
		for (size_t j = 0; j < skin.joints.size(); ++j)
		{
			const int node = skin.joints[j];
			if (node < 0 || size_t(node) >= inScene.size() || !inScene[size_t(node)])
			{
				Problem = "skin " + std::to_string(s) + " names a joint that is not a node of the scene";
				return false;
			}
			// Without inverse bind matrices, glTF's are identities.
			const core::matrix4 inverse = matrices.Count ? engineMatrix(&matrices.Values[j * 16]) : core::matrix4();
			// The engine holds one inverse bind matrix per joint: the first
			// skin's is kept.
			if (InverseFrom[size_t(node)] >= 0)
			{
				if (!Inverse[size_t(node)].equals(inverse, 1e-5f))
					Notes.insert("node " + std::to_string(node) + " as a joint of skins "
						+ std::to_string(InverseFrom[size_t(node)]) + " and " + std::to_string(s)
						+ " with different inverse bind matrices (skin " + std::to_string(InverseFrom[size_t(node)])
						+ "'s are used)");
				continue;
			}
			IsJoint[size_t(node)] = true;
			InverseFrom[size_t(node)] = int(s);
			Inverse[size_t(node)] = inverse;
		}
	}
	return true;
}

namespace
{
// Two matrices alike to within a ten-thousandth of their largest number.
bool alike(const core::matrix4& a, const core::matrix4& b)
{
	f32 largest = 1;
	for (int i = 0; i < 16; ++i)
		largest = core::max_(largest, core::abs_(a[i]), core::abs_(b[i]));
	return a.equals(b, 1e-4f * largest);
}
} // namespace

// glTF puts a skinned vertex, at rest, where each of its joints' rest
// transform times inverse bind matrix takes it: the same place for every
// joint of a well-formed skin. Where that is not the mesh's own space (a
// Z-up export, an armature turned and scaled), the skin's vertices are moved
// there (see addPrimitive) and its inverse bind matrices moved back to
// match, so that the unskinned mesh, its box and every mode agree. A skin
// whose joints disagree is drawn unskinned as its file holds it, with a note.
void MeshBuilder::placeSkins()
{
	SkinPlace.assign(Model.skins.size(), core::matrix4());
	for (size_t s = 0; s < Model.skins.size(); ++s)
	{
		const std::vector<int>& joints = Model.skins[s].joints;
		// A joint another skin binds holds that skin's matrix (a note says so).
		if (!UsedSkin[s] || joints.empty()
			|| std::any_of(joints.begin(), joints.end(), [&](int node) { return InverseFrom[size_t(node)] != int(s); }))
			continue;
		const core::matrix4 place = Tree.Global[size_t(joints[0])] * Inverse[size_t(joints[0])];
		core::matrix4 back;
		const bool agree = std::all_of(joints.begin(), joints.end(),
			[&](int node) { return alike(Tree.Global[size_t(node)] * Inverse[size_t(node)], place); });
		if (!agree || !place.getInverse(back))
		{
			Notes.insert("the rest pose of skin " + std::to_string(s) + ", whose joints put its mesh in different "
				"places (unskinned, the mesh is drawn as its file holds it)");
			continue;
		}
		if (alike(place, core::matrix4()))
			continue;
		SkinPlace[s] = place;
		for (int node : joints)
			Inverse[size_t(node)] = Inverse[size_t(node)] * back;
	}
}

video::ITexture* MeshBuilder::textureOf(int textureIndex)
{
	if (textureIndex < 0 || size_t(textureIndex) >= Model.textures.size())
		return 0;
	const int source = Model.textures[size_t(textureIndex)].source;
	if (source < 0 || size_t(source) >= Model.images.size())
		return 0;
	const tinygltf::Image& image = Model.images[size_t(source)];
	if (image.image.empty())
		return 0; // already named in a note
	const io::path name = (FileName + "#image" + std::to_string(source)).c_str();
	if (video::ITexture* known = Driver->findTexture(name))
		return known;
	// The decoder's RGBA bytes, as the engine's ARGB pixels.
	const core::dimension2du size(u32(image.width), u32(image.height));
	std::vector<u32> pixels(size_t(size.Width) * size.Height);
	for (size_t p = 0; p < pixels.size(); ++p)
	{
		const unsigned char* rgba = &image.image[p * 4];
		pixels[p] = video::SColor(rgba[3], rgba[0], rgba[1], rgba[2]).color;
	}
	video::IImage* picture = Driver->createImageFromData(video::ECF_A8R8G8B8, size, pixels.data(), false, false);
	video::ITexture* texture = Driver->addTexture(name, picture);
	picture->drop();
	return texture;
}

video::SMaterial MeshBuilder::materialOf(const tinygltf::Primitive& primitive)
{
	video::SMaterial material;
	if (primitive.material < 0 || size_t(primitive.material) >= Model.materials.size())
		return material;
	const tinygltf::Material& source = Model.materials[size_t(primitive.material)];
	material.DiffuseColor = eightBitColour(baseColourOf(Model, primitive.material));
	material.BackfaceCulling = !source.doubleSided;
	const tinygltf::TextureInfo& base = source.pbrMetallicRoughness.baseColorTexture;
	if (video::ITexture* texture = textureOf(base.index))
	{
		material.setTexture(0, texture);
		const int sampler = Model.textures[size_t(base.index)].sampler;
		if (sampler >= 0 && size_t(sampler) < Model.samplers.size())
		{
			material.TextureLayer[0].TextureWrapU = wrapOf(Model.samplers[size_t(sampler)].wrapS);
			material.TextureLayer[0].TextureWrapV = wrapOf(Model.samplers[size_t(sampler)].wrapT);
		}
	}
	// The engine's alpha test keeps what is above 0.5.
	if (source.alphaMode == "MASK" && source.alphaCutoff != 0.5)
		Notes.insert("an alpha cutoff other than 0.5 (the engine cuts at 0.5)");
	material.MaterialType = alphaMaterialType(source.alphaMode, material.getTexture(0) != 0);
	return material;
}

bool MeshBuilder::addMeshes()
{
	PrimitiveData data;
	for (int node : Tree.Order)
	{
		const tinygltf::Node& source = Model.nodes[size_t(node)];
		if (source.mesh < 0)
			continue;
		if (size_t(source.mesh) >= Model.meshes.size()
			|| (source.skin >= 0 && size_t(source.skin) >= Model.skins.size()))
		{
			Problem = "node " + std::to_string(node) + " names a mesh or skin that does not exist";
			return false;
		}
		const size_t joints = source.skin >= 0 ? Model.skins[size_t(source.skin)].joints.size() : 0;
		for (const tinygltf::Primitive& primitive : Model.meshes[size_t(source.mesh)].primitives)
			if (!readPrimitive(Model, primitive, joints, Reader, data, Problem, Notes)
				|| !addPrimitive(data, materialOf(primitive), node, joints ? source.skin : -1))
				return false;
	}
	return true;
}

// Adds the primitive's triangles in mesh buffers of at most
// MaxBufferVertices vertices, weighted by the skin's joints, or, without a
// skin, all by the joint of the node that holds it.
bool MeshBuilder::addPrimitive(const PrimitiveData& data, const video::SMaterial& material, int node, int skin)
{
	// A skinned mesh lies in the skin's space, where the node's own
	// transform does not apply, placed where the skin puts it at rest (see
	// placeSkins); a rigid one is placed so that its joint's inverse bind
	// matrix takes it back to the node.
	core::matrix4 place, back; // and its inverse
	if (skin < 0)
	{
		back = Inverse[size_t(node)];
		back.getInverse(place);
	}
	else
	{
		place = SkinPlace[size_t(skin)];
		place.getInverse(back);
	}
	const bool moved = skin < 0 || !place.isIdentity();
	// Normals by the inverse transpose, which keeps them at right angles to
	// the surface under a scale that differs between axes.
	const core::matrix4 normalPlace = back.getTransposed();
	// The mirror into the engine's space turns the triangles round (see
	// GltfSpace.h); a mirroring node (a negative determinant), whose
	// triangles glTF takes as clockwise, turns them back.
	const size_t corners[2][3] = { { 0, 1, 2 }, { 0, 2, 1 } };
	const size_t* order = corners[determinant(place) < 0 ? 0 : 1];
	std::vector<s32> slot(data.Vertices.size(), -1); // a vertex's place in the current buffer
	std::vector<u32> placed;                         // the vertices in the current buffer
	scene::SSkinMeshBuffer* buffer = 0;
	for (size_t t = 0; t + 2 < data.Triangles.size(); t += 3)
	{
		u32 fresh = 0;
		for (size_t corner = 0; corner < 3; ++corner)
			fresh += slot[data.Triangles[t + corner]] < 0 ? 1 : 0;
		if (!buffer || buffer->Vertices_Standard.size() + fresh > MaxBufferVertices)
		{
			if (Mesh->getMeshBuffers().size() >= MaxBuffers)
			{
				Problem = "it needs more than " + std::to_string(MaxBuffers) + " mesh buffers";
				return false;
			}
			for (u32 vertex : placed)
				slot[vertex] = -1;
			placed.clear();
			buffer = Mesh->addMeshBuffer();
			buffer->Material = material;
		}
		const u16 bufferId = u16(Mesh->getMeshBuffers().size() - 1);
		// Vertices are placed in the model's order, then the corners named
		// in the engine's.
		for (size_t corner = 0; corner < 3; ++corner)
		{
			const u32 vertex = data.Triangles[t + corner];
			if (slot[vertex] < 0)
			{
				slot[vertex] = s32(buffer->Vertices_Standard.size());
				placed.push_back(vertex);
				video::S3DVertex converted = data.Vertices[vertex];
				converted.Pos = engineVector(&converted.Pos.X);
				converted.Normal = engineVector(&converted.Normal.X);
				if (moved)
				{
					place.transformVect(converted.Pos);
					normalPlace.rotateVect(converted.Normal);
					converted.Normal.normalize();
				}
				if (skin < 0)
				{
					scene::ISkinnedMesh::SWeight* weight = Mesh->addWeight(Joints[size_t(node)]);
					weight->buffer_id = bufferId;
					weight->vertex_id = u32(slot[vertex]);
					weight->strength = 1;
				}
				else
					for (const Influence& influence : data.Skin[vertex])
					{
						if (influence.Weight <= 0)
							continue;
						const int jointNode = Model.skins[size_t(skin)].joints[influence.Joint];
						scene::ISkinnedMesh::SWeight* weight = Mesh->addWeight(Joints[size_t(jointNode)]);
						weight->buffer_id = bufferId;
						weight->vertex_id = u32(slot[vertex]);
						weight->strength = influence.Weight;
					}
				buffer->Vertices_Standard.push_back(converted);
			}
		}
		for (size_t corner = 0; corner < 3; ++corner)
			buffer->Indices.push_back(u16(slot[data.Triangles[t + order[corner]]]));
	}
	return true;
}

bool MeshBuilder::addAnimation(const std::string& name)
{
	if (Model.animations.empty())
	{
		if (!name.empty())
		{
			Problem = "it has no animation \"" + name + "\" (it has none)";
			return false;
		}
		return true;
	}
	std::vector<std::string> names;
	for (size_t a = 0; a < Model.animations.size(); ++a)
		names.push_back(Model.animations[a].name.empty() ? "animation " + std::to_string(a + 1)
														 : Model.animations[a].name);
	std::string list;
	for (const std::string& known : names)
		list += (list.empty() ? "\"" : ", \"") + known + "\"";
	const size_t chosen = name.empty() ? 0 : size_t(std::find(names.begin(), names.end(), name) - names.begin());
	if (chosen == names.size())
	{
		Problem = "it has no animation \"" + name + "\" (it has " + list + ")";
		return false;
	}
	if (names.size() > 1)
		Playing = "The model \"" + FileName + "\" has " + std::to_string(names.size()) + " animations: " + list
			+ "; it plays \"" + names[chosen] + "\" (--animation NAME chooses).";

	// Every node that is a joint of the mesh is animated: a glTF joint, a
	// node above one (whose motion moves the joints below it, as glTF's world
	// transforms do) or a node that holds a mesh without a skin.
	std::vector<bool> animated(Joints.size());
	for (size_t n = 0; n < Joints.size(); ++n)
		animated[n] = Joints[n] != 0;
	std::vector<NodeTrack> tracks;
	if (!sampleAnimation(Model, Model.animations[chosen], animated, Tree.Rest, Reader, tracks, Problem, Notes))
		return false;
	for (const NodeTrack& track : tracks)
		for (size_t k = 0; k < track.Times.size(); ++k)
			addKeys(Joints[size_t(track.Node)], track.Times[k] * GltfFramesPerSecond, track.Poses[k]);
	// The engine loops frames 0 to one before its frame count, which it
	// rounds down from the last key's frame: one more key, a frame past the
	// whole frame at or after the last key and holding its pose, lets the
	// loop reach the last key's time.
	const auto last = std::max_element(tracks.begin(), tracks.end(),
		[](const NodeTrack& a, const NodeTrack& b) { return a.Times.back() < b.Times.back(); });
	if (last != tracks.end())
		addKeys(Joints[size_t(last->Node)], std::ceil(last->Times.back() * GltfFramesPerSecond) + 1,
			last->Poses.back());
	return true;
}

void MeshBuilder::addKeys(scene::ISkinnedMesh::SJoint* joint, f32 frame, const NodePose& pose)
{
	scene::ISkinnedMesh::SPositionKey* position = Mesh->addPositionKey(joint);
	position->frame = frame;
	position->position = engineVector(pose.Translation);
	scene::ISkinnedMesh::SRotationKey* rotation = Mesh->addRotationKey(joint);
	rotation->frame = frame;
	rotation->rotation = engineRotation(pose.Rotation);
	scene::ISkinnedMesh::SScaleKey* scale = Mesh->addScaleKey(joint);
	scale->frame = frame;
	scale->scale.set(pose.Scale[0], pose.Scale[1], pose.Scale[2]);
}
} // namespace

GltfMeshLoader::GltfMeshLoader(scene::ISceneManager* smgr, const std::string& animation, const GltfReport& report)
	: SceneManager(smgr), Animation(animation), Report(report)
{
}

void GltfMeshLoader::report(GltfMessage kind, const std::string& message) const
{
	if (Report)
		Report(kind, message);
}

bool GltfMeshLoader::isALoadableFileExtension(const io::path& filename) const
{
	return core::hasFileExtension(filename, "gltf", "glb");
}

scene::IAnimatedMesh* GltfMeshLoader::createMesh(io::IReadFile* file)
{
	const std::string fileName = file->getFileName().c_str();
	const long size = file->getSize();
	std::vector<unsigned char> bytes(size > 0 && size_t(size) <= MaxGltfFileBytes ? size_t(size) : 0);
	tinygltf::Model model;
	std::vector<std::string> imageNotes;
	std::string problem;
	if (bytes.empty() || file->read(bytes.data(), u32(bytes.size())) != s32(bytes.size()))
		problem = "it is empty, larger than 1 GB or cannot be read";
	else
		readGltfDocument(fileName, bytes, model, problem, imageNotes);
	bytes = std::vector<unsigned char>();

	MeshBuilder builder(SceneManager, fileName, model);
	if (problem.empty() && !builder.build(Animation))
		problem = builder.Problem;
	if (!problem.empty())
	{
		report(GltfMessage::Refused,
			"The character model \"" + fileName + "\" cannot be loaded as glTF: " + problem + ".");
		return 0;
	}
	if (!builder.Playing.empty())
		report(GltfMessage::Animations, builder.Playing);
	builder.Notes.insert(imageNotes.begin(), imageNotes.end());
	if (!builder.Notes.empty())
	{
		std::string list;
		for (const std::string& note : builder.Notes)
			list += (list.empty() ? "" : "; ") + note;
		report(GltfMessage::LeftOut, "The character model \"" + fileName
			+ "\" has what this program cannot show, which is left out: " + list + ".");
	}
	return builder.release();
}
} // namespace hwskin
