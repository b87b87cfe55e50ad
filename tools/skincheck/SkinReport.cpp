#include "SkinReport.h"

#include <hwskin/HWSkinCB.h>
#include "JointWeights.h"

#include <cmath>
#include <vector>

using namespace irr;
using namespace hwskin;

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
	scene::ISkinnedMesh* skinned = hwskin::skinnedMeshOf(mesh);
	if (!skinned)
		return report;

	// Each vertex's joints and the sum of their weights.
	report.Joints = skinned->getAllJoints().size();
	for (const std::vector<std::vector<JointInfluence>>& buffer : influencesOf(skinned))
		for (const std::vector<JointInfluence>& vertex : buffer)
		{
			const u32 count = u32(vertex.size());
			f32 sum = 0;
			for (const JointInfluence& influence : vertex)
				sum += influence.Weight;
			report.MostInfluences = core::max_(report.MostInfluences, count);
			report.OverFour += count > 4;
			report.Unmoved += count == 0;
			report.WeightsOff += count > 0 && std::fabs(sum - 1.f) > WeightTolerance;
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
