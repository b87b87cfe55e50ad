/*
 * Measures what it costs to animate a crowd in each of several ways, on the null driver, so that
 * nothing is drawn on a screen. The model is loaded once; then, for each crowd size, every way is
 * run for a number of rounds, each building its own crowd and removing it after. The clock is
 * stopped and set by hand, so each run plays the same sequence of times. The rounds are reduced to
 * a median, a fastest and a slowest time.
 */
#include "PosingCost.h"

#include <hwskin/ClipPlayer.h>
#include <hwskin/GltfLoader.h>
#include <hwskin/SafeLoad.h>

#include <algorithm>
#include <chrono>

using namespace irr;

namespace posing
{
namespace
{
// A round of the crowd posed in one way: milliseconds a frame, and poses
// computed a frame.
struct Round
{
	double Ms;
	double Poses;
};

Round timeWay(IrrlichtDevice* device, scene::IAnimatedMesh* mesh, const hwskin::ClipList& clips, Way way,
	u32 characters, u32 frames)
{
	scene::ISceneManager* smgr = device->getSceneManager();
	video::IVideoDriver* driver = device->getVideoDriver();
	const bool engine = way == Way::Engine || way == Way::EngineOutOfStep;
	const bool outOfStep = way == Way::EngineOutOfStep || way == Way::OutOfStep || way == Way::Blend;
	// Only the ways that share poses get a store; with the others each player computes its own.
	hwskin::SharedPoses* shared = engine || way == Way::Player ? 0 : hwskin::createSharedPoses();
	const std::string first = clips[0].Name, second = clips[clips.size() > 1 ? 1 : 0].Name;
	for (u32 c = 0; c < characters; ++c)
	{
		scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
		// Out of step, the speeds spread from 1 to just under 1.37: character 50 of 100 plays at
		// 1.185, so the phases drift apart.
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
	// It also sets each player's last time, without which the next frame would advance by 0; it
	// stays outside the timing.
	frame(ms); // the first frame moves nothing
	// The first frame's poses are taken off the count, as its time is.
	const u32 before = shared ? shared->computed() : 0;
	const auto start = std::chrono::steady_clock::now();
	for (u32 f = 0; f < frames; ++f)
		frame(ms += 17);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	// The engine poses the mesh again only for a frame other than the last.
	const double poses = shared ? double(shared->computed() - before) / frames
								: way == Way::Engine ? 1 : characters;
	// Removes the crowd, so the next run times only its own characters.
	smgr->clear();
	if (shared)
		shared->drop();
	return { 1000 * seconds / frames, poses };
}
} // namespace

// Needs at least one round and one frame, as it divides by the frames and takes the middle of the
// rounds. On failure only `why` is written.
bool timePosing(const std::string& model, const std::vector<u32>& sizes, u32 frames, u32 rounds,
	std::vector<std::vector<Timing>>& bySize, std::string& why)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	device->getTimer()->stop();
	hwskin::ClipList clips;
	hwskin::registerGltfLoader(device->getSceneManager(), "", hwskin::GltfReport(),
		[&](const std::string&, const hwskin::ClipList& heard) { clips = heard; });
	hwskin::ClipList timeline;
	scene::IAnimatedMesh* mesh = hwskin::loadModel(device, model.c_str(), 0, &timeline);
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
	{
		why = "\"" + model + "\" is not a skinned model that can be loaded";
		device->drop();
		return false;
	}
	// The clips the loader reported come first; the timeline stands in when it reported none.
	if (clips.empty())
		clips = timeline;
	// Skinned on the GPU: the CPU poses the joints and skins no vertex.
	static_cast<scene::ISkinnedMesh*>(mesh)->setHardwareSkinning(true);

	bySize.clear();
	for (const u32 characters : sizes)
	{
		std::vector<std::vector<double>> ms(Ways);
		std::vector<Timing> timings(Ways);
		for (u32 round = 0; round < rounds; ++round)
			for (int way = 0; way < Ways; ++way)
			{
				const Round timed = timeWay(device, mesh, clips, Way(way), characters, frames);
				ms[size_t(way)].push_back(timed.Ms);
				timings[size_t(way)].Poses = timed.Poses;
			}
		for (int way = 0; way < Ways; ++way)
		{
			std::vector<double>& m = ms[size_t(way)];
			std::sort(m.begin(), m.end());
			// The median, so one disturbed round does not shift the result: the third of 5 sorted
			// times, or of 4 the upper middle one.
			timings[size_t(way)].Ms = m[m.size() / 2];
			timings[size_t(way)].Fastest = m.front();
			timings[size_t(way)].Slowest = m.back();
		}
		bySize.push_back(timings);
	}
	device->drop();
	return true;
}
} // namespace posing
