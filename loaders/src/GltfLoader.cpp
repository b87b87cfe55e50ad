#include <hwskin/GltfLoader.h>

#include "GltfMeshLoader.h"

void hwskin::registerGltfLoader(irr::scene::ISceneManager* smgr, const std::string& animation, const GltfReport& report,
	const GltfClips& clips, const GltfImages& images)
{
	GltfMeshLoader* loader = new GltfMeshLoader(smgr, animation, report, clips, images);
	smgr->addExternalMeshLoader(loader);
	loader->drop();
}
