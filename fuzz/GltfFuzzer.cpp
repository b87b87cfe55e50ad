// libFuzzer target: the glTF loader on any bytes, as a .glb or a .gltf
// (tinygltf tells them apart by their first bytes). Built by
// scripts/fuzz.sh with clang, AddressSanitizer and UndefinedBehaviorSanitizer.

#include "GltfMeshLoader.h"

#include <irrlicht.h>

using namespace irr;
using namespace hwskin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// One device for the whole run: the loader keeps nothing between files
	// but the textures it adds to the driver, which are removed after each.
	static IrrlichtDevice* device = [] {
		SIrrlichtCreationParameters parameters;
		parameters.DriverType = video::EDT_NULL;
		parameters.LoggingLevel = ELL_NONE;
		return createDeviceEx(parameters);
	}();
	io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
		const_cast<uint8_t*>(data), s32(size), "fuzz.glb", false);
	GltfMeshLoader loader(device->getSceneManager(), "", GltfReport(), GltfClips(), GltfImages());
	if (scene::IAnimatedMesh* mesh = loader.createMesh(file))
	{
		// Animating and skinning it reads every weight and key the loader made.
		mesh->getMesh(f32(mesh->getFrameCount()) / 2);
		mesh->drop();
	}
	file->drop();
	device->getVideoDriver()->removeAllTextures();
	return 0;
}
