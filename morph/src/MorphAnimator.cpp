#include "MorphAnimator.h"

#include "RestPlaces.h"
#include "SkinnedMeshCopy.h"

#include <hwskin/Morphing.h>

#include <algorithm>
#include <map>

using namespace irr;

namespace hwskin
{
namespace
{
// Shows `mesh` on the node, keeping what setMesh would reset: its materials,
// frames and speed, and the pose a clip player gave its joints (which it
// controls). A shadow the node casts follows the mesh.
void showMesh(scene::IAnimatedMeshSceneNode* node, scene::IAnimatedMesh* mesh)
{
	const s32 start = node->getStartFrame(), end = node->getEndFrame();
	const f32 frame = node->getFrameNr(), speed = node->getAnimationSpeed();
	std::vector<video::SMaterial> materials;
	for (u32 m = 0; m < node->getMaterialCount(); ++m)
		materials.push_back(node->getMaterial(m));
	struct Posed
	{
		core::stringc Name;
		core::vector3df Position, Rotation, Scale;
	};
	std::vector<Posed> posed;
	// A joint's bone is a child of its parent's.
	const auto keepPoses = [&posed](scene::ISceneNode* parent, auto& self) -> void {
		for (scene::ISceneNode* child : parent->getChildren())
			if (auto* bone = dynamic_cast<scene::IBoneSceneNode*>(child))
			{
				if (bone->getAnimationMode() == scene::EBAM_UNANIMATED)
					posed.push_back({ bone->getName(), bone->getPosition(), bone->getRotation(), bone->getScale() });
				self(bone, self);
			}
	};
	keepPoses(node, keepPoses);
	node->setMesh(mesh);
	node->setAnimationSpeed(speed);
	node->setFrameLoop(start, end);
	node->setCurrentFrame(frame);
	for (u32 m = 0; m < node->getMaterialCount() && m < materials.size(); ++m)
		node->getMaterial(m) = materials[m];
	if (!posed.empty())
	{
		node->setJointMode(scene::EJUOR_CONTROL);
		for (const Posed& pose : posed)
			if (scene::IBoneSceneNode* bone = node->getJointNode(pose.Name.c_str()))
			{
				bone->setAnimationMode(scene::EBAM_UNANIMATED);
				bone->setPosition(pose.Position);
				bone->setRotation(pose.Rotation);
				bone->setScale(pose.Scale);
			}
	}
	for (scene::ISceneNode* child : node->getChildren())
		if (child->getType() == scene::ESNT_SHADOW_VOLUME)
			static_cast<scene::IShadowVolumeSceneNode*>(child)->setShadowMesh(mesh);
}

// Whether the weights move no vertex: every one is 0.
bool movesNothing(const std::vector<std::vector<f32>>& weights)
{
	for (const std::vector<f32>& part : weights)
		for (f32 weight : part)
			if (weight != 0.f)
				return false;
	return true;
}
} // namespace

MorphModel::MorphModel(const MorphList& parts, scene::ISkinnedMesh* mesh)
	: Parts(parts), Mesh(mesh), Rest(restOf(mesh))
{
	Mesh->grab();
}

MorphModel::~MorphModel()
{
	Rest->drop();
	Mesh->drop();
}

MorphAnimator::MorphAnimator(const std::shared_ptr<const MorphModel>& model, const MorphWeights& weights,
	bool inProgram)
	: Model(model), Weights(weights), InProgram(inProgram), Own(0)
{
}

void MorphAnimator::makeOwnCopy(scene::ISceneManager* smgr)
{
	Own = copySkinnedMesh(smgr, Model->Mesh, Model->Rest);
	std::map<std::pair<u32, u32>, size_t> movedAt;
	for (const MorphPart& part : Model->Parts)
		for (const std::vector<MorphDelta>& deltas : part.Deltas)
			for (const MorphDelta& delta : deltas)
				if (movedAt.emplace(std::make_pair(delta.Buffer, delta.Vertex), MovedVertices.size()).second)
				{
					MovedVertices.push_back({ delta.Buffer, delta.Vertex, {} });
					if (std::find(MovedBuffers.begin(), MovedBuffers.end(), delta.Buffer) == MovedBuffers.end())
						MovedBuffers.push_back(delta.Buffer);
				}
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Own->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			scene::ISkinnedMesh::SWeight& pull = joints[j]->Weights[w];
			const auto moved = movedAt.find(std::make_pair(u32(pull.buffer_id), pull.vertex_id));
			if (moved != movedAt.end())
				MovedVertices[moved->second].Pulls.push_back(&pull);
		}
}

scene::ISkinnedMesh* MorphAnimator::follow(scene::IAnimatedMeshSceneNode* node, bool ownCopy)
{
	const std::vector<std::vector<f32>>& weights = Weights.at(node->getFrameNr());
	// Until a weight moves a vertex, the node draws the model's mesh as a
	// node without targets does: a copy of its own would cost a crowd the
	// memory of one mesh a character, and its time.
	if (InProgram || (!Own && !ownCopy && movesNothing(weights)))
	{
		if (node->getMesh() != Model->Mesh)
			showMesh(node, Model->Mesh);
		return Model->Mesh;
	}
	if (!Own)
		makeOwnCopy(node->getSceneManager());
	if (node->getMesh() != Own)
		showMesh(node, Own);
	if (weights != Applied)
		apply(weights);
	return Own;
}

void MorphAnimator::morphInProgram(bool inProgram)
{
	InProgram = inProgram;
	if (!InProgram || !Own)
		return;
	Own->drop();
	Own = 0;
	MovedVertices.clear();
	MovedBuffers.clear();
	Applied.clear();
}

MorphAnimator::~MorphAnimator()
{
	if (Own)
		Own->drop();
}

void MorphAnimator::animateNode(scene::ISceneNode* node, u32)
{
	follow(static_cast<scene::IAnimatedMeshSceneNode*>(node), false);
}

void MorphAnimator::apply(const std::vector<std::vector<f32>>& weights)
{
	morphVertices(Model->Parts, weights, Model->Rest, Own);
	for (const Moved& moved : MovedVertices)
	{
		const scene::IMeshBuffer* buffer = Own->getMeshBuffer(moved.Buffer);
		for (scene::ISkinnedMesh::SWeight* pull : moved.Pulls)
			setRestPlace(*pull, buffer->getPosition(moved.Vertex), buffer->getNormal(moved.Vertex));
	}
	for (u32 b : MovedBuffers)
		if (b < Own->getMeshBufferCount())
			Own->getMeshBuffer(b)->setDirty(scene::EBT_VERTEX);
	// The engine skins a mesh again only for another frame: this forgets
	// the one it skinned last.
	Own->animateMesh(-1, 1);
	Applied = weights;
}

// The engine's clone of an animated mesh node takes the original's mesh
// after its animators are cloned: the clone shows the mesh it draws from its
// first animation (or drawnMeshOf) on.
scene::ISceneNodeAnimator* MorphAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
	return new MorphAnimator(Model, Weights, InProgram);
}

MorphWeights* addMorphs(scene::IAnimatedMeshSceneNode* node, const MorphList& parts)
{
	if (MorphWeights* known = morphsOf(node))
		return known;
	scene::IAnimatedMesh* mesh = node ? node->getMesh() : 0;
	if (parts.empty() || !mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
		return 0;
	// A move of a vertex the mesh does not have (a game's own list of
	// targets) is left out: every morph writes where the moves say.
	MorphList within = parts;
	for (MorphPart& part : within)
		for (std::vector<MorphDelta>& deltas : part.Deltas)
			deltas.erase(std::remove_if(deltas.begin(), deltas.end(), [mesh](const MorphDelta& delta) {
				return delta.Buffer >= mesh->getMeshBufferCount()
					|| delta.Vertex >= mesh->getMeshBuffer(delta.Buffer)->getVertexCount();
			}), deltas.end());
	const auto model = std::make_shared<const MorphModel>(within, static_cast<scene::ISkinnedMesh*>(mesh));
	MorphAnimator* animator = new MorphAnimator(model, MorphWeights(model->Parts), false);
	animator->follow(node, false);
	node->addAnimator(animator);
	animator->drop();
	return &animator->weights();
}

namespace
{
MorphAnimator* animatorOf(scene::ISceneNode* node)
{
	if (node)
		for (scene::ISceneNodeAnimator* animator : node->getAnimators())
			if (MorphAnimator* morphs = dynamic_cast<MorphAnimator*>(animator))
				return morphs;
	return 0;
}
} // namespace

MorphWeights* morphsOf(scene::ISceneNode* node)
{
	MorphAnimator* animator = animatorOf(node);
	return animator ? &animator->weights() : 0;
}

scene::IAnimatedMesh* morphedModelOf(scene::ISceneNode* node)
{
	MorphAnimator* animator = animatorOf(node);
	return animator ? animator->model() : 0;
}

void updateMorphs(scene::IAnimatedMeshSceneNode* node)
{
	if (MorphAnimator* animator = animatorOf(node))
		animator->animateNode(node, 0);
}

scene::IAnimatedMesh* drawnMeshOf(scene::IAnimatedMeshSceneNode* node)
{
	MorphAnimator* animator = animatorOf(node);
	return animator ? animator->follow(node, true) : node ? node->getMesh() : 0;
}

scene::ISkinnedMesh* morphInVertexProgram(scene::IAnimatedMeshSceneNode* node, bool inProgram)
{
	MorphAnimator* animator = animatorOf(node);
	if (!animator)
		return 0;
	animator->morphInProgram(inProgram);
	animator->follow(node, false);
	return animator->model();
}
} // namespace hwskin
