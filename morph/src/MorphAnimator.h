// The animator that morphs one character: its own copy of the model's mesh,
// whose vertices (and the places the engine skins them from) it sets from
// the character's weights before each frame is drawn.
#pragma once

#include <hwskin/MorphWeights.h>

#include <irrlicht.h>

#include <memory>
#include <vector>

namespace hwskin
{
// What every character of one model shares: the parts, the mesh, and its
// vertices at rest, the base every morph starts from.
struct MorphModel
{
	MorphModel(const MorphList& parts, irr::scene::ISkinnedMesh* mesh);
	~MorphModel();
	MorphModel(const MorphModel&) = delete;
	MorphModel& operator=(const MorphModel&) = delete;

	const MorphList Parts;
	irr::scene::ISkinnedMesh* const Mesh; // held
	irr::scene::SMesh* const Rest;        // held
};

class MorphAnimator : public irr::scene::ISceneNodeAnimator
{
public:
	// Morphs a node of the model by `weights`: on the CPU, a copy of the
	// model's mesh (see follow); in a vertex program, the weights only.
	MorphAnimator(const std::shared_ptr<const MorphModel>& model, const MorphWeights& weights, bool inProgram);
	~MorphAnimator() override;

	MorphWeights& weights() { return Weights; }
	irr::scene::ISkinnedMesh* model() const { return Model->Mesh; }
	// Shows the mesh the node draws on the node, if it does not already, and
	// morphs it as the node's weights are now: on the CPU, the copy, made
	// once a weight moves a vertex (or at once with `ownCopy`) and shown
	// from then on; else the model's.
	irr::scene::ISkinnedMesh* follow(irr::scene::IAnimatedMeshSceneNode* node, bool ownCopy);
	// In the program, the copy is let go.
	void morphInProgram(bool inProgram);

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
		irr::scene::ISceneManager* newManager = 0) override;

private:
	void makeOwnCopy(irr::scene::ISceneManager* smgr);
	void apply(const std::vector<std::vector<irr::f32>>& weights);

	std::shared_ptr<const MorphModel> Model;
	MorphWeights Weights;
	bool InProgram;
	irr::scene::ISkinnedMesh* Own; // held, once made; the node's mesh on the CPU
	std::vector<std::vector<irr::f32>> Applied;
	// Each vertex some target moves, and the joints' weights that skin it.
	struct Moved
	{
		irr::u32 Buffer, Vertex;
		std::vector<irr::scene::ISkinnedMesh::SWeight*> Pulls;
	};
	std::vector<Moved> MovedVertices;
	std::vector<irr::u32> MovedBuffers; // those some target moves
};
} // namespace hwskin
