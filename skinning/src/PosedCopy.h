// A copy of a model's mesh skinned on the CPU, as its vertex program skins
// it, for the engine's users of vertex positions that never see the vertex
// program: a shadow volume, a triangle selector. Posed only when asked.
#pragma once

#include "DualQuaternion.h"

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
class MorphWeights;
class SkinnedModel;

class PosedCopy
{
public:
	// The copy of the model's packed mesh, in its bind pose.
	explicit PosedCopy(const SkinnedModel& model);
	~PosedCopy();
	PosedCopy(const PosedCopy&) = delete;
	PosedCopy& operator=(const PosedCopy&) = delete;

	// The copy posed as `node` is drawn by the vertex program: each vertex
	// morphed by the node's weights (where the program morphs it), then by
	// its (up to four) joints, blended as the model's program blends them.
	// The joints are the node's bones where something poses them (see
	// posedByItsBones), else the model's animation at the node's frame, to
	// which the model's shared mesh is animated, as the engine does before it
	// draws a node.
	const irr::scene::IMesh* poseOf(irr::scene::IAnimatedMeshSceneNode* node);

	// Counts the poses taken: while it stays, so do the copy's vertices.
	irr::u32 poses() const { return Poses; }

	const irr::scene::IMesh* mesh() const { return Copy; }

private:
	void readFrame(irr::f32 frame);
	void readBones(irr::scene::IAnimatedMeshSceneNode* node);
	bool morph(const MorphWeights& weights);
	void skin();

	struct Vertex
	{
		irr::u32 Joints[4]; // joint indices; the first ~0 ends the list
		irr::f32 Weights[4];
	};

	irr::scene::ISkinnedMesh* Mesh; // held
	bool DualQuaternions;
	std::vector<std::vector<Vertex>> Vertices; // by buffer
	// The vertices at rest (morphed, where the node morphs), and the weights
	// they are morphed by; the model's mesh keeps them unmorphed.
	irr::scene::SMesh* Rest;
	std::vector<std::vector<irr::f32>> MorphedBy;
	irr::scene::SMeshBuffer* SpareIn; // the buffer with a spare vertex, or null
	irr::scene::SMesh* Copy;
	std::vector<int> Parents;          // by joint; -1 for a root
	std::vector<irr::u32> ParentsFirst; // every joint after its parent
	std::vector<irr::core::matrix4> Globals, Matrices, Skinned;
	std::vector<DualQuaternion> Motions;
	irr::u32 Poses = 0;
};

// Whether the node's joints are posed by something other than its animation
// (a clip player, a game's own code): the engine draws it from its bones
// (setJointMode(EJUOR_CONTROL)), and its root bone says so by not being
// animated by the skin (setAnimationMode(EBAM_UNANIMATED)).
bool posedByItsBones(irr::scene::IAnimatedMeshSceneNode* node);
} // namespace hwskin
