/*
 * Puts the clip-keeping .x loader among the scene manager's mesh loaders.
 */
#include <hwskin/XLoader.h>

#include "XMeshLoader.h"

void hwskin::registerXLoader(irr::scene::ISceneManager* smgr, const XReport& report, const XClips& clips)
{
	XMeshLoader* loader = new XMeshLoader(smgr, report, clips);
	smgr->addExternalMeshLoader(loader);
	// The manager holds its own reference.
	loader->drop();
}
