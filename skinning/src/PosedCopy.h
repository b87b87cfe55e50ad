// A copy of a model's mesh skinned on the CPU, as its vertex program skins
// it, for the engine's users of vertex positions that never see the vertex
// program: a shadow volume, a triangle selector. Posed only when asked.
#pragma once

#include "DualQuaternion.h"

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
class SkinnedModel;

class PosedCopy
{
public:
	// The copy of the model's packed mesh, in its bind pose.
	explicit PosedCopy(const SkinnedModel& model);
	~PosedCopy();
	PosedCopy(const PosedCopy&) = delete;
	PosedCopy& operator=(const PosedCopy&) = delete;

	// The copy posed at `frame` of the model's animation, as the vertex
	// program draws it: each vertex by its (up to four) joints, blended as
	// the model's program blends them. Animates the model's shared mesh to
	// that frame, as the engine does before it draws a node.
	const irr::scene::IMesh* poseAt(irr::f32 frame);

	const irr::scene::IMesh* mesh() const { return Copy; }

private:
	struct Vertex
	{
		irr::core::vector3df Position;
		irr::core::vector3df Normal;
		irr::u32 Joints[4]; // joint indices; the first ~0 ends the list
		irr::f32 Weights[4];
	};

	irr::scene::ISkinnedMesh* Mesh; // held
	bool DualQuaternions;
	std::vector<std::vector<Vertex>> Vertices; // by buffer
	irr::scene::SMesh* Copy;
	std::vector<irr::core::matrix4> Matrices;
	std::vector<DualQuaternion> Motions;
};
} // namespace hwskin
