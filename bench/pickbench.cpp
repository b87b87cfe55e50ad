// The cost of a picking query: a ray from the camera through each of 1,200
// pixels (getCollisionPoint) on the dwarf, with the library's selector of a
// hardware-skinned node or the engine's selector of a node the engine
// skins; the median of 7 rounds. With "moving" the node's frame changes
// before every query, so that each poses the triangles anew.
//
//   pickbench hardware|engine [moving]      (in the build directory)
#include <hwskin/Skinning.h>
#include <irrlicht.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
using namespace irr;
int main(int argc, char** argv)
{
	if (argc < 2 || (strcmp(argv[1], "hardware") != 0 && strcmp(argv[1], "engine") != 0))
	{
		fprintf(stderr, "usage: %s hardware|engine [moving]\n", argv[0]);
		return 2;
	}
	const bool hardware = strcmp(argv[1], "hardware") == 0;
	IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(320, 240));
	if (!device)
		return 1;
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::ISceneManager* smgr = device->getSceneManager();
	scene::IAnimatedMesh* mesh = smgr->getMesh("dwarf.x");
	const core::aabbox3df box = mesh->getBoundingBox();
	scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
	hwskin::Skinning* skinning = hwskin::createSkinning(device);
	if (hardware && !skinning->attach(node).hardware())
		return 1;
	const f32 height = box.getExtent().Y;
	smgr->addCameraSceneNode(0, box.getCenter() + core::vector3df(0.3f, 0.4f, -1.f) * height, box.getCenter());
	device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
	smgr->drawAll();
	device->getVideoDriver()->endScene();
	scene::ITriangleSelector* selector = hardware ? skinning->createTriangleSelector(node) : smgr->createTriangleSelector(node);
	scene::ISceneCollisionManager* collisions = smgr->getSceneCollisionManager();
	std::vector<double> rounds;
	u32 hits = 0;
	for (int round = 0; round < 7; ++round)
	{
		const auto start = std::chrono::steady_clock::now();
		u32 rays = 0;
		for (s32 y = 2; y < 240; y += 8)
			for (s32 x = 2; x < 320; x += 8, ++rays)
			{
				// Moving, the frame changes before every query, as it may in a game.
				if (argc > 2)
					node->setCurrentFrame(f32((round * 1000 + rays) % 40));
				const core::line3df ray = collisions->getRayFromScreenCoordinates(core::position2di(x, y));
				core::vector3df point;
				core::triangle3df triangle;
				scene::ISceneNode* hit = 0;
				hits += collisions->getCollisionPoint(ray, selector, point, triangle, hit);
			}
		rounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rays);
	}
	std::sort(rounds.begin(), rounds.end());
	printf("%s: %.4f ms a query (median of 7 rounds of 1,200; %.4f-%.4f), %u hits\n", hardware ? "library, hardware" : "engine, engine-skinned",
		rounds[3], rounds.front(), rounds.back(), hits);
	selector->drop();
	skinning->drop();
	device->drop();
	return 0;
}
