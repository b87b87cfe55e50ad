#include "AnimatedBounds.h"

using namespace irr;

namespace hwskin
{
namespace
{
// Each buffer's box at one frame, its vertices moved from `bindPose` as the
// engine's skinning moves them (the joints' matrices built by the engine).
std::vector<core::aabbox3df> bufferBoxesAt(scene::ISkinnedMesh* mesh, f32 frame,
	const std::vector<std::vector<core::vector3df>>& bindPose)
{
	mesh->animateMesh(frame, 1.f);
	mesh->skinMesh();
	std::vector<std::vector<core::vector3df>> moved = bindPose;
	std::vector<std::vector<bool>> pulled(moved.size());
	for (size_t b = 0; b < moved.size(); ++b)
		pulled[b].assign(moved[b].size(), false);
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
	{
		core::matrix4 pull;
		pull.setbyproduct_nocheck(joints[j]->GlobalAnimatedMatrix, joints[j]->GlobalInversedMatrix);
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
			if (weight.buffer_id >= moved.size() || weight.vertex_id >= moved[weight.buffer_id].size())
				continue;
			core::vector3df position;
			pull.transformVect(position, bindPose[weight.buffer_id][weight.vertex_id]);
			core::vector3df& vertex = moved[weight.buffer_id][weight.vertex_id];
			vertex = pulled[weight.buffer_id][weight.vertex_id] ? vertex + position * weight.strength
				: position * weight.strength;
			pulled[weight.buffer_id][weight.vertex_id] = true;
		}
	}
	std::vector<core::aabbox3df> boxes(moved.size());
	for (size_t b = 0; b < moved.size(); ++b)
		for (size_t v = 0; v < moved[b].size(); ++v)
		{
			if (v == 0)
				boxes[b].reset(moved[b][v]);
			else
				boxes[b].addInternalPoint(moved[b][v]);
		}
	return boxes;
}

// With hardware skinning on, the engine's skinning builds the joints'
// matrices and leaves the vertices in their bind pose, which is returned.
std::vector<std::vector<core::vector3df>> bindPoseOf(scene::ISkinnedMesh* mesh)
{
	mesh->setHardwareSkinning(true);
	const core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	std::vector<std::vector<core::vector3df>> bindPose(buffers.size());
	for (u32 b = 0; b < buffers.size(); ++b)
		for (u32 v = 0; v < buffers[b]->getVertexCount(); ++v)
			bindPose[b].push_back(buffers[b]->getPosition(v));
	// The engine animates a frame only when it differs from the last one.
	mesh->animateMesh(-1.f, 1.f);
	return bindPose;
}
} // namespace

std::vector<core::aabbox3df> animatedBufferBoxes(scene::ISkinnedMesh* mesh)
{
	const std::vector<std::vector<core::vector3df>> bindPose = bindPoseOf(mesh);
	// Between two keys a joint turns along an arc: half frames keep the box
	// close to what the frames in between show.
	std::vector<core::aabbox3df> boxes;
	const u32 halfFrames = core::max_(2 * mesh->getFrameCount(), 1u);
	for (u32 step = 0; step < halfFrames; ++step)
	{
		const std::vector<core::aabbox3df> atFrame = bufferBoxesAt(mesh, 0.5f * step, bindPose);
		if (step == 0)
			boxes = atFrame;
		for (size_t b = 0; b < boxes.size(); ++b)
			boxes[b].addInternalBox(atFrame[b]);
	}
	return boxes;
}

core::aabbox3df skinnedBoxAt(scene::ISkinnedMesh* mesh, f32 frame)
{
	const std::vector<core::aabbox3df> boxes = bufferBoxesAt(mesh, frame, bindPoseOf(mesh));
	core::aabbox3df all;
	for (size_t b = 0; b < boxes.size(); ++b)
	{
		if (b == 0)
			all = boxes[b];
		else
			all.addInternalBox(boxes[b]);
	}
	return all;
}

void keepAnimatedBoxes(scene::ISkinnedMesh* mesh, const std::vector<core::aabbox3df>& boxes,
	const std::vector<u32>& sourceBuffers)
{
	const core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	core::aabbox3df all;
	for (u32 b = 0; b < buffers.size() && b < sourceBuffers.size(); ++b)
	{
		// Worked out once now, the buffer's own box is not worked out again
		// until the engine skins it.
		buffers[b]->recalculateBoundingBox();
		const core::aabbox3df& box = boxes.at(sourceBuffers[b]);
		buffers[b]->setBoundingBox(box);
		if (b == 0)
			all = box;
		else
			all.addInternalBox(box);
	}
	mesh->setBoundingBox(all);
}
} // namespace hwskin
