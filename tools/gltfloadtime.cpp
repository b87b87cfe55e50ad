// gltfloadtime: how long the project's glTF loader takes to load each file,
// as a program's getMesh() sees it (reading, decoding, building the skinned
// mesh), on a device that draws nothing.
//
// Usage: gltfloadtime FILE... [--rounds N]
// The files are loaded in turn, N rounds (default 9), so that a busy moment
// of the machine falls on all of them alike; each one's vertices and median
// time are printed.

#include <hwskin/GltfLoader.h>

#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace irr;

int main(int argc, char** argv)
{
	std::vector<std::string> files;
	int rounds = 9;
	for (int i = 1; i < argc; ++i)
		if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
			rounds = atoi(argv[++i]);
		else
			files.push_back(argv[i]);
	if (files.empty() || rounds < 1)
	{
		fprintf(stderr, "usage: gltfloadtime FILE... [--rounds N]\n");
		return 2;
	}
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::ISceneManager* smgr = device->getSceneManager();
	hwskin::registerGltfLoader(smgr, "", [](hwskin::GltfMessage kind, const std::string& message) {
		if (kind == hwskin::GltfMessage::Refused)
			fprintf(stderr, "%s\n", message.c_str());
	});
	std::vector<std::vector<double>> times(files.size());
	std::vector<u32> vertices(files.size(), 0);
	for (int round = 0; round < rounds; ++round)
		for (size_t f = 0; f < files.size(); ++f)
		{
			const auto start = std::chrono::steady_clock::now();
			scene::IAnimatedMesh* mesh = smgr->getMesh(files[f].c_str());
			const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
			if (!mesh)
			{
				device->drop();
				return 1;
			}
			vertices[f] = 0;
			for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
				vertices[f] += mesh->getMeshBuffer(b)->getVertexCount();
			smgr->getMeshCache()->removeMesh(mesh);
			times[f].push_back(took.count());
		}
	for (size_t f = 0; f < files.size(); ++f)
	{
		std::sort(times[f].begin(), times[f].end());
		printf("%s: %u vertices, %.1f ms (median of %d)\n", files[f].c_str(), vertices[f],
			times[f][times[f].size() / 2], rounds);
	}
	device->drop();
	return 0;
}
