/*
 * Rebuilds a skinned mesh through the engine's own calls: first the buffers, placed at rest, then
 * the joints with their weights, then finalize. The order matters, because finalize takes each
 * weight's rest place from the vertices as they stand. The inverse joint matrices come after it,
 * since it makes its own. Keys are shared with the source when its joint names tell the joints
 * apart, and copied otherwise.
 */
#include "SkinnedMeshCopy.h"

#include <map>
#include <set>
#include <string>

using namespace irr;

namespace hwskin
{
namespace
{
// The engine finds a joint's keys in another mesh by its name.
bool namedApart(const scene::ISkinnedMesh* mesh)
{
	// insert reports false for a name already in the set; an empty name fails as well, since it
	// identifies no joint.
	std::set<std::string> names;
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		if (joints[j]->Name.empty() || !names.insert(joints[j]->Name.c_str()).second)
			return false;
	return true;
}
} // namespace

scene::ISkinnedMesh* copySkinnedMesh(scene::ISceneManager* smgr, scene::ISkinnedMesh* source,
	const scene::IMesh* rest)
{
	scene::ISkinnedMesh* copy = smgr->createSkinnedMesh();
	for (u32 b = 0; b < source->getMeshBuffers().size(); ++b)
	{
		const scene::SSkinMeshBuffer* from = source->getMeshBuffers()[b];
		scene::SSkinMeshBuffer* to = copy->addMeshBuffer();
		to->VertexType = from->VertexType;
		// VertexType says which of the three arrays is in use, so they are copied along with it.
		to->Vertices_Standard = from->Vertices_Standard;
		to->Vertices_2TCoords = from->Vertices_2TCoords;
		to->Vertices_Tangents = from->Vertices_Tangents;
		to->Indices = from->Indices;
		to->Material = from->Material;
		to->Transformation = from->Transformation;
		to->setHardwareMappingHint(from->getHardwareMappingHint_Vertex(), scene::EBT_VERTEX);
		to->setHardwareMappingHint(from->getHardwareMappingHint_Index(), scene::EBT_INDEX);
		// The source's vertices may hold the pose it was last skinned to.
		const scene::IMeshBuffer* at = rest->getMeshBuffer(b);
		for (u32 v = 0; v < to->getVertexCount(); ++v)
		{
			to->getVertex(v)->Pos = at->getPosition(v);
			to->getVertex(v)->Normal = at->getNormal(v);
		}
		to->recalculateBoundingBox();
	}
	const bool sharedKeys = namedApart(source);
	// The joints in the source's order, each after its parent.
	std::map<const scene::ISkinnedMesh::SJoint*, scene::ISkinnedMesh::SJoint*> copied;
	// A joint lists its children but not its parent, so the links are turned round here; a joint
	// missing from this map is a root.
	std::map<const scene::ISkinnedMesh::SJoint*, const scene::ISkinnedMesh::SJoint*> parentOf;
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = source->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 c = 0; c < joints[j]->Children.size(); ++c)
			parentOf[joints[j]->Children[c]] = joints[j];
	// The lambda takes itself as an argument in order to recurse. If a child stands before its
	// parent in the list, the parent is copied first, and the lookup in `copied` returns it when
	// its own turn comes, so no joint is added twice.
	const auto copyJoint = [&](const scene::ISkinnedMesh::SJoint* from, auto& self) -> scene::ISkinnedMesh::SJoint* {
		const auto known = copied.find(from);
		if (known != copied.end())
			return known->second;
		const auto parent = parentOf.find(from);
		scene::ISkinnedMesh::SJoint* to
			= copy->addJoint(parent == parentOf.end() ? nullptr : self(parent->second, self));
		to->Name = from->Name;
		to->LocalMatrix = from->LocalMatrix;
		to->AttachedMeshes = from->AttachedMeshes;
		if (!sharedKeys)
		{
			to->PositionKeys = from->PositionKeys;
			to->RotationKeys = from->RotationKeys;
			to->ScaleKeys = from->ScaleKeys;
		}
		for (u32 w = 0; w < from->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = from->Weights[w];
			scene::ISkinnedMesh::SWeight* added = copy->addWeight(to);
			// These numbers stay valid because the buffers were added in the source's order with
			// the same vertices.
			added->buffer_id = weight.buffer_id;
			added->vertex_id = weight.vertex_id;
			added->strength = weight.strength;
		}
		copied[from] = to;
		return to;
	};
	for (u32 j = 0; j < joints.size(); ++j)
		copyJoint(joints[j], copyJoint);
	copy->setAnimationSpeed(source->getAnimationSpeed());
	copy->finalize();
	// As the source was given them, not as finalize makes them.
	for (u32 j = 0; j < joints.size(); ++j)
		copied[joints[j]]->GlobalInversedMatrix = joints[j]->GlobalInversedMatrix;
	// The copy reads the source's keys from here on, so the source must live as long as the copy
	// is animated.
	if (sharedKeys)
		copy->useAnimationFrom(source);
	return copy;
}
} // namespace hwskin
