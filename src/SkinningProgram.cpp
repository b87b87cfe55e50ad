#include "SkinningProgram.h"

#include "JointPalette.h"
#include "SkinnedModel.h"

#include <cstdio>
#include <string>

using namespace irr;

namespace
{
const c8* const EngineSkins = "the engine skins the crowd instead";

// Builds the material from a vertex program file: a high-level program with
// an entry point, an assembly program without. Says why, and what happens
// instead, when it cannot.
s32 buildProgram(IrrlichtDevice* device, const c8* file, const c8* entryPoint, u32 paletteSize,
	const SkinnedModelSetup& setup, video::IShaderConstantSetCallBack* callback, s32 userData, const c8* otherwise)
{
	// The engine builds a material without a vertex program from a missing
	// or empty file, which would draw the crowd unskinned.
	io::IReadFile* source = device->getFileSystem()->createAndOpenFile(file);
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
	text = withPaletteSize(text, paletteSize, setup.DualQuaternions, setup.Lighting,
		setup.Lighting && setup.NormalizeNormals);
	io::IReadFile* program = device->getFileSystem()->createMemoryReadFile(&text[0], s32(text.size()), file);
	video::IGPUProgrammingServices* gpu = device->getVideoDriver()->getGPUProgrammingServices();
	s32 materialType = -1;
	if (gpu && entryPoint)
		materialType = gpu->addHighLevelShaderMaterialFromFiles(program, entryPoint, video::EVST_VS_2_0, 0, "",
			video::EPST_PS_2_0, callback, video::EMT_SOLID, userData);
	else if (gpu)
		materialType = gpu->addShaderMaterialFromFiles(program, 0, callback, video::EMT_SOLID, userData);
	program->drop();
	if (materialType < 0)
		fprintf(stderr, "The vertex program \"%s\" could not be built: %s.\n", file, otherwise);
	return materialType;
}
} // namespace

s32 buildSkinningMaterial(IrrlichtDevice* device, u32 paletteSize, SkinnedModelSetup& setup,
	video::IShaderConstantSetCallBack* callback, s32 userData)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	setup.AssemblyProgram = false;
	if (driver->getDriverType() == video::EDT_OPENGL)
		return buildProgram(device, setup.Lighting ? "HWSkinV_lights.glsl" : "HWSkinV.glsl", "main", paletteSize,
			setup, callback, userData, EngineSkins);

	// Direct3D 9: an HLSL compiler that cannot build the program (Wine's)
	// can still assemble its twin, which blends linearly.
	const bool twin = !setup.DualQuaternions;
	const s32 materialType = buildProgram(device, "HWSkin.hlsl", "vertexMain", paletteSize, setup, callback, userData,
		twin ? "its vs.2.0 assembly twin \"HWSkin.vsh\" is tried" : EngineSkins);
	if (materialType >= 0 || !twin)
		return materialType;
	setup.AssemblyProgram = true;
	return buildProgram(device, "HWSkin.vsh", 0, paletteSize, setup, callback, userData, EngineSkins);
}

