#include "SkinningProgram.h"

#include "BuiltInPrograms.h"
#include "JointPalette.h"
#include "ProgramMorphs.h"
#include "SkinnedModel.h"

#include <cstring>
#include <string>

using namespace irr;

namespace hwskin
{
namespace
{
const c8* const EngineSkins = "the engine skins the crowd instead";

// The program's text: the library's own copy, or the file in `folder`.
std::string programText(IrrlichtDevice* device, const io::path& folder, const c8* file)
{
	if (folder.empty())
	{
		for (unsigned i = 0; i < hwskin::BuiltInProgramCount; ++i)
			if (strcmp(hwskin::BuiltInPrograms[i].FileName, file) == 0)
				return std::string(hwskin::BuiltInPrograms[i].Text, hwskin::BuiltInPrograms[i].Size);
		return std::string();
	}
	const io::path path = folder == "." ? io::path(file) : folder + "/" + file;
	io::IReadFile* source = device->getFileSystem()->createAndOpenFile(path);
	std::string text(source ? source->getSize() : 0, '\0');
	if (source)
	{
		source->read(&text[0], text.size());
		source->drop();
	}
	return text;
}

// The program's switches for the setup.
std::vector<const char*> switchesOf(const SkinnedModelSetup& setup)
{
	std::vector<const char*> switches;
	if (setup.DualQuaternions)
		switches.push_back("DualQuaternion");
	if (setup.Lighting)
		switches.push_back("Lighting");
	if (setup.Lighting && setup.NormalizeNormals)
		switches.push_back("NormalizeNormals");
	if (setup.VertexAlpha)
		switches.push_back("VertexAlpha");
	return switches;
}

const c8* const MorphProgram = "HWSkinMorphs.glsl";

// A program that morphs begins with the morphing's text, which reads the
// targets' moves by vertex number: OpenGL 3.0's language.
std::string withMorphs(const std::string& text, const std::string& morphing, u32 morphs)
{
	const std::string version = "#version 110\n";
	if (text.compare(0, version.size(), version) != 0)
		return text;
	return "#version 130\n#define MaxMorphs " + std::to_string(morphs) + "\n#define MorphTexelsPerRow "
		+ std::to_string(ProgramMorphs::TexelsPerRow) + "\n#line 1\n" + morphing + "\n"
		+ text.substr(version.size());
}

// Builds the material from a vertex program: a high-level program with an
// entry point, an assembly program without. Notes why, and what happens
// instead, when it cannot.
s32 buildProgram(IrrlichtDevice* device, const io::path& folder, const c8* file, const c8* entryPoint,
	u32 paletteSize, const SkinnedModelSetup& setup, video::IShaderConstantSetCallBack* callback, s32 userData,
	const c8* otherwise, std::vector<std::string>& notes)
{
	// The engine builds a material without a vertex program from a missing
	// or empty file, which would draw the crowd unskinned.
	std::string text = programText(device, folder, file);
	const std::string morphing = setup.Morphs ? programText(device, folder, MorphProgram) : std::string();
	if (text.empty() || (setup.Morphs && morphing.empty()))
	{
		notes.push_back(std::string("The vertex program \"") + (text.empty() ? file : MorphProgram)
			+ "\" is missing or empty: " + otherwise + ".");
		return -1;
	}

	// The program is given its palette size, blend and lighting in front of
	// its text.
	text = withPaletteSize(text, paletteSize, switchesOf(setup));
	if (setup.Morphs)
		text = withMorphs(text, morphing, setup.Morphs);
	io::IReadFile* program = device->getFileSystem()->createMemoryReadFile(&text[0], s32(text.size()), file);
	video::IGPUProgrammingServices* gpu = device->getVideoDriver()->getGPUProgrammingServices();
	s32 materialType = -1;
	if (gpu && entryPoint)
		materialType = gpu->addHighLevelShaderMaterialFromFiles(program, entryPoint, video::EVST_VS_2_0, 0, "",
			video::EPST_PS_2_0, callback, setup.BaseMaterial, userData);
	else if (gpu)
		materialType = gpu->addShaderMaterialFromFiles(program, 0, callback, setup.BaseMaterial, userData);
	program->drop();
	if (materialType < 0)
		notes.push_back(std::string("The vertex program \"") + file + "\" could not be built: " + otherwise + ".");
	return materialType;
}
} // namespace

s32 buildSkinningMaterial(IrrlichtDevice* device, const io::path& folder, u32 paletteSize, SkinnedModelSetup& setup,
	video::IShaderConstantSetCallBack* callback, s32 userData, std::vector<std::string>& notes)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	setup.AssemblyProgram = false;
	if (driver->getDriverType() == video::EDT_OPENGL)
		return buildProgram(device, folder, setup.Lighting ? "HWSkinV_lights.glsl" : "HWSkinV.glsl", "main",
			paletteSize, setup, callback, userData, EngineSkins, notes);

	// Direct3D 9: an HLSL compiler that cannot build the program (Wine's)
	// can still assemble its twin, which blends linearly.
	const bool twin = !setup.DualQuaternions;
	const s32 materialType = buildProgram(device, folder, "HWSkin.hlsl", "vertexMain", paletteSize, setup, callback,
		userData, twin ? "its vs.2.0 assembly twin \"HWSkin.vsh\" is tried" : EngineSkins, notes);
	if (materialType >= 0 || !twin)
		return materialType;
	setup.AssemblyProgram = true;
	return buildProgram(device, folder, "HWSkin.vsh", 0, paletteSize, setup, callback, userData, EngineSkins, notes);
}
} // namespace hwskin
