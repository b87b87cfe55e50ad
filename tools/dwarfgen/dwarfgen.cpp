// dwarfgen: generates the demo's character, a marching dwarf with a horned
// helmet, a red beard and an axe, as a DirectX text model with its texture.
//
// Usage: dwarfgen OUTPUT_DIR
// Writes OUTPUT_DIR/dwarf.tga (the texture atlas) and OUTPUT_DIR/dwarf.x (the
// skinned, animated model), and the acting dwarf, the same character with
// the clips Walk, Run and Wave, as OUTPUT_DIR/dwarf-acting.glb (its texture
// beside it as dwarf-acting.png, and inside it), each under a temporary name
// first and renamed when complete, so a failed run never leaves a model that
// looks finished.
//
// The dwarf stands about 60 units tall with its feet on y = 0, centred on
// the y axis and facing -z. Its one animation marches on the spot and loops.
// Every vertex is white: all colour comes from the texture. Around each
// bend the skin is shared by the two joints with weights that fade from one
// to the other across the rings there.
// The output is the same, byte for byte, on every run.

#include "DwarfModel.h"
#include "GltfWriter.h"
#include "Texture.h"

#include <irrlicht.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

// The texture as the bytes of an image file, written by the engine's image
// writer for the file name's type.
std::string encodeTexture(const char* fileName)
{
	irr::SIrrlichtCreationParameters parameters;
	parameters.DriverType = irr::video::EDT_NULL;
	parameters.LoggingLevel = irr::ELL_NONE;
	irr::IrrlichtDevice* device = irr::createDeviceEx(parameters);
	if (!device)
		return "";
	irr::video::IVideoDriver* driver = device->getVideoDriver();
	irr::video::IImage* image = makeTexture(driver);
	// Room for the pixels and any header the format adds.
	std::vector<char> memory(image->getImageDataSizeInBytes() + 4096);
	irr::io::IWriteFile* file = device->getFileSystem()->createMemoryWriteFile(memory.data(),
		static_cast<irr::s32>(memory.size()), fileName);
	std::string bytes;
	if (driver->writeImageToFile(image, file))
		bytes.assign(memory.data(), file->getPos());
	file->drop();
	image->drop();
	device->drop();
	return bytes;
}

// Writes the file under a temporary name and renames it when complete.
bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
	std::filesystem::path temporary = path;
	temporary += ".part";
	{
		std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
		if (file && file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && file.flush())
		{
			file.close();
			std::error_code error;
			std::filesystem::rename(temporary, path, error);
			if (!error)
				return true;
		}
	}
	std::error_code ignored;
	std::filesystem::remove(temporary, ignored);
	std::cerr << "dwarfgen: cannot write " << path.string() << "\n";
	return false;
}

// The acting dwarf, dwarf-acting.glb: the same character with three clips,
// Walk, Run and Wave, as glTF, its texture (as PNG, which glTF knows) inside.
bool writeActing(const std::filesystem::path& dir)
{
	const char* const png = "dwarf-acting.png";
	const std::string texture = encodeTexture(png);
	if (texture.empty() || !writeFile(dir / png, texture))
		return false;
	xfile::Model model = describeDwarf();
	for (xfile::Mesh& mesh : model.Meshes)
		for (xfile::Material& material : mesh.Materials)
			material.TextureFile = png;
	std::vector<xfile::AnimationSet> clips = describeActing();
	model.Animation = clips[0];
	gltf::Options options;
	options.TextureDirectory = dir.string();
	const std::filesystem::path file = dir / "dwarf-acting.glb", temporary = dir / "dwarf-acting.glb.part";
	std::error_code error;
	if (gltf::write(model, options, temporary.string(), { clips[1], clips[2] }))
	{
		std::filesystem::rename(temporary, file, error);
		if (!error)
			return true;
	}
	std::filesystem::remove(temporary, error);
	std::cerr << "dwarfgen: cannot write " << file.string() << "\n";
	return false;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2)
	{
		std::cerr << "usage: dwarfgen OUTPUT_DIR\n"
			"Writes the demo's character model dwarf.x and its texture dwarf.tga, and the acting dwarf\n"
			"dwarf-acting.glb, into OUTPUT_DIR.\n";
		return 2;
	}
	const std::filesystem::path dir = argv[1];
	std::error_code error;
	if (!std::filesystem::is_directory(dir, error))
	{
		std::cerr << "dwarfgen: output directory " << dir.string() << " does not exist or is not a directory\n";
		return 1;
	}
	const std::string texture = encodeTexture(TextureFile);
	if (texture.empty())
	{
		std::cerr << "dwarfgen: cannot make the texture\n";
		return 1;
	}
	// The texture goes first: a model on disk always has its texture.
	if (!writeFile(dir / TextureFile, texture) || !writeFile(dir / "dwarf.x", xfile::toText(describeDwarf())))
		return 1;
	return writeActing(dir) ? 0 : 1;
}
