#include "SkinnedModel.h"

#include "Direct3D9Constants.h"
#include "DualQuaternion.h"
#include "JointPalette.h"

#include <cstring>

using namespace irr;

namespace hwskin
{
namespace
{
// A chunk number no chunk has.
const u32 NoChunk = ~0u;
} // namespace

SkinnedModel::SkinnedModel(scene::ISkinnedMesh* mesh, const std::string& name, const SkinnedModelSetup& setup,
	const ChunkedMesh& chunks)
	: Mesh(mesh), Name(name), Setup(setup), HandedToEngine(false), ChunkJoints(chunks.Palettes),
	SourceBuffers(chunks.SourceBuffers),
	LastReadTime(0), PoseRead(false), FrameTime(0), UploadedThisFrame(false), MixedThisFrame(false),
	MixedLastFrame(false)
{
	size_t start = 0;
	for (const std::vector<u32>& joints : ChunkJoints)
	{
		ChunkStart.push_back(start);
		start += 4 * jointRows() * joints.size();
	}
	Palette.assign(start, 0.f);
	Mesh->grab();
}

SkinnedModel::~SkinnedModel()
{
	Mesh->drop();
}

const c8* SkinnedModel::setPalette(video::IMaterialRendererServices* services, s32 program, u32 chunk, u32 now,
	u32 interval, u32 frameTime)
{
	const bool due = now - LastReadTime >= interval;
	if (due)
		LastReadTime = now;
	const bool changed = poseChanged();
	const bool outOfStep = crowdOutOfStep(changed, frameTime);
	if (due || (outOfStep && changed))
		readPose();
	if (chunk >= ChunkJoints.size())
		chunk = 0;
	if (PoseRead && chunk != loadedChunk(program))
		return uploadPalette(services, program, chunk);
	return 0;
}

bool SkinnedModel::setConstant(video::IMaterialRendererServices* services, const Direct3D9Constant& constant,
	const f32* floats, u32 registers) const
{
	if (registers == 0)
		registers = constant.Registers;
	if (!Setup.AssemblyProgram)
		return services->setVertexShaderConstant(constant.Name, floats, s32(4 * registers));
	services->setVertexShaderConstant(floats, s32(constant.Register), s32(registers));
	return true;
}

u32 SkinnedModel::loadedChunk(s32 program) const
{
	for (const std::pair<s32, u32>& loaded : LoadedChunks)
		if (loaded.first == program)
			return loaded.second;
	return NoChunk;
}

bool SkinnedModel::poseChanged() const
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Mesh->getAllJoints();
	if (joints.size() != UploadedPose.size())
		return true;
	for (u32 j = 0; j < joints.size(); ++j)
		if (joints[j]->GlobalAnimatedMatrix != UploadedPose[j])
			return true;
	return false;
}

// Characters in step show one pose within a frame (one device time): a pose
// other than the one uploaded in the same frame shows the crowd out of step.
// The verdict holds through the next frame, whose first character differs
// from the last one uploaded.
bool SkinnedModel::crowdOutOfStep(bool poseChanged, u32 frameTime)
{
	if (frameTime != FrameTime)
	{
		FrameTime = frameTime;
		MixedLastFrame = MixedThisFrame;
		MixedThisFrame = UploadedThisFrame = false;
	}
	MixedThisFrame = MixedThisFrame || (poseChanged && UploadedThisFrame);
	return MixedThisFrame || MixedLastFrame;
}

void SkinnedModel::readPose()
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Mesh->getAllJoints();
	UploadedPose.resize(joints.size());
	for (u32 j = 0; j < joints.size(); ++j)
		UploadedPose[j] = joints[j]->GlobalAnimatedMatrix;

	// Linearly blended, a joint's palette entry is the first three rows of
	// its skinning matrix as the vertex program applies it to a column: row r
	// holds elements r, 4 + r, 8 + r and 12 + r of the engine's matrix. As
	// dual quaternions, it is the rotation's row and the dual part's.
	for (size_t c = 0; c < ChunkJoints.size(); ++c)
	{
		f32* rows = Palette.data() + ChunkStart[c];
		for (u32 joint : ChunkJoints[c])
		{
			core::matrix4 skinning;
			skinning.setbyproduct_nocheck(joints[joint]->GlobalAnimatedMatrix, joints[joint]->GlobalInversedMatrix);
			if (Setup.DualQuaternions)
			{
				const DualQuaternion motion = dualQuaternionOf(skinning);
				memcpy(rows, motion.Real, sizeof(motion.Real));
				memcpy(rows + 4, motion.Dual, sizeof(motion.Dual));
				rows += 4 * DualQuaternionJointRows;
				continue;
			}
			for (u32 r = 0; r < AffineJointRows; ++r, rows += 4)
				for (u32 k = 0; k < 4; ++k)
					rows[k] = skinning[4 * k + r];
		}
	}
	UploadedThisFrame = PoseRead = true;
	LoadedChunks.clear();
}

const c8* SkinnedModel::uploadPalette(video::IMaterialRendererServices* services, s32 program, u32 chunk)
{
	// OpenGL drivers list an array uniform under the name of its first
	// element; the engine only finds "JointTransform[0]" there.
	f32* rows = Palette.data() + ChunkStart[chunk];
	const u32 registers = u32(jointRows() * ChunkJoints[chunk].size());
	bool taken;
	if (services->getVideoDriver()->getDriverType() == video::EDT_DIRECT3D9)
		taken = setConstant(services, PaletteConstant, rows, registers);
	else
		taken = services->setVertexShaderConstant(PaletteConstant.Name, rows, s32(4 * registers))
			|| services->setVertexShaderConstant("JointTransform[0]", rows, s32(4 * registers));
	if (!taken)
		return PaletteConstant.Name;
	for (std::pair<s32, u32>& loaded : LoadedChunks)
		if (loaded.first == program)
		{
			loaded.second = chunk;
			return 0;
		}
	LoadedChunks.push_back({ program, chunk });
	return 0;
}

u32 SkinnedModel::jointRows() const
{
	return Setup.DualQuaternions ? DualQuaternionJointRows : AffineJointRows;
}
} // namespace hwskin
