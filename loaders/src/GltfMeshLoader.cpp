#include "GltfMeshLoader.h"

#include "ClipTimeline.h"
#include "GltfDocument.h"
#include "GltfNodes.h"
#include "GltfPrimitive.h"
#include "GltfRestPose.h"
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
	MeshBuilder(scene::ISceneManager* smgr, const std::string& fileName, const tinygltf::Model& model,
		const GltfImages& images)
		: Driver(smgr->getVideoDriver()), FileName(fileName), Model(model), Reader(model, ReadBudget),
		  Mesh(smgr->createSkinnedMesh()), ImagesHeard(images)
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
	ClipList Clips; // every animation, on the mesh's timeline
	MorphList Morphs; // the parts that morph

private:
	bool addJoints();
	bool readSkins();
	bool addMeshes();
	bool addPrimitive(PrimitiveData& data, const video::SMaterial& material, int node, int skin, MorphPart* part);
	// The moves of `vertex` of the primitive, placed at `slot` of `buffer`.
	void addMorphDeltas(const PrimitiveData& data, u32 vertex, u32 buffer, u32 slot, MorphPart* part);
	// The morph targets of the mesh on `node`: a part, or none without targets.
	bool addMorphPart(int node);
	bool addAnimations(const std::string& name);
	// A position, rotation and scale key of `joint` at `frame`.
	void addKeys(scene::ISkinnedMesh::SJoint* joint, f32 frame, const NodePose& pose);
	video::SMaterial materialOf(const tinygltf::Primitive& primitive);
	video::ITexture* textureOf(int textureIndex);

	video::IVideoDriver* Driver;
	const std::string FileName;
	const tinygltf::Model& Model;
	AccessorReader Reader;
	scene::ISkinnedMesh* Mesh;
	const GltfImages& ImagesHeard;
	NodeTree Tree;
	std::vector<scene::ISkinnedMesh::SJoint*> Joints; // per node; null outside the scene
	// Per node: the engine's inverse bind matrix, the inverse of its rest
	// pose, as the mesh is held at rest (see GltfRestPose.h).
	std::vector<core::matrix4> Inverse;
	std::vector<bool> IsJoint;  // per node: a joint of some skin
	std::vector<bool> UsedSkin; // per skin: a mesh of the scene uses it
	// Per skin, per joint: its global transform at rest times its inverse
	// bind matrix, which places the skin's vertices at rest.
	std::vector<std::vector<core::matrix4>> JointPlaces;
	std::vector<size_t> Disagreeing; // per skin: vertices its joints put in different places
	std::vector<int> PartOf; // per node: its part in Morphs, or -1
};

bool MeshBuilder::build(const std::string& animation)
{
	if (!readNodeTree(Model, Tree, Problem) || !readSkins() || !addJoints() || !addMeshes()
		|| !addAnimations(animation))
		return false;
	for (size_t s = 0; s < Disagreeing.size(); ++s)
		if (Disagreeing[s])
			Notes.insert("the rest pose of skin " + std::to_string(s) + ", whose joints put its mesh in different "
				"places (" + std::to_string(Disagreeing[s]) + " vertices are drawn and animated from the blend of "
				"their joints' places)");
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
	Inverse.resize(Model.nodes.size());
	JointPlaces.assign(Model.skins.size(), {});
	Disagreeing.assign(Model.skins.size(), 0);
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
			JointPlaces[s].push_back(Tree.Global[size_t(node)] * inverse);
			IsJoint[size_t(node)] = true;
		}
	}
	return true;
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
	if (texture && ImagesHeard)
		ImagesHeard(texture, picture);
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
		if (!addMorphPart(node))
			return false;
		MorphPart* part = PartOf[size_t(node)] >= 0 ? &Morphs[size_t(PartOf[size_t(node)])] : nullptr;
		for (const tinygltf::Primitive& primitive : Model.meshes[size_t(source.mesh)].primitives)
			if (!readPrimitive(Model, primitive, joints, Reader, data, Problem, Notes)
				|| !addPrimitive(data, materialOf(primitive), node, joints ? source.skin : -1, part))
				return false;
	}
	return true;
}

bool MeshBuilder::addMorphPart(int node)
{
	PartOf.resize(Model.nodes.size(), -1);
	const tinygltf::Node& source = Model.nodes[size_t(node)];
	const tinygltf::Mesh& mesh = Model.meshes[size_t(source.mesh)];
	size_t targets = 0;
	for (const tinygltf::Primitive& primitive : mesh.primitives)
		targets = std::max(targets, primitive.targets.size());
	if (targets == 0)
		return true;
	const std::string name = "mesh " + std::to_string(source.mesh);
	for (const tinygltf::Primitive& primitive : mesh.primitives)
		if (primitive.targets.size() != targets)
		{
			Problem = name + " has primitives of different numbers of morph targets";
			return false;
		}
	// The node's weights over the mesh's; without either, all 0.
	const std::vector<double>& weights = source.weights.empty() ? mesh.weights : source.weights;
	if (!weights.empty() && weights.size() != targets)
	{
		Problem = name + " or node " + std::to_string(node) + " has " + std::to_string(weights.size())
			+ " weights for its " + std::to_string(targets) + " morph targets";
		return false;
	}
	MorphPart part;
	part.Name = source.name.empty() ? "node " + std::to_string(node) : source.name;
	part.Weights.assign(targets, 0.f);
	for (size_t t = 0; t < weights.size(); ++t)
	{
		if (!std::isfinite(weights[t]))
		{
			Problem = name + " or node " + std::to_string(node) + " has morph weights that are not numbers";
			return false;
		}
		part.Weights[t] = f32(weights[t]);
	}
	// Blender and others name the targets in the mesh's extras.
	const tinygltf::Value& names = mesh.extras.Get("targetNames");
	for (size_t t = 0; t < targets; ++t)
	{
		const tinygltf::Value& named = names.IsArray() && t < names.ArrayLen() ? names.Get(int(t)) : tinygltf::Value();
		part.Targets.push_back(named.IsString() ? named.Get<std::string>() : "target " + std::to_string(t));
	}
	part.Deltas.resize(targets);
	PartOf[size_t(node)] = int(Morphs.size());
	Morphs.push_back(std::move(part));
	return true;
}

// Adds the primitive's triangles in mesh buffers of at most
// MaxBufferVertices vertices, weighted by the skin's joints, or, without a
// skin, all by the joint of the node that holds it.
bool MeshBuilder::addPrimitive(PrimitiveData& data, const video::SMaterial& material, int node, int skin,
	MorphPart* part)
{
	// A skinned mesh lies in the skin's space, where the node's own
	// transform does not apply: each vertex is placed where its joints put it
	// at rest (see GltfRestPose.h). A rigid one is placed at its node.
	std::vector<video::S3DVertex>& vertices = data.Vertices;
	// The mirror into the engine's space turns the triangles round (see
	// GltfSpace.h); a mirroring place (a negative determinant), whose
	// triangles glTF takes as clockwise, turns them back.
	std::vector<bool> mirrored(vertices.size());
	for (size_t v = 0; v < vertices.size(); ++v)
	{
		video::S3DVertex& vertex = vertices[v];
		vertex.Pos = engineVector(&vertex.Pos.X);
		vertex.Normal = engineVector(&vertex.Normal.X);
		core::matrix4 place = Tree.Global[size_t(node)];
		if (skin >= 0)
		{
			const RestPlace rest = restPlaceOf(data.Skin[v], JointPlaces[size_t(skin)], vertex.Pos);
			place = rest.Matrix;
			Disagreeing[size_t(skin)] += rest.Agreed ? 0 : 1;
		}
		core::matrix4 back;
		place.getInverse(back);
		place.transformVect(vertex.Pos);
		// Normals by the inverse transpose, which keeps them at right angles
		// to the surface under a scale that differs between axes.
		back.getTransposed().rotateVect(vertex.Normal);
		vertex.Normal.normalize();
		mirrored[v] = determinant(place) < 0;
		// A target's moves take the same way into the engine's space.
		for (TargetData& target : data.Targets)
		{
			core::vector3df& move = target.Positions[v];
			move = engineVector(&move.X);
			place.rotateVect(move);
			if (target.Normals.empty())
				continue;
			core::vector3df& turn = target.Normals[v];
			turn = engineVector(&turn.X);
			back.getTransposed().rotateVect(turn);
		}
	}
	const size_t corners[2][3] = { { 0, 2, 1 }, { 0, 1, 2 } };
	std::vector<s32> slot(vertices.size(), -1); // a vertex's place in the current buffer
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
				buffer->Vertices_Standard.push_back(vertices[vertex]);
				addMorphDeltas(data, vertex, bufferId, u32(slot[vertex]), part);
			}
		}
		const size_t* order = corners[mirrored[data.Triangles[t]] ? 1 : 0];
		for (size_t corner = 0; corner < 3; ++corner)
			buffer->Indices.push_back(u16(slot[data.Triangles[t + order[corner]]]));
	}
	return true;
}

void MeshBuilder::addMorphDeltas(const PrimitiveData& data, u32 vertex, u32 buffer, u32 slot, MorphPart* part)
{
	if (!part)
		return;
	for (size_t t = 0; t < data.Targets.size(); ++t)
	{
		MorphDelta delta;
		delta.Buffer = buffer;
		delta.Vertex = slot;
		delta.Position = data.Targets[t].Positions[vertex];
		if (!data.Targets[t].Normals.empty())
			delta.Normal = data.Targets[t].Normals[vertex];
		if (delta.Position != core::vector3df() || delta.Normal != core::vector3df())
			part->Deltas[t].push_back(delta);
	}
}

bool MeshBuilder::addAnimations(const std::string& name)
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
	std::vector<SampledClip> sampled;
	std::vector<size_t> morphTargets(Model.nodes.size(), 0);
	std::vector<std::vector<f32>> restWeights(Model.nodes.size());
	PartOf.resize(Model.nodes.size(), -1);
	for (size_t n = 0; n < PartOf.size(); ++n)
		if (PartOf[n] >= 0)
		{
			restWeights[n] = Morphs[size_t(PartOf[n])].Weights;
			morphTargets[n] = restWeights[n].size();
		}
	size_t poses = 0;
	for (size_t a = 0; a < names.size(); ++a)
	{
		// A second clip of a name is left out: the name chooses the first.
		if (std::find(names.begin(), names.begin() + long(a), names[a]) != names.begin() + long(a))
		{
			Notes.insert("another animation named \"" + names[a] + "\" (that name chooses the first)");
			continue;
		}
		sampled.push_back({ names[a], {} });
		if (!sampleAnimation(Model, Model.animations[a], animated, Tree.Rest, morphTargets, Reader, sampled.back(),
				Problem, Notes))
			return false;
		for (const NodeTrack& track : sampled.back().Tracks)
			poses += track.Poses.size();
		for (const WeightTrack& track : sampled.back().Weights)
			poses += track.Weights.size();
		if (poses > MaxAnimationPoses)
		{
			Problem = "its animations hold more than " + std::to_string(MaxAnimationPoses) + " poses";
			return false;
		}
		if (sampled.back().Tracks.empty() && sampled.back().Weights.empty())
			Notes.insert("the animation \"" + names[a] + "\", which moves no joint");
	}
	std::vector<std::vector<FrameKey>> nodeKeys;
	std::vector<std::vector<WeightKey>> weightKeys;
	if (!layClips(sampled, Tree.Rest, GltfFramesPerSecond, nodeKeys, Clips, restWeights, &weightKeys))
	{
		Problem = "its animations together last longer than " + std::to_string(MaxTimelineFrames) + " frames of "
			+ std::to_string(s32(GltfFramesPerSecond)) + " a second";
		return false;
	}
	bool jointKeys = false;
	for (size_t n = 0; n < nodeKeys.size(); ++n)
		for (const FrameKey& key : nodeKeys[n])
		{
			addKeys(Joints[n], key.Frame, key.Pose);
			jointKeys = true;
		}
	for (size_t n = 0; n < weightKeys.size(); ++n)
		if (PartOf[n] >= 0)
			Morphs[size_t(PartOf[n])].Keys = std::move(weightKeys[n]);
	// The engine's timeline is as long as its joints' keys: where only
	// weights move, a joint holds its pose along it.
	if (!jointKeys && !Clips.empty() && Clips.back().Last > 0)
		for (size_t n = 0; n < Joints.size(); ++n)
			if (Joints[n])
			{
				addKeys(Joints[n], 0, Tree.Rest[n]);
				addKeys(Joints[n], f32(Clips.back().Last + 1), Tree.Rest[n]);
				break;
			}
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

GltfMeshLoader::GltfMeshLoader(scene::ISceneManager* smgr, const std::string& animation, const GltfReport& report,
	const GltfClips& clips, const GltfImages& images, const GltfMorphs& morphs)
	: SceneManager(smgr), Animation(animation), Report(report), ClipsHeard(clips), ImagesHeard(images),
	  MorphsHeard(morphs)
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

	MeshBuilder builder(SceneManager, fileName, model, ImagesHeard);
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
	if (ClipsHeard)
		ClipsHeard(fileName, builder.Clips);
	if (MorphsHeard)
		MorphsHeard(fileName, builder.Morphs);
	return builder.release();
}
} // namespace hwskin
