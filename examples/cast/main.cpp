// A cast of characters, each skinned on the graphics card.
//
//   castexample [--frames N] MODEL...
//
// Loads every model named (.x, .b3d, .ms3d, .gltf, .glb: skinned and
// animated), stands three of each in a column, the columns side by side, and
// draws them until the window is closed (or for N frames). A model named by
// the user is loaded through the safe loader: a child process (this program
// again) reads the file and hands back a clean copy, so a damaged file ends
// only the child. One Skinning object prepares each model once, with its own
// joints, palette and lighting; the clones made afterwards share it. A model
// it cannot skin (no joints, say) is drawn by the engine, and the program
// says why. The vertex programs are built into the library: the program
// runs from any folder.

#include <hwskin/GltfLoader.h>
#include <hwskin/Heap.h>
#include <hwskin/SafeLoad.h>
#include <hwskin/Skinning.h>

#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace irr;

int main(int argc, char* argv[])
{
	// A software renderer frees and allocates large buffers on every draw:
	// the C library keeps them for the next one.
	hwskin::keepHeapResident();
	// Started as the safe loader's child, the program loads one file and ends.
	const int probed = hwskin::runProbeIfAsked(argc, argv);
	if (probed >= 0)
		return probed;

	u32 frames = 0; // 0: until the window is closed
	std::vector<std::string> models;
	for (int i = 1; i < argc; ++i)
	{
		if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
			frames = u32(atoi(argv[++i]));
		else
			models.push_back(argv[i]);
	}
	if (models.empty())
	{
		fprintf(stderr, "Usage: %s [--frames N] MODEL...\n", argv[0]);
		return 2;
	}

	// Each file the user named is read in a child process first.
	hwskin::CopyFolder copies;
	std::vector<std::string> loadable;
	for (const std::string& model : models)
	{
		const std::string copy = hwskin::cleanCopy(model, "", copies, std::cerr);
		if (!copy.empty())
			loadable.push_back(copy);
	}

	IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(640, 480));
	if (!device)
		return 1;
	device->setWindowCaption(L"A hardware-skinned cast");
	scene::ISceneManager* smgr = device->getSceneManager();
	hwskin::registerGltfLoader(smgr, "", [](hwskin::GltfMessage, const std::string& message) { std::cerr << message << "\n"; });
	hwskin::Skinning* skinning = hwskin::createSkinning(device);

	// Each model is scaled to 60 units tall and stands in its own column,
	// 80 apart.
	const f32 Height = 60.f, Spacing = 80.f;
	u32 columns = 0;
	for (const std::string& file : loadable)
	{
		scene::IAnimatedMesh* mesh = hwskin::loadModel(device, file.c_str());
		if (!mesh)
			continue;
		scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
		const f32 extent = mesh->getBoundingBox().getExtent().Y;
		const f32 scale = extent > 0.f ? Height / extent : 1.f;
		node->setScale(core::vector3df(scale, scale, scale));
		node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
		node->setMaterialFlag(video::EMF_LIGHTING, false);
		node->setPosition(core::vector3df(Spacing * columns, 0, 0));

		// Attach first: the clones copy the node's skinning materials.
		const hwskin::AttachResult result = skinning->attach(node);
		printf("Column %u: %s, %u joints.\n", columns + 1,
			result.hardware() ? "skinned by the vertex program" : "skinned by the engine", result.Joints);
		for (const std::string& note : result.Notes)
			fprintf(stderr, "%s\n", note.c_str());
		for (int row = 1; row < 3; ++row)
		{
			scene::IAnimatedMeshSceneNode* clone = static_cast<scene::IAnimatedMeshSceneNode*>(node->clone());
			clone->setPosition(core::vector3df(Spacing * columns, 0, Spacing * row));
			clone->setCurrentFrame(node->getStartFrame() + row * 7.f);
		}
		++columns;
	}
	if (columns == 0)
	{
		skinning->drop();
		device->drop();
		return 1;
	}

	const f32 middle = 0.5f * Spacing * (columns - 1);
	smgr->addCameraSceneNode(0, core::vector3df(middle, 120, -160), core::vector3df(middle, 30, Spacing));

	u32 drawn = 0;
	video::IVideoDriver* driver = device->getVideoDriver();
	while (device->run() && (frames == 0 || drawn < frames))
	{
		driver->beginScene(true, true, video::SColor(255, 40, 60, 90));
		smgr->drawAll();
		driver->endScene();
		++drawn;
	}
	printf("Drew %u frames of %u characters.\n", drawn, 3 * columns);
	skinning->drop();
	device->drop();
	return 0;
}
