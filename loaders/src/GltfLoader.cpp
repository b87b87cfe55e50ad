#include <hwskin/GltfLoader.h>

#include "GltfMeshLoader.h"

void hwskin::registerGltfLoader(irr::scene::ISceneManager* smgr, const std::string& animation)
{
	GltfMeshLoader* loader = new GltfMeshLoader(smgr, animation);
	smgr->addExternalMeshLoader(loader);
	loader->drop();
}
