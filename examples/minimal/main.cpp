// The few calls a game needs: one skinned, animated character drawn by the
// vertex program.
//
//   minimalexample [--frames N] MODEL
//
// The model is a file of the game's own (for a file a user names, see the
// cast example and the safe loader). The vertex programs are built into the
// library: the program runs from any folder.

#include <hwskin/Skinning.h>

#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace irr;

int main(int argc, char* argv[])
{
	u32 frames = 0; // 0: until the window is closed
	const char* model = 0;
	for (int i = 1; i < argc; ++i)
	{
		if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
			frames = u32(atoi(argv[++i]));
		else
			model = argv[i];
	}
	if (!model)
	{
		fprintf(stderr, "Usage: %s [--frames N] MODEL\n", argv[0]);
		return 2;
	}

	// Initialisation: the device, one Skinning object for it, the character.
	IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(640, 480));
	if (!device)
		return 1;
	scene::ISceneManager* smgr = device->getSceneManager();
	scene::IAnimatedMesh* mesh = smgr->getMesh(model);
	if (!mesh)
	{
		device->drop();
		return 1;
	}
	scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
	node->setMaterialFlag(video::EMF_LIGHTING, false);

	hwskin::Skinning* skinning = hwskin::createSkinning(device);
	const hwskin::AttachResult result = skinning->attach(node);
	printf("%s\n", result.hardware() ? "The vertex program skins the character." : "The engine skins the character.");
	for (const std::string& note : result.Notes)
		printf("%s\n", note.c_str());

	const core::aabbox3df box = mesh->getBoundingBox();
	const f32 size = box.getExtent().getLength();
	smgr->addCameraSceneNode(0, box.getCenter() + core::vector3df(0, 0.3f * size, -1.2f * size), box.getCenter());

	// The loop.
	u32 drawn = 0;
	while (device->run() && (frames == 0 || drawn < frames))
	{
		device->getVideoDriver()->beginScene(true, true, video::SColor(255, 40, 60, 90));
		smgr->drawAll();
		device->getVideoDriver()->endScene();
		++drawn;
	}

	// Teardown: the engine lets the Skinning object go with the device.
	skinning->drop();
	device->drop();
	return 0;
}
