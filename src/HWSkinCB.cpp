#include "HWSkinCB.h"

#include "Direct3D9Constants.h"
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
	DualQuaternionAsked(false), DualQuaternions(false), AssemblyProgram(false), DrawnChunk(0), LoadedChunk(NoChunk),
	PoseRead(false), FrameTime(0), UploadedThisFrame(false), MixedThisFrame(false), MixedLastFrame(false)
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
	const c8* const engineSkins = "the engine skins the crowd instead";
	AssemblyProgram = false;
	if (driver->getDriverType() == video::EDT_OPENGL)
		return buildProgram(driver, LightingEnabled ? "HWSkinV_lights.glsl" : "HWSkinV.glsl", "main", paletteSize,
			engineSkins);

	// Direct3D 9: an HLSL compiler that cannot build the program (Wine's)
	// can still assemble its twin, which blends linearly.
	const bool twin = !DualQuaternions;
	const s32 materialType = buildProgram(driver, "HWSkin.hlsl", "vertexMain", paletteSize,
		twin ? "its vs.2.0 assembly twin \"HWSkin.vsh\" is tried" : engineSkins);
	if (materialType >= 0 || !twin)
		return materialType;
	AssemblyProgram = true;
	return buildProgram(driver, "HWSkin.vsh", 0, paletteSize, engineSkins);
}

// Builds the material from a vertex program file: a high-level program with
// an entry point, an assembly program without. Says why, and what happens
// instead, when it cannot.
s32 HWSkinCB::buildProgram(video::IVideoDriver* driver, const c8* file, const c8* entryPoint, u32 paletteSize,
	const c8* otherwise)
{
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
		fprintf(stderr, "The vertex program \"%s\" is missing or empty: %s.\n", file, otherwise);
		return -1;
	}

	// The program is given its palette size, blend and lighting in front of
	// its text.
	text = withPaletteSize(text, paletteSize, DualQuaternions, LightingEnabled);
	io::IReadFile* program = Device->getFileSystem()->createMemoryReadFile(&text[0], s32(text.size()), file);
	video::IGPUProgrammingServices* gpu = driver->getGPUProgrammingServices();
	s32 materialType = -1;
	if (gpu && entryPoint)
		materialType = gpu->addHighLevelShaderMaterialFromFiles(program, entryPoint, video::EVST_VS_2_0, 0, "",
			video::EPST_PS_2_0, this, video::EMT_SOLID, 0);
	else if (gpu)
		materialType = gpu->addShaderMaterialFromFiles(program, 0, this, video::EMT_SOLID, 0);
	program->drop();
	if (materialType < 0)
		fprintf(stderr, "The vertex program \"%s\" could not be built: %s.\n", file, otherwise);
	return materialType;
}

void HWSkinCB::OnSetMaterial(const video::SMaterial& material)
{
	DrawnChunk = chunkOf(material);
	DrawnEmissive = material.EmissiveColor;
	DrawnAmbient = material.AmbientColor;
}

void HWSkinCB::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
	if (services->getVideoDriver()->getDriverType() == video::EDT_DIRECT3D9)
		setDirect3D9Constants(services);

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

// The transforms and, with lighting, the state the fixed-function pipeline
// would light the vertex with; the OpenGL programs read it from the driver.
void HWSkinCB::setDirect3D9Constants(video::IMaterialRendererServices* services)
{
	video::IVideoDriver* driver = services->getVideoDriver();
	core::matrix4 worldViewProj = driver->getTransform(video::ETS_PROJECTION);
	worldViewProj *= driver->getTransform(video::ETS_VIEW);
	worldViewProj *= driver->getTransform(video::ETS_WORLD);
	setConstant(services, WorldViewProjConstant, worldViewProj.pointer());
	if (!LightingEnabled)
		return;
	setConstant(services, WorldConstant, driver->getTransform(video::ETS_WORLD).pointer());

	// Entries beyond the driver's lights stay black, and out of range.
	f32 positions[4 * Direct3D9Lights] = {};
	f32 colours[4 * Direct3D9Lights] = {};
	f32 attenuations[4 * Direct3D9Lights] = {};
	f32 ambients[4 * Direct3D9Lights] = {};
	const u32 count = core::min_(driver->getDynamicLightCount(), Direct3D9Lights);
	const video::SColorf materialAmbient(DrawnAmbient);
	for (u32 e = 0; e < Direct3D9Lights; ++e)
	{
		f32* fade = &attenuations[4 * e];
		if (e >= count)
		{
			fade[0] = 1.f;
			fade[3] = -1.f;
			continue;
		}
		const video::SLight& light = driver->getDynamicLight(e);
		memcpy(&positions[4 * e], &light.Position.X, 3 * sizeof(f32));
		memcpy(&colours[4 * e], &light.DiffuseColor.r, 4 * sizeof(f32));
		// The engine gives Direct3D 9 the light's radius as its range.
		const f32 fading[4] = { light.Attenuation.X, light.Attenuation.Y, light.Attenuation.Z, light.Radius };
		memcpy(fade, fading, sizeof(fading));
		const f32 ambient[4] = { light.AmbientColor.r * materialAmbient.r, light.AmbientColor.g * materialAmbient.g,
			light.AmbientColor.b * materialAmbient.b, light.AmbientColor.a * materialAmbient.a };
		memcpy(&ambients[4 * e], ambient, sizeof(ambient));
	}
	setConstant(services, LightPositionConstant, positions);
	setConstant(services, LightColourConstant, colours);
	setConstant(services, LightAttenuationConstant, attenuations);
	setConstant(services, LightAmbientConstant, ambients);

	const video::SColorf emissive(DrawnEmissive);
	const video::SColorf& scene = Device->getSceneManager()->getAmbientLight();
	const f32 sceneColour[4] = { emissive.r + materialAmbient.r * scene.r, emissive.g + materialAmbient.g * scene.g,
		emissive.b + materialAmbient.b * scene.b, 1.f };
	setConstant(services, SceneColourConstant, sceneColour);
}

// By name for the HLSL program, into its registers for the assembly one.
void HWSkinCB::setConstant(video::IMaterialRendererServices* services, const Direct3D9Constant& constant,
	const f32* floats, u32 registers)
{
	if (registers == 0)
		registers = constant.Registers;
	if (AssemblyProgram)
		services->setVertexShaderConstant(floats, s32(constant.Register), s32(registers));
	else
		services->setVertexShaderConstant(constant.Name, floats, s32(4 * registers));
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
	const u32 registers = u32(jointRows() * ChunkJoints[chunk].size());
	if (services->getVideoDriver()->getDriverType() == video::EDT_DIRECT3D9)
		setConstant(services, PaletteConstant, rows, registers);
	else if (!services->setVertexShaderConstant("JointTransform", rows, s32(4 * registers)))
		services->setVertexShaderConstant("JointTransform[0]", rows, s32(4 * registers));
	LoadedChunk = chunk;
}

u32 HWSkinCB::jointRows() const
{
	return DualQuaternions ? DualQuaternionJointRows : AffineJointRows;
}
