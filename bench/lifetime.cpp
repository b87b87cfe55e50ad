// hwskinlife: does a game's long run keep memory?
//
// Plays, in minutes, what a game does over hours, and samples the memory the
// process holds as it goes:
//
//   hwskinlife spawn [CYCLES]    characters come and go: 200 clones of an
//                                attached character are added, drawn for two
//                                frames and removed, CYCLES times (default 60)
//   hwskinlife models [CYCLES]   models are forgotten and loaded again: the
//                                model is forgotten, released from the mesh
//                                cache, loaded, attached and drawn with 20
//                                clones, CYCLES times (default 100)
//   hwskinlife soak [MINUTES]    the demo's crowd, out of step, drawn for
//                                MINUTES (default 10), sampled every 10 s
//
//   --engine          the engine's skinning instead of the vertex program
//   --model FILE      the character (default dwarf.x; a glTF character's
//                     morph targets play); given more than once, the soak's
//                     cast, a column each in turn
//   --every SECONDS   the soak's sampling interval
//   --acting          the soak's crowd acts as the demo's --acting crowd
//                     (the acting dwarf when no model is given), and every
//                     few seconds each character fades into another clip
//
// Every sample is a line of CSV on standard output: the cycle (the soak's
// second), the bytes of heap in use, the resident bytes, and the engine's
// material renderers and textures. The last two lines say how fast the heap
// in use and the resident size grew after the first tenth of the run (bytes a
// cycle, or a minute for the soak), how much in all, and how many material
// renderers and textures were added in that time: a vertex program built
// again for a model it was built for shows there. A soak of at least two
// camera turns after its first tenth adds a line: the least heap in use over
// its first and its last turn. Run it in the demo's working directory (the
// build directory), on a display. Exit code 0; 1 when the device, a model
// or its vertex program cannot be had; 2 on a usage error.

#include "Acting.h"
#include "Demo.h"
#include "SkinningMode.h"
#include <hwskin/ClipPlayer.h>
#include <hwskin/GltfLoader.h>
#include <hwskin/Heap.h>
#include <hwskin/MemoryUse.h>
#include <hwskin/Morphing.h>
#include <hwskin/Skinning.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const char* const Usage =
	"Usage: hwskinlife spawn|models|soak [COUNT] [--engine] [--model FILE]... [--every SECONDS] [--acting]\n";

enum class Run { Spawn, Models, Soak };

struct Settings
{
	Run What = Run::Spawn;
	double Count = 0; // cycles, or the soak's minutes; 0: the run's default
	bool Engine = false;
	std::vector<std::string> Models;
	double Every = 10;
	bool Acting = false;
};

// A character's clones in a cycle, and the frames each cycle draws.
const u32 SpawnedClones = 200, ModelClones = 20, FramesACycle = 2;

struct Sample
{
	double At; // the cycle, or the soak's second
	hwskin::MemoryUse Memory;
	u32 MaterialRenderers;
	u32 Textures;
};

Sample sampleAt(double at, video::IVideoDriver* driver)
{
	return { at, hwskin::memoryUse(), driver->getMaterialRendererCount(), driver->getTextureCount() };
}

void print(const Sample& sample)
{
	std::cout << sample.At << "," << sample.Memory.HeapInUse << "," << sample.Memory.Resident << ","
		<< sample.MaterialRenderers << "," << sample.Textures << std::endl;
}

// The least-squares slope of `value` over the samples from the first
// tenth of the run on.
double slopeAfterWarmUp(const std::vector<Sample>& samples, const std::function<double(const Sample&)>& value)
{
	const size_t first = samples.size() / 10;
	const double n = double(samples.size() - first);
	double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
	for (size_t i = first; i < samples.size(); ++i)
	{
		const double x = samples[i].At, y = value(samples[i]);
		sumX += x;
		sumY += y;
		sumXX += x * x;
		sumXY += x * y;
	}
	const double spread = n * sumXX - sumX * sumX;
	return spread > 0 ? (n * sumXY - sumX * sumY) / spread : 0;
}

// `per`: "cycle" or "minute"; a sample's At counts cycles, or seconds
// (`scale` 60).
void summarise(const std::vector<Sample>& samples, const char* per, const char* at, double scale)
{
	if (samples.size() < 2)
		return;
	const Sample& start = samples[samples.size() / 10];
	const Sample& end = samples.back();
	const double heap = slopeAfterWarmUp(samples, [](const Sample& s) { return double(s.Memory.HeapInUse); });
	const double resident = slopeAfterWarmUp(samples, [](const Sample& s) { return double(s.Memory.Resident); });
	std::printf("Growth a %s from %s %g on: heap in use %.0f bytes, resident size %.0f bytes.\n", per, at, start.At,
		heap * scale, resident * scale);
	std::printf("Growth from %s %g to the end: heap in use %+.1f KB, resident size %+.1f KB, material renderers %d, "
		"textures %d.\n", at, start.At, (double(end.Memory.HeapInUse) - double(start.Memory.HeapInUse)) / 1024,
		(double(end.Memory.Resident) - double(start.Memory.Resident)) / 1024,
		int(end.MaterialRenderers) - int(start.MaterialRenderers), int(end.Textures) - int(start.Textures));
}

// What a frame holds in the heap follows the circling camera's view, up and
// down by megabytes each turn, while a leak only grows: the least heap in
// use over the first turn after the first tenth, against the least over the
// last turn, for a run of at least those two turns.
void printTurnFloors(const std::vector<Sample>& samples)
{
	const double turn = 2 * core::PI64 / CameraSpeed / 1000, start = samples.back().At / 10;
	const double end = samples.back().At;
	if (end - start < 2 * turn)
		return;
	const auto leastIn = [&](double from, double to) {
		size_t least = 0;
		for (const Sample& s : samples)
			if (s.At >= from && s.At <= to && (!least || s.Memory.HeapInUse < least))
				least = s.Memory.HeapInUse;
		return double(least);
	};
	const double first = leastIn(start, start + turn), last = leastIn(end - turn, end);
	std::printf("Least heap in use over a camera turn: %.1f KB from second %g, %.1f KB in the last (%+.1f KB).\n",
		first / 1024, start, last / 1024, (last - first) / 1024);
}

bool readArguments(int argc, char** argv, Settings& settings)
{
	if (argc < 2)
		return false;
	const std::string run = argv[1];
	if (run == "spawn")
		settings.What = Run::Spawn;
	else if (run == "models")
		settings.What = Run::Models;
	else if (run == "soak")
		settings.What = Run::Soak;
	else
		return false;
	for (int i = 2; i < argc; ++i)
	{
		const std::string argument = argv[i];
		const bool hasValue = i + 1 < argc;
		char* end = 0;
		if (argument == "--engine")
			settings.Engine = true;
		else if (argument == "--acting")
			settings.Acting = true;
		else if (argument == "--model" && hasValue)
			settings.Models.push_back(argv[++i]);
		else if (argument == "--every" && hasValue && (settings.Every = strtod(argv[++i], &end)) > 0 && !*end)
			continue;
		else if (i == 2 && (settings.Count = strtod(argv[i], &end)) > 0 && !*end)
			continue;
		else
			return false;
	}
	if (settings.Models.empty())
		settings.Models.push_back(settings.Acting ? ActingModel : DefaultModel);
	return true;
}

// A game's scene of one character, attached as a game attaches it, and a
// camera that sees the clones' grid.
class Scene
{
public:
	explicit Scene(const Settings& settings) : Chosen(settings), Skinning(0), Node(0)
	{
		Device = createDevice(video::EDT_OPENGL, WindowSize);
		if (!Device)
			return;
		Device->getLogger()->setLogLevel(ELL_ERROR);
		Skinning = hwskin::createSkinning(Device);
		scene::ISceneManager* smgr = Device->getSceneManager();
		// A glTF character's morph targets play, on every clone.
		hwskin::registerGltfLoader(smgr, "", hwskin::GltfReport(), hwskin::GltfClips(), hwskin::GltfImages(),
			[this](const std::string&, const hwskin::MorphList& morphs) { Morphs = morphs; });
		smgr->addCameraSceneNode(0, core::vector3df(0, 600, -700), core::vector3df(0, 0, 200));
		smgr->addLightSceneNode(0, core::vector3df(0, 400, -200), video::SColorf(1, 1, 1), 2000);
	}
	~Scene()
	{
		if (Skinning)
			Skinning->drop();
		if (Device)
			Device->drop();
	}

	IrrlichtDevice* device() const { return Device; }

	// Loads the model and shows it, attached unless the engine skins; false,
	// with a message, when it cannot be.
	bool show()
	{
		const std::string& file = Chosen.Models.front();
		scene::ISceneManager* smgr = Device->getSceneManager();
		scene::IAnimatedMesh* mesh = smgr->getMesh(file.c_str());
		if (!mesh)
		{
			std::cerr << "hwskinlife: cannot load \"" << file << "\".\n";
			return false;
		}
		Node = smgr->addAnimatedMeshSceneNode(mesh);
		hwskin::addMorphs(Node, Morphs);
		if (Chosen.Engine)
			return true;
		const hwskin::AttachResult attached = Skinning->attach(Node);
		if (!attached.hardware())
			std::cerr << "hwskinlife: the vertex program cannot draw \"" << file << "\".\n";
		return attached.hardware();
	}

	// Gives the model back, releases it from the mesh cache and removes its node.
	void forget()
	{
		scene::IAnimatedMesh* mesh = Node->getMesh();
		Skinning->forget(mesh);
		Node->remove();
		Node = 0;
		Device->getSceneManager()->getMeshCache()->removeMesh(mesh);
	}

	// Clones of the character on a grid, each at its own point of the walk,
	// drawn for a few frames and removed.
	void spawnAndDraw(u32 clones)
	{
		std::vector<scene::ISceneNode*> spawned;
		const u32 columns = 20;
		const f32 frames = f32(Node->getEndFrame() - Node->getStartFrame() + 1);
		for (u32 c = 0; c < clones; ++c)
		{
			scene::IAnimatedMeshSceneNode* clone = static_cast<scene::IAnimatedMeshSceneNode*>(Node->clone());
			clone->setPosition(core::vector3df((f32(c % columns) - columns / 2.f) * GridStep, 0,
				f32(c / columns) * GridStep));
			clone->setCurrentFrame(Node->getStartFrame() + frames * f32(c) / f32(clones));
			spawned.push_back(clone);
		}
		// As a game's loop: the window's events are read every frame.
		for (u32 f = 0; f < FramesACycle && Device->run(); ++f)
			drawFrame(Device);
		for (scene::ISceneNode* clone : spawned)
			clone->remove();
	}

private:
	const Settings& Chosen;
	IrrlichtDevice* Device;
	hwskin::Skinning* Skinning;
	hwskin::MorphList Morphs; // of the model loaded last
	scene::IAnimatedMeshSceneNode* Node;
};

int runCycles(const Settings& settings)
{
	Scene scene(settings);
	if (!scene.device())
	{
		std::cerr << "hwskinlife: no OpenGL window could be opened.\n";
		return 1;
	}
	const bool models = settings.What == Run::Models;
	const u32 cycles = settings.Count > 0 ? u32(settings.Count) : models ? 100 : 60;
	if (!scene.show())
		return 1;
	std::vector<Sample> samples;
	for (u32 cycle = 1; cycle <= cycles; ++cycle)
	{
		if (models)
		{
			scene.forget();
			if (!scene.show())
				return 1;
		}
		scene.spawnAndDraw(models ? ModelClones : SpawnedClones);
		samples.push_back(sampleAt(cycle, scene.device()->getVideoDriver()));
		print(samples.back());
	}
	summarise(samples, "cycle", "cycle", 1);
	return 0;
}

// How often an acting character fades into another clip, and how long the
// fade takes (seconds).
const double SwitchSeconds = 3;
const f32 SwitchFadeSeconds = 0.5f;

// Each acting character fades into the next of the clips a game's
// characters switch between, by its place in the crowd and the switch's
// number: fades start, overlap and end all through the soak. (The column
// that blends by speed blends again in its next frame.) The fades started.
u32 switchClips(scene::ISceneManager* smgr, u32 switchNumber)
{
	u32 started = 0;
	const char* const clips[] = { "Walk", "Run", "Wave" };
	core::array<scene::ISceneNode*> characters;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	for (u32 i = 0; i < characters.size(); ++i)
		for (scene::ISceneNodeAnimator* animator : characters[i]->getAnimators())
			if (hwskin::ClipPlayer* player = dynamic_cast<hwskin::ClipPlayer*>(animator))
				started += player->play(clips[(i + switchNumber) % std::size(clips)], SwitchFadeSeconds)
					== hwskin::PlayResult::Playing;
	return started;
}

// The demo's crowd of the models, out of step, lit, drawn as fast as it can
// be for the minutes asked; acting, switching clips, when asked.
int runSoak(const Settings& settings)
{
	RunOptions options;
	options.DriverKey = '2';
	options.LightingKey = '1';
	options.OutOfStep = true;
	options.Models = settings.Models;
	options.Acting = settings.Acting;
	DemoDevice demo(askingFor(settings.Engine ? SkinningMode::Engine : SkinningMode::Hardware, options));
	if (!demo.device() || !demo.buildScene())
		return 1;
	const double seconds = 60 * (settings.Count > 0 ? settings.Count : 10);
	const auto start = std::chrono::steady_clock::now();
	const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
	std::vector<Sample> samples;
	u32 switches = 0, fades = 0;
	for (double next = 0; next <= seconds; next += settings.Every)
	{
		while (elapsed() < next && demo.device()->run())
		{
			if (settings.Acting && elapsed() >= SwitchSeconds * (switches + 1))
				fades += switchClips(demo.device()->getSceneManager(), ++switches);
			drawFrame(demo.device());
		}
		samples.push_back(sampleAt(next, demo.device()->getVideoDriver()));
		print(samples.back());
	}
	if (settings.Acting)
		std::printf("Fades into another clip: %u, in %u switches.\n", fades, switches);
	summarise(samples, "minute", "second", 60);
	printTurnFloors(samples);
	return 0;
}
} // namespace

int main(int argc, char** argv)
{
	hwskin::keepHeapResident();
	// Mesa's software renderer gives each of its threads buffers of its own,
	// grown when a frame first needs them, by megabytes, and which thread
	// meets that frame is the scheduler's choice: drawn on one thread, what
	// a run keeps is the same every run. (A renderer that has none of those
	// threads ignores the setting; one set by the user stands.)
#ifndef _WIN32
	setenv("LP_NUM_THREADS", "0", 0);
#endif
	Settings settings;
	if (!readArguments(argc, argv, settings))
	{
		std::cerr << Usage;
		return 2;
	}
	std::cout << (settings.What == Run::Soak ? "second" : "cycle")
			  << ",heap in use,resident,material renderers,textures" << std::endl;
	return settings.What == Run::Soak ? runSoak(settings) : runCycles(settings);
}
