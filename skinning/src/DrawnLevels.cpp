/*
 * Draws the nodes that share a mesh each at its own level of detail, by changing the indices the
 * mesh's buffers answer with. An animator on each node registers it, with its chooser, before
 * drawing. The first buffer asked for indices in a drawing pass has every registered node's level
 * chosen and filed under the node's world transformation; the buffers then find their level by the
 * driver's current world transformation. Buffers and animators share one reference-counted
 * NodeLevels, which lives until the last of them is gone.
 */
#include "DrawnLevels.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

using namespace irr;

namespace hwskin
{
NodeLevels::NodeLevels(scene::ISceneManager* scene, std::vector<std::vector<DetailLevel>> levels,
	std::vector<std::vector<u16>> fullDetail)
	: Scene(scene), Levels(std::move(levels)), FullDetail(std::move(fullDetail))
{
	// A level of the mesh is each buffer's level of that number, or its
	// coarsest: its error is the largest of theirs.
	for (const std::vector<DetailLevel>& bufferLevels : Levels)
		for (size_t l = 0; l < bufferLevels.size(); ++l)
		{
			if (Errors.size() <= l)
				Errors.resize(l + 1, 0.f);
			Errors[l] = std::max(Errors[l], bufferLevels[l].Error);
		}
	// Keeps the errors from shrinking where buffers have different numbers of levels. With errors
	// {0.1, 0.2} and {0.3}, the loop above gives {0.3, 0.2}; the second buffer still shows its 0.3
	// at level 2, so the result must be {0.3, 0.3}.
	for (size_t l = 1; l < Errors.size(); ++l)
		Errors[l] = std::max(Errors[l], Errors[l - 1]);
}

bool NodeLevels::level(scene::ISkinnedMesh* mesh)
{
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	if (buffers.size() != Levels.size() || buffers.empty())
		return false;
	// The usual answer once the mesh is levelled, which keeps the animator's call in every frame
	// cheap. Buffers levelled for another NodeLevels are refused.
	if (const LevelledBuffer* levelled = dynamic_cast<const LevelledBuffer*>(buffers[0]))
		return levelled->nodeLevels() == this;
	// Every buffer is checked before one is replaced, so a mesh that does not match is left as it
	// was. The levels index the vertices of the full detail mesh, and fit only a mesh with the
	// same indices.
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		const scene::SSkinMeshBuffer* buffer = buffers[b];
		const std::vector<u16>& full = FullDetail[b];
		if (dynamic_cast<const LevelledBuffer*>(buffer) || buffer->getIndexCount() != full.size()
			|| !std::equal(full.begin(), full.end(), buffer->getIndices()))
			return false;
	}
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		scene::SSkinMeshBuffer* source = buffers[b];
		buffers[b] = new LevelledBuffer(*source, Levels[b], this);
		// The driver finds its copy by the buffer's address, so it is removed before the drop,
		// which may free the buffer. The array's reference passes from the source to the new
		// buffer.
		Scene->getVideoDriver()->removeHardwareBuffer(source);
		source->drop();
	}
	return true;
}

void NodeLevels::animated(const scene::ISceneNode* node, LevelOfDetail* chooser)
{
	Animated[node] = chooser;
}

void NodeLevels::forget(const scene::ISceneNode* node)
{
	Animated.erase(node);
}

// Hashes the raw bytes, so placements that compare equal must also have equal bytes; placementOf
// sees to that by turning -0 into +0.
size_t NodeLevels::PlacementHash::operator()(const Placement& placement) const
{
	return std::hash<std::string_view>()(
		std::string_view(reinterpret_cast<const char*>(placement.data()), sizeof(Placement)));
}

NodeLevels::Placement NodeLevels::placementOf(const core::matrix4& transformation)
{
	Placement placement;
	// A zero's sign may change in the engine's product with an identity.
	for (u32 i = 0; i < 16; ++i)
		placement[i] = transformation[i] + 0.f;
	return placement;
}

u32 NodeLevels::levelDrawn(const core::matrix4& bufferTransformation) const
{
	const scene::E_SCENE_NODE_RENDER_PASS pass = Scene->getSceneNodeRenderPass();
	// In other passes, or with a transformation of the buffer's own, the world matrix need not be
	// that of a registered node, so full detail is the answer.
	if ((pass != scene::ESNRP_SOLID && pass != scene::ESNRP_TRANSPARENT && pass != scene::ESNRP_TRANSPARENT_EFFECT
			&& pass != scene::ESNRP_SHADOW)
		|| !bufferTransformation.isIdentity())
		return 0;
	video::IVideoDriver* driver = Scene->getVideoDriver();
	const scene::ICameraSceneNode* camera = Scene->getActiveCamera();
	// Runs once for each round of animation: clearing Animated makes later calls reuse the levels
	// found here. Each chooser thus advances one step a frame, and its level cannot change between
	// two buffers of a node.
	if (!Animated.empty() && camera)
	{
		ByPlacement.clear();
		const u32 height = driver->getCurrentRenderTargetSize().Height;
		for (const auto& node : Animated)
			ByPlacement[placementOf(node.first->getAbsoluteTransformation())] =
				node.second->update(pixelsPerUnit(node.first, camera, height));
		Animated.clear();
	}
	// A node that is not registered, or has moved since, finds no entry and gets full detail.
	// Nodes at exactly the same placement share one entry, and so one level.
	const auto found = ByPlacement.find(placementOf(driver->getTransform(video::ETS_WORLD)));
	return found == ByPlacement.end() ? 0 : found->second;
}

bool NodeLevels::blendingPass() const
{
	return Scene->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT;
}

namespace
{
// Tells the node's levels that it is drawn this frame, and keeps its
// chooser.
class LevelAnimator : public scene::ISceneNodeAnimator
{
public:
	LevelAnimator(NodeLevels* levels, const LevelOfDetail::Settings& settings)
		: Levels(levels), Settings(settings), Chooser(levels->errors(), settings)
	{
		Levels->grab();
	}

	~LevelAnimator() override
	{
		// The levels may still hold plain pointers to the node and to this animator's chooser, so
		// they are taken out before either goes.
		if (Node)
			Levels->forget(Node);
		Levels->drop();
	}

	// A node that has come to show a copy of the mesh (a morphing node's
	// own, made as it first animates) draws it at the mesh's levels.
	void animateNode(scene::ISceneNode* node, u32) override
	{
		Node = node;
		Levels->animated(node, &Chooser);
		if (node->getType() != scene::ESNT_ANIMATED_MESH)
			return;
		scene::IAnimatedMesh* mesh = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
		if (mesh && mesh->getMeshType() == scene::EAMT_SKINNED)
			Levels->level(static_cast<scene::ISkinnedMesh*>(mesh));
	}

	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override
	{
		// The clone shares the levels but starts a chooser of its own, as its distance from the
		// camera differs.
		return new LevelAnimator(Levels, Settings);
	}

	u32 level() const { return Chooser.level(); }

private:
	NodeLevels* Levels;
	LevelOfDetail::Settings Settings;
	LevelOfDetail Chooser;
	const scene::ISceneNode* Node = nullptr;
};

LevelAnimator* levelAnimatorOf(scene::ISceneNode* node)
{
	for (scene::ISceneNodeAnimator* animator : node->getAnimators())
		if (LevelAnimator* levels = dynamic_cast<LevelAnimator*>(animator))
			return levels;
	return nullptr;
}

// The mesh's node levels, its buffers replaced by levelled ones the first
// time.
NodeLevels* nodeLevelsOf(scene::ISkinnedMesh* mesh, scene::ISceneManager* scene)
{
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	if (buffers.empty())
		return nullptr;
	if (const LevelledBuffer* levelled = dynamic_cast<const LevelledBuffer*>(buffers[0]))
		return levelled->nodeLevels();

	// Copied before the buffers are replaced, as level() compares them with this mesh now and with
	// copies of it later.
	std::vector<std::vector<u16>> fullDetail;
	for (u32 b = 0; b < buffers.size(); ++b)
		fullDetail.emplace_back(buffers[b]->getIndices(), buffers[b]->getIndices() + buffers[b]->getIndexCount());
	NodeLevels* nodes = new NodeLevels(scene, levelsOfDetail(mesh), std::move(fullDetail));
	nodes->level(mesh);
	// The new buffers hold references by now, so the one from `new` can go.
	nodes->drop();
	return static_cast<LevelledBuffer*>(buffers[0])->nodeLevels();
}
} // namespace

bool drawAtLevelsOfDetail(scene::IAnimatedMeshSceneNode* node, const LevelOfDetail::Settings& settings)
{
	scene::IAnimatedMesh* mesh = node->getMesh();
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
		return false;
	NodeLevels* levels = nodeLevelsOf(static_cast<scene::ISkinnedMesh*>(mesh), node->getSceneManager());
	if (!levels)
		return false;
	// A node that already has the animator keeps it, with its first settings.
	if (!levelAnimatorOf(node))
	{
		LevelAnimator* animator = new LevelAnimator(levels, settings);
		node->addAnimator(animator);
		animator->drop();
	}
	return true;
}

u32 levelChosen(scene::IAnimatedMeshSceneNode* node)
{
	const LevelAnimator* animator = levelAnimatorOf(node);
	return animator ? animator->level() : 0;
}

LevelledBuffer::LevelledBuffer(const scene::SSkinMeshBuffer& source, const std::vector<DetailLevel>& levels,
	NodeLevels* nodes)
	: OrderedBuffer(source), Levels(levels), Nodes(nodes)
{
	Nodes->grab();
	// The vertices keep their buffer object; the indices of a level come
	// from memory, as a buffer object of indices holds one level only.
	MappingHint_Index = scene::EHM_NEVER;
}

LevelledBuffer::~LevelledBuffer()
{
	Nodes->drop();
}

// The indices to draw now, or null for the buffer's own. The mesh's level is cut to this buffer's
// coarsest: with two levels here, a chosen 3 becomes 2 and reads Levels[1]. Blended triangles show
// the order they are drawn in, so the transparent pass takes the file's order.
const std::vector<u16>* LevelledBuffer::drawnIndices() const
{
	const bool blends = Nodes->blendingPass();
	const u32 level = Levels.empty() ? 0 : std::min(Nodes->levelDrawn(Transformation), u32(Levels.size()));
	if (level)
		return blends ? &Levels[level - 1].FileOrder : &Levels[level - 1].Indices;
	return blends ? &fileOrder() : nullptr;
}

const u16* LevelledBuffer::getIndices() const
{
	const std::vector<u16>* drawn = drawnIndices();
	return drawn ? drawn->data() : SSkinMeshBuffer::getIndices();
}

u32 LevelledBuffer::getIndexCount() const
{
	// Chosen again apart from getIndices(); the two agree within a draw because the pass, the
	// world transformation and the filed levels stay the same between the calls.
	const std::vector<u16>* drawn = drawnIndices();
	return drawn ? u32(drawn->size()) : SSkinMeshBuffer::getIndexCount();
}
} // namespace hwskin
