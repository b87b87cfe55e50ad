/*
 * Registers a glTF mesh loader, carrying the caller's animation choice and callbacks, with the
 * scene manager.
 */
#include <hwskin/GltfLoader.h>

#include "GltfMeshLoader.h"

void hwskin::registerGltfLoader(irr::scene::ISceneManager* smgr, const std::string& animation, const GltfReport& report,
	const GltfClips& clips, const GltfImages& images, const GltfMorphs& morphs)
{
	GltfMeshLoader* loader = new GltfMeshLoader(smgr, animation, report, clips, images, morphs);
	smgr->addExternalMeshLoader(loader);
	// The scene manager has grabbed its own reference.
	loader->drop();
}
