#include "HWSkinCB.h"

#include "DualQuaternion.h"
#include "JointPalette.h"
#include "PaletteChunks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace irr;

namespace
{
HWSkinCB* SharedInstance = 0;

const u32 MaxShaderLights = 8;

// A chunk number no chunk has.
const u32 NoChunk = ~0u;
} // namespace

scene::ISkinnedMesh* skinnedMeshOf(scene::IAnimatedMesh* mesh)
{
	return mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : 0;
}

HWSkinCB* HWSkinCB::instance()
{
	if (!SharedInstance)
		SharedInstance = new HWSkinCB();
	return SharedInstance;
}

HWSkinCB::HWSkinCB()
	: Device(0), Mesh(0), LastUploadTime(0), UpdateInterval(0), LightingEnabled(false), PaletteLimit(0),
	DualQuaternionAsked(false), DualQuaternions(false), DrawnChunk(0), LoadedChunk(NoChunk), PoseRead(false),
	FrameTime(0), UploadedThisFrame(false), MixedThisFrame(false), MixedLastFrame(false)
{
}

void HWSkinCB::attachToNode(IrrlichtDevice* device,
	scene::IAnimatedMeshSceneNode* node, u32 updateInterval)
{
	if (updateInterval != 0)
		UpdateInterval = updateInterval;
	LightingEnabled = node->getMaterial(0).Lighting;
	Device = device;
	Mesh = skinnedMeshOf(node->getMesh());
	DualQuaternions = false;
	if (!Mesh)
	{
		fprintf(stderr, "The character model is not a skinned mesh: "
			"it cannot be skinned by the vertex program.\n");
		return;
	}
	Mesh->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
	DualQuaternions = DualQuaternionAsked && jointsStayRigid(Mesh);
	if (DualQuaternionAsked && !DualQuaternions)
		fprintf(stderr, "Some joints of the model scale or shear, which a dual quaternion cannot hold: "
			"hardware skinning blends this model linearly.\n");
	video::IVideoDriver* driver = device->getVideoDriver();
	u32 joints = paletteSize(driver, jointRows());
	if (PaletteLimit != 0)
		joints = core::min_(joints, PaletteLimit);

	// Build the material before touching the mesh: when the vertex program
	// cannot be built, the engine keeps skinning an unchanged mesh. Its
	// palette is no larger than the model needs: a software renderer copies
	// the whole uniform array for every draw that changes it.
	const u32 modelJoints = core::max_(Mesh->getJointCount(), 1u);
	const s32 materialType = buildSkinningMaterial(driver, core::min_(joints, modelJoints));
	if (materialType < 0)
	{
		DualQuaternions = false;
		return;
	}

	const u32 bufferCount = Mesh->getMeshBufferCount();
	const std::vector<u32> sourceBuffers = packJointIndices(joints);
	Mesh->setHardwareSkinning(true);
	if (Mesh->getMeshBufferCount() != bufferCount || ChunkJoints.size() > 1)
		giveChunksTheirMaterials(node, sourceBuffers);
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		node->getMaterial(i).MaterialType = static_cast<video::E_MATERIAL_TYPE>(materialType);
}

std::vector<u32> HWSkinCB::packJointIndices(u32 paletteSize)
{
	const ChunkedMesh chunked = packIntoChunks(Mesh, paletteSize);
	ChunkJoints = chunked.Palettes;
	ChunkStart.clear();
	size_t start = 0;
	for (const std::vector<u32>& joints : ChunkJoints)
	{
		ChunkStart.push_back(start);
		start += 4 * jointRows() * joints.size();
	}
	Palette.assign(start, 0.f);
	PoseRead = false;
	DrawnChunk = 0;
	LoadedChunk = NoChunk;

	printf("Joint Num: %d, current limit is %u joints.\n", static_cast<int>(Mesh->getAllJoints().size()), paletteSize);
	fflush(stdout);
	if (chunked.OverfullTriangles > 0)
		fprintf(stderr, "%u triangle%s more joints than the %u one draw holds: on %s vertices, "
			"the joints beyond these pull nothing.\n", chunked.OverfullTriangles,
			chunked.OverfullTriangles == 1 ? " needs" : "s need", paletteSize,
			chunked.OverfullTriangles == 1 ? "its" : "their");
	return chunked.SourceBuffers;
}

// The node's material array is made from the mesh buffers when its mesh is
// set: set anew, it has a material for every chunk's buffer, which takes the
// node's material of the buffer it was made from, with the chunk's number.
void HWSkinCB::giveChunksTheirMaterials(scene::IAnimatedMeshSceneNode* node, const std::vector<u32>& sourceBuffers)
{
	core::array<video::SMaterial> before;
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		before.push_back(node->getMaterial(i));
	const f32 speed = node->getAnimationSpeed(), frame = node->getFrameNr();
	const s32 start = node->getStartFrame(), end = node->getEndFrame();
	node->setMesh(Mesh);
	node->setAnimationSpeed(speed);
	node->setFrameLoop(start, end);
	node->setCurrentFrame(frame);
	for (u32 i = 0; i < node->getMaterialCount() && i < sourceBuffers.size(); ++i)
	{
		video::SMaterial& material = node->getMaterial(i);
		const f32 chunk = material.MaterialTypeParam2;
		if (sourceBuffers[i] < before.size())
			material = before[sourceBuffers[i]];
		material.MaterialTypeParam2 = chunk;
	}
}

s32 HWSkinCB::buildSkinningMaterial(video::IVideoDriver* driver, u32 paletteSize)
{
	video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
	io::path file = "HWSkin.hlsl";
	const c8* entryPoint = "vertexMain";
	if (driver->getDriverType() == video::EDT_OPENGL)
	{
		file = LightingEnabled ? "HWSkinV_lights.glsl" : "HWSkinV.glsl";
		entryPoint = "main";
	}

	// The engine builds a material without a vertex program from a missing
	// or empty file, which would draw the crowd unskinned.
	io::IReadFile* source = Device->getFileSystem()->createAndOpenFile(file);
	std::string text(source ? source->getSize() : 0, '\0');
	if (source)
	{
		source->read(&text[0], text.size());
		source->drop();
	}
	if (text.empty())
	{
		fprintf(stderr, "The vertex program \"%s\" is missing or empty: "
			"the engine skins the crowd instead.\n", file.c_str());
		return -1;
	}

	// The program is given its palette size in front of its text.
	text = withPaletteSize(text, paletteSize, DualQuaternions);
	io::IReadFile* program = Device->getFileSystem()->createMemoryReadFile(&text[0], s32(text.size()), file);
	const s32 materialType = gpu ? gpu->addHighLevelShaderMaterialFromFiles(
		program, entryPoint, video::EVST_VS_2_0, 0, "", video::EPST_PS_2_0,
		this, video::EMT_SOLID, 0) : -1;
	program->drop();
	if (materialType < 0)
		fprintf(stderr, "The vertex program \"%s\" could not be built: "
			"the engine skins the crowd instead.\n", file.c_str());
	return materialType;
}

void HWSkinCB::OnSetMaterial(const video::SMaterial& material)
{
	DrawnChunk = chunkOf(material);
}

void HWSkinCB::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
	video::IVideoDriver* driver = services->getVideoDriver();
	if (driver->getDriverType() == video::EDT_DIRECT3D9)
	{
		core::matrix4 worldViewProj = driver->getTransform(video::ETS_PROJECTION);
		worldViewProj *= driver->getTransform(video::ETS_VIEW);
		worldViewProj *= driver->getTransform(video::ETS_WORLD);
		services->setVertexShaderConstant("mWorldViewProj", worldViewProj.pointer(), 16);
		services->setVertexShaderConstant("mWorld", driver->getTransform(video::ETS_WORLD).pointer(), 16);

		if (LightingEnabled)
		{
			f32 positions[MaxShaderLights * 3] = {};
			f32 colours[MaxShaderLights * 4] = {};
			const u32 count = core::min_(driver->getDynamicLightCount(), MaxShaderLights);
			for (u32 e = 0; e < count; ++e)
			{
				const video::SLight& light = driver->getDynamicLight(e);
				memcpy(&positions[3 * e], &light.Position.X, 3 * sizeof(f32));
				memcpy(&colours[4 * e], &light.DiffuseColor.r, 4 * sizeof(f32));
			}
			services->setVertexShaderConstant("lightPosArray", positions, MaxShaderLights * 3);
			services->setVertexShaderConstant("lightColorArray", colours, MaxShaderLights * 4);
		}
	}

	// In step, every character shows the pose read first in a frame, and the
	// pose is read once per interval. Out of step, the engine re-animates the
	// shared mesh for every character: each pose is read. A chunk's palette
	// is uploaded when its pose was read or another chunk's was loaded.
	const u32 now = Device->getTimer()->getRealTime();
	const bool due = now - LastUploadTime >= UpdateInterval;
	if (due)
		LastUploadTime = now;
	if (!Mesh)
		return;
	const bool changed = poseChanged();
	const bool outOfStep = crowdOutOfStep(changed);
	if (due || (outOfStep && changed))
		readPose();
	const u32 chunk = DrawnChunk < ChunkJoints.size() ? DrawnChunk : 0;
	if (PoseRead && chunk != LoadedChunk)
		uploadPalette(services, chunk);
}

bool HWSkinCB::poseChanged() const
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
bool HWSkinCB::crowdOutOfStep(bool poseChanged)
{
	const u32 time = Device->getTimer()->getTime();
	if (time != FrameTime)
	{
		FrameTime = time;
		MixedLastFrame = MixedThisFrame;
		MixedThisFrame = UploadedThisFrame = false;
	}
	MixedThisFrame = MixedThisFrame || (poseChanged && UploadedThisFrame);
	return MixedThisFrame || MixedLastFrame;
}

void HWSkinCB::readPose()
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
			if (DualQuaternions)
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
	LoadedChunk = NoChunk;
}

void HWSkinCB::uploadPalette(video::IMaterialRendererServices* services, u32 chunk)
{
	// OpenGL drivers list an array uniform under the name of its first
	// element; the engine only finds "JointTransform[0]" there.
	f32* rows = Palette.data() + ChunkStart[chunk];
	const s32 count = s32(4 * jointRows() * ChunkJoints[chunk].size());
	if (!services->setVertexShaderConstant("JointTransform", rows, count))
		services->setVertexShaderConstant("JointTransform[0]", rows, count);
	LoadedChunk = chunk;
}

u32 HWSkinCB::jointRows() const
{
	return DualQuaternions ? DualQuaternionJointRows : AffineJointRows;
}
