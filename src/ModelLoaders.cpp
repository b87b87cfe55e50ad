#include "ModelLoaders.h"

// The engine reads .x, .b3d and .ms3d by itself; a loader of another format
// is added here, with smgr->addExternalMeshLoader.
void registerModelLoaders(irr::scene::ISceneManager*)
{
}
