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
	// A copy of the model's mesh, morphed by `weights`, for `node`, which
	// shows it from showOn on.
	MorphAnimator(const std::shared_ptr<const MorphModel>& model, irr::scene::ISceneManager* smgr,
		const MorphWeights& weights);
	~MorphAnimator() override;

	MorphWeights& weights() { return Weights; }
	irr::scene::ISkinnedMesh* model() const { return Model->Mesh; }
	// Shows the copy on the node, if it does not already.
	irr::scene::ISkinnedMesh* showOn(irr::scene::IAnimatedMeshSceneNode* node);

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
		irr::scene::ISceneManager* newManager = 0) override;

private:
	void apply(const std::vector<std::vector<irr::f32>>& weights);

	std::shared_ptr<const MorphModel> Model;
	MorphWeights Weights;
	irr::scene::ISkinnedMesh* Own; // held; the node's mesh
	std::vector<std::vector<irr::f32>> Applied;
	// Each vertex some target moves, and the joints' weights that skin it.
	struct Moved
	{
		irr::u32 Buffer, Vertex;
		std::vector<irr::scene::ISkinnedMesh::SWeight*> Pulls;
	};
	std::vector<Moved> MovedVertices;
};
} // namespace hwskin
