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
	MorphList morphs;
	GltfMeshLoader loader(device->getSceneManager(), "", GltfReport(), GltfClips(), GltfImages(),
		[&](const std::string&, const MorphList& heard) { morphs = heard; });
	if (scene::IAnimatedMesh* mesh = loader.createMesh(file))
	{
		// Animating and skinning it reads every weight and key the loader
		// made; morphing it, every target's move.
		const f32 middle = f32(mesh->getFrameCount()) / 2;
		scene::IMesh* posed = mesh->getMesh(middle);
		std::vector<std::vector<f32>> weights;
		for (const MorphPart& part : morphs)
		{
			part.weightsAt(middle, weights.emplace_back());
			weights.back().assign(weights.back().size(), 1.f);
		}
		morphVertices(morphs, weights, posed, posed);
		mesh->drop();
	}
	file->drop();
	device->getVideoDriver()->removeAllTextures();
	return 0;
}
