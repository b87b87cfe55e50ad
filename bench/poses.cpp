// hwskinposes: what posing a crowd costs the CPU a frame.
//
//   hwskinposes [--model FILE] [--sizes 42,672] [--frames N] [--rounds N]
//
// For each crowd size, draws frames of the crowd on a device without a window
// (the engine's null driver: everything the CPU does to animate and pose the
// characters, nothing drawn, and no skinning on the CPU, as under hardware
// skinning), in each of these ways, in interleaved rounds:
//
//   engine       the engine's own animation, in step (the engine poses the
//                mesh once for every node at the same frame)
//   engine-out-of-step  the engine's, each character at its own pace
//   player       a clip player per character, in step, each posing alone
//   shared       in step, the players sharing their poses (SharedPoses)
//   out-of-step  sharing, each character at its own pace
//   blend        sharing, out of step, blending the model's first two clips
//                (a model of one clip blends it with itself)
//
// and prints CSV: the way, the characters, the median, fastest and slowest
// milliseconds a frame over the rounds, and the poses computed a frame. Run
// it in the build directory (the dwarf is its default model); exit code 2
// when the model cannot be loaded or the arguments are wrong.

#include <hwskin/ClipPlayer.h>
#include <hwskin/GltfLoader.h>
#include <hwskin/SafeLoad.h>

#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const char* const Usage = "Usage: hwskinposes [--model FILE] [--sizes 42,672] [--frames N] [--rounds N]\n";

enum class Way { Engine, EngineOutOfStep, Player, Shared, OutOfStep, Blend };
const char* const WayNames[] = { "engine", "engine-out-of-step", "player", "shared", "out-of-step", "blend" };
const int Ways = 6;

struct Settings
{
	std::string Model = "dwarf.x";
	std::vector<u32> Sizes = { 42, 672 };
	u32 Frames = 100, Rounds = 5;
};

bool readArguments(int argc, char** argv, Settings& settings)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (i + 1 >= argc)
			return false;
		const char* value = argv[++i];
		char* end = 0;
		if (argument == "--model")
			settings.Model = value;
		else if (argument == "--frames" && (settings.Frames = u32(strtoul(value, &end, 10))) > 0 && !*end)
			continue;
		else if (argument == "--rounds" && (settings.Rounds = u32(strtoul(value, &end, 10))) > 0 && !*end)
			continue;
		else if (argument == "--sizes")
		{
			settings.Sizes.clear();
			for (const char* at = value; *at;)
			{
				const unsigned long size = strtoul(at, &end, 10);
				if (end == at || size == 0 || (*end && *end != ','))
					return false;
				settings.Sizes.push_back(u32(size));
				at = *end ? end + 1 : end;
			}
		}
		else
			return false;
	}
	return !settings.Sizes.empty();
}

// The crowd posed in one way: milliseconds a frame, and poses computed a
// frame (the engine's way: one a character).
struct Timing
{
	double Ms;
	double Poses;
};

Timing timeWay(IrrlichtDevice* device, scene::IAnimatedMesh* mesh, const hwskin::ClipList& clips, Way way,
	u32 characters, u32 frames)
{
	scene::ISceneManager* smgr = device->getSceneManager();
	video::IVideoDriver* driver = device->getVideoDriver();
	const bool engine = way == Way::Engine || way == Way::EngineOutOfStep;
	const bool outOfStep = way == Way::EngineOutOfStep || way == Way::OutOfStep || way == Way::Blend;
	hwskin::SharedPoses* shared = engine || way == Way::Player ? 0 : hwskin::createSharedPoses();
	const std::string first = clips[0].Name, second = clips[clips.size() > 1 ? 1 : 0].Name;
	for (u32 c = 0; c < characters; ++c)
	{
		scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
		const f32 pace = outOfStep ? 1 + 0.37f * f32(c) / f32(characters) : 1.f;
		if (engine)
		{
			hwskin::playClip(node, clips[0]);
			node->setAnimationSpeed(node->getAnimationSpeed() * pace);
			continue;
		}
		hwskin::ClipPlayer* player = hwskin::addClipPlayer(node, clips, shared);
		if (way == Way::Blend)
			player->blend({ { first, 1 }, { second, 1 } });
		else
			player->play(first);
		player->setSpeed(pace);
	}
	const auto frame = [&](u32 ms) {
		device->getTimer()->setTime(ms);
		driver->beginScene(true, true, video::SColor(0));
		smgr->drawAll();
		driver->endScene();
	};
	u32 ms = 1;
	frame(ms); // the first frame moves nothing
	const u32 before = shared ? shared->computed() : 0;
	const auto start = std::chrono::steady_clock::now();
	for (u32 f = 0; f < frames; ++f)
		frame(ms += 17);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	// The engine poses the mesh again only for a frame other than the last.
	const double poses = shared ? double(shared->computed() - before) / frames
								: way == Way::Engine ? 1 : characters;
	smgr->clear();
	if (shared)
		shared->drop();
	return { 1000 * seconds / frames, poses };
}
} // namespace

int main(int argc, char** argv)
{
	Settings settings;
	if (!readArguments(argc, argv, settings))
	{
		std::fputs(Usage, stderr);
		return 2;
	}
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	device->getTimer()->stop();
	hwskin::ClipList clips;
	hwskin::registerGltfLoader(device->getSceneManager(), "", hwskin::GltfReport(),
		[&](const std::string&, const hwskin::ClipList& heard) { clips = heard; });
	hwskin::ClipList timeline;
	scene::IAnimatedMesh* mesh = hwskin::loadModel(device, settings.Model.c_str(), 0, &timeline);
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
	{
		std::fprintf(stderr, "hwskinposes: \"%s\" is not a skinned model that can be loaded.\n",
			settings.Model.c_str());
		device->drop();
		return 2;
	}
	if (clips.empty())
		clips = timeline;
	// Skinned on the GPU: the CPU poses the joints and skins no vertex.
	static_cast<scene::ISkinnedMesh*>(mesh)->setHardwareSkinning(true);

	std::printf("way,characters,ms a frame,fastest,slowest,poses a frame\n");
	for (const u32 characters : settings.Sizes)
	{
		std::vector<std::vector<double>> ms(Ways);
		std::vector<double> poses(Ways);
		for (u32 round = 0; round < settings.Rounds; ++round)
			for (int way = 0; way < Ways; ++way)
			{
				const Timing timing = timeWay(device, mesh, clips, Way(way), characters, settings.Frames);
				ms[way].push_back(timing.Ms);
				poses[way] = timing.Poses;
			}
		for (int way = 0; way < Ways; ++way)
		{
			std::sort(ms[way].begin(), ms[way].end());
			std::printf("%s,%u,%.3f,%.3f,%.3f,%.1f\n", WayNames[way], characters, ms[way][ms[way].size() / 2],
				ms[way].front(), ms[way].back(), poses[way]);
		}
		std::fflush(stdout);
	}
	device->drop();
	return 0;
}
