#include "ModelLoaders.h"

#include "GltfMeshLoader.h"

void registerModelLoaders(irr::scene::ISceneManager* smgr, const std::string& animation)
{
	GltfMeshLoader* loader = new GltfMeshLoader(smgr, animation);
	smgr->addExternalMeshLoader(loader);
	loader->drop();
}
