#include "SkinReport.h"

#include "HWSkinCB.h"

#include <cmath>
#include <vector>

using namespace irr;

namespace
{
// Weights that sum to within this of 1 count as summing to 1.
const f32 WeightTolerance = 0.01f;

// The joints that one draw cannot hold: hardware skinning draws such a model
// in chunks, each with a palette of its own.
void printJointsBeyondOneDraw(u32 joints, u32 paletteSize, std::ostream& out)
{
	if (joints > paletteSize)
		out << "Joints beyond what one draw can hold: " << joints - paletteSize << " (one draw holds "
			<< paletteSize << "; hardware skinning draws the model in chunks)\n";
}
} // namespace

SkinReport reportOf(scene::IAnimatedMesh* mesh)
{
	SkinReport report;
	scene::IMesh* frame = mesh->getMesh(0);
	for (u32 b = 0; b < frame->getMeshBufferCount(); ++b)
		report.Vertices += frame->getMeshBuffer(b)->getVertexCount();
	scene::ISkinnedMesh* skinned = skinnedMeshOf(mesh);
	if (!skinned)
		return report;

	// Each vertex's joints and the sum of their weights, buffer by buffer.
	core::array<scene::SSkinMeshBuffer*>& buffers = skinned->getMeshBuffers();
	std::vector<std::vector<u32>> influences(buffers.size());
	std::vector<std::vector<f32>> sums(buffers.size());
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		influences[b].resize(buffers[b]->getVertexCount());
		sums[b].resize(buffers[b]->getVertexCount());
	}
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
	report.Joints = joints.size();
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
			if (weight.buffer_id < buffers.size() && weight.vertex_id < influences[weight.buffer_id].size())
			{
				++influences[weight.buffer_id][weight.vertex_id];
				sums[weight.buffer_id][weight.vertex_id] += weight.strength;
			}
		}
	for (u32 b = 0; b < buffers.size(); ++b)
		for (u32 v = 0; v < influences[b].size(); ++v)
		{
			const u32 count = influences[b][v];
			report.MostInfluences = core::max_(report.MostInfluences, count);
			report.OverFour += count > 4;
			report.Unmoved += count == 0;
			report.WeightsOff += count > 0 && std::fabs(sums[b][v] - 1.f) > WeightTolerance;
		}
	return report;
}

void printReport(const SkinReport& report, u32 paletteSize, std::ostream& out)
{
	out << "Joints: " << report.Joints << "\n"
		<< "Vertices: " << report.Vertices << "\n";
	if (report.Joints == 0)
	{
		out << "The model has no joints: nothing is skinned, the three modes draw it alike.\n";
		return;
	}
	out << "Most influences on one vertex: " << report.MostInfluences << "\n"
		<< "Vertices with more than four: " << report.OverFour << "\n"
		<< "Vertices whose weights do not sum to 1: " << report.WeightsOff << "\n";
	if (report.Unmoved > 0)
		out << "Vertices no joint pulls: " << report.Unmoved << "\n";
	printJointsBeyondOneDraw(report.Joints, paletteSize, out);
}
