/*
 * Turns the engine's weight records, listed by joint, into lists by vertex, sized beforehand so
 * that each record's indices can be checked before it is added.
 */
#include "JointWeights.h"

using namespace irr;

namespace hwskin
{
std::vector<std::vector<std::vector<JointInfluence>>> influencesOf(scene::ISkinnedMesh* mesh)
{
	const u32 bufferCount = mesh->getMeshBufferCount();
	std::vector<std::vector<std::vector<JointInfluence>>> influences(bufferCount);
	for (u32 b = 0; b < bufferCount; ++b)
		influences[b].resize(mesh->getMeshBuffer(b)->getVertexCount());
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	// A joint naming a vertex twice gives it two entries; a vertex without records keeps an empty
	// list.
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
			if (weight.buffer_id < bufferCount && weight.vertex_id < influences[weight.buffer_id].size())
				influences[weight.buffer_id][weight.vertex_id].push_back({ j, weight.strength });
		}
	return influences;
}
} // namespace hwskin
