// Compares the frame rates of the three skinning modes: hardware (vertex
// program), engine (CPU) and none, with lighting off and on, for the demo's
// crowd of 42 and for larger crowds; with --out-of-step, for the crowd in step
// and for the crowd out of step, where skinning on the CPU costs per character;
// with --dual-quaternion, also hardware skinning that blends the joints as
// dual quaternions (mode hardware-dq); with --shadows, also every run with the
// demo's ground and stencil shadows (column shadows on); with --lod, also
// every run with each character drawn at a level of detail chosen by its size
// on the screen (column lod on); with --posing, also rows of what posing the
// crowd costs the CPU a frame (mode posing, the way in the crowd column, the
// milliseconds in column pose_ms_per_frame: see PosingCost.h); with
// --morphs, instead of the crowd's morph targets played as the model's
// animation says (column morphs played), every run three times: the
// targets left out of the characters (off), every target held at weight 0
// (zero), and every target held at weight 1 (all).
//
//   hwskinbench [--frames N] [--warmup N] [--repeat N] [--sizes 42,168,672] [--out DIR] [--out-of-step]
//               [--dual-quaternion] [--shadows] [--lod] [--posing] [--morphs] [--model FILE] [--animation NAME]
//
// Every run builds the demo's own scene in a fresh process (the skinning
// callback lives as long as its process), holds the camera where it sees the
// whole crowd, draws the warm-up frames and then the counted frames as fast
// as it can; each is run --repeat times, in rounds, and the table shows the
// medians with the slowest and fastest rounds, the page faults a frame and
// the system's share of the CPU time, and warns of rounds more than 20%
// apart. Each run says which skinning really drew it: a mode that did not
// run (hardware skinning without its vertex program, the dual quaternion
// blend of joints that scale) is marked, and ends the benchmark with exit
// code 1, as does a run that fails. The table goes to the console and to
// DIR/bench.csv, and every
// mode leaves a screenshot DIR/<mode>-<lighting>-<characters>.png (the crowd
// out of step: <mode>-<lighting>-<characters>-out-of-step.png; with shadows,
// -shadows before .png; at levels of detail, -lod before .png; with morph
// targets held or left out, -morphs-<off|zero|all> before .png) taken at the
// same moment, so the modes can be seen to draw the same crowd.
// Run it in the demo's working directory (the build directory). With --model
// the crowd is of that character, framed by its size (given more than once,
// of those characters, a column each in turn, as in the demo); a file that
// cannot be loaded ends the benchmark with exit code 2 before anything is
// written. --animation chooses the animation of a glTF model.

#include "ChildProcess.h"
#include "PosingCost.h"
#include "Demo.h"
#include <hwskin/Heap.h>
#include <hwskin/Morphing.h>
#include <hwskin/SafeLoad.h>
#include "SkinningMode.h"
#include "StillFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

using namespace irr;
using namespace hwskin;

namespace
{
struct Lighting
{
	const char* Name;
	char LightingKey;
};
const Lighting Lightings[] = { { "off", '2' }, { "on", '1' } };

struct Crowd
{
	const char* Name;
	bool OutOfStep;
};
const Crowd Crowds[] = { { "in-step", false }, { "out-of-step", true } };

// Shadows, and levels of detail: off, and on when asked for.
struct Switch
{
	const char* Name;
	bool On;
};
const Switch OffAndOn[] = { { "off", false }, { "on", true } };

// The characters' morph targets: as the animation plays them, or (with
// --morphs) left out, every one held at 0, every one held at 1.
struct MorphState
{
	const char* Name;
	bool Added;
	f32 HeldWeight; // NaN: as the animation plays
};
const MorphState Played = { "played", true, NAN };
const MorphState MorphStates[] = { { "off", false, NAN }, { "zero", true, 0.f }, { "all", true, 1.f } };

const MorphState* morphStateNamed(const char* name)
{
	for (const MorphState& state : MorphStates)
		if (strcmp(state.Name, name) == 0)
			return &state;
	return &Played;
}

// Holds every target of every character at `weight`.
void holdMorphs(scene::ISceneManager* smgr, f32 weight)
{
	core::array<scene::ISceneNode*> characters;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	for (u32 c = 0; c < characters.size(); ++c)
		if (hwskin::MorphWeights* weights = hwskin::morphsOf(characters[c]))
			for (u32 p = 0; p < weights->parts().size(); ++p)
				for (u32 t = 0; t < weights->parts()[p].Targets.size(); ++t)
					weights->set(p, t, weight);
}

// How long one measured run may take (seconds).
const double RunSeconds = 900;

// Rounds of one configuration whose times differ by more than this share
// were not measured in one steady state.
const double SteadySpread = 0.2;

// What the process has used so far: CPU seconds (all threads), the system's
// share of them, and page faults that found the page in memory (on Windows,
// all page faults).
struct Usage
{
	double CpuSeconds = 0;
	double SystemSeconds = 0;
	double MinorFaults = 0;
};

#ifdef _WIN32
Usage usageNow()
{
	// Both times count in 100 ns steps.
	FILETIME created, ended, kernel, user;
	GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
	const auto seconds = [](const FILETIME& t) { return 1e-7 * (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime); };
	PROCESS_MEMORY_COUNTERS memory = {};
	GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
	return { seconds(kernel) + seconds(user), seconds(kernel), double(memory.PageFaultCount) };
}
#else
Usage usageNow()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	const double system = usage.ru_stime.tv_sec + 1e-6 * usage.ru_stime.tv_usec;
	return { usage.ru_utime.tv_sec + 1e-6 * usage.ru_utime.tv_usec + system, system, double(usage.ru_minflt) };
}
#endif

double secondsNow()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A crowd of about `characters` on a grid a little wider than deep, like the demo's.
CrowdLayout layoutFor(u32 characters)
{
	CrowdLayout layout;
	layout.Rows = core::max_(1u, u32(std::lround(std::sqrt(characters * 6.0 / 7.0))));
	layout.Columns = (characters + layout.Rows - 1) / layout.Rows;
	return layout;
}

// One measured run in this process; prints one result line for the parent,
// or, when the run is not complete, a message and exit code 1.
int runOne(SkinningMode mode, char lighting, const char* crowd, const char* shadows, const char* lod,
	const MorphState& morphs, u32 characters, u32 warmup, u32 frames, const std::string& png, const std::string& animation,
	const std::vector<std::string>& models)
{
	RunOptions options;
	options.DriverKey = '2';
	options.LightingKey = lighting;
	options.OutOfStep = strcmp(crowd, Crowds[1].Name) == 0;
	options.Shadows = strcmp(shadows, OffAndOn[1].Name) == 0;
	options.LevelsOfDetail = strcmp(lod, OffAndOn[1].Name) == 0;
	options.Morphs = morphs.Added;
	options.Models = models;
	options.Animation = animation;
	options = askingFor(mode, options);
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return 1;
	const CrowdLayout layout = layoutFor(characters);
	// Light circles start at the clock's time when they are made: start them
	// at 0 so every run's screenshot has the same lights.
	device->getTimer()->setTime(0);
	if (!demo.buildScene(layout))
		return 1;
	scene::ISceneManager* smgr = device->getSceneManager();
	if (!std::isnan(morphs.HeldWeight))
		holdMorphs(smgr, morphs.HeldWeight);
	holdCameraOverCrowd(smgr->getActiveCamera(), layout, demo.framing());

	// A window closed early (device->run() false) ends the loop before all
	// its frames, perhaps before the counted ones began.
	double start = 0;
	Usage before;
	u32 drawn = 0;
	for (; drawn < warmup + frames && device->run(); ++drawn)
	{
		if (drawn == warmup)
		{
			start = secondsNow();
			before = usageNow();
		}
		drawFrame(device);
	}
	const double end = secondsNow();
	const Usage after = usageNow();
	if (drawn < warmup + frames)
	{
		fprintf(stderr, "The window closed after %u of %u frames (%u warm-up, %u counted): the run is not "
			"complete.\n", drawn, warmup + frames, warmup, frames);
		return 1;
	}
	printf("RESULT %.6f %.6f %.6f %.0f %s\n", end - start, after.CpuSeconds - before.CpuSeconds,
		after.SystemSeconds - before.SystemSeconds, after.MinorFaults - before.MinorFaults,
		modeName(skinningDrawn(smgr, options)));
	fflush(stdout);

	video::IImage* still = drawStill(device, 1000, options.OutOfStep);
	const bool written = still && device->getVideoDriver()->writeImageToFile(still, png.c_str());
	if (still)
		still->drop();
	if (!written)
	{
		fprintf(stderr, "The screenshot %s could not be %s.\n", png.c_str(), still ? "written" : "read");
		return 1;
	}
	return 0;
}

// One run's measures, as the child reports them; Drawn is the skinning that
// really drew it.
struct Result
{
	double Seconds = 0;
	double CpuSeconds = 0;
	double SystemSeconds = 0;
	double MinorFaults = 0;
	std::string Drawn;
	bool Ok = false;
};

// How a child ended, for a message.
std::string endingOf(const ChildResult& child)
{
	switch (child.End)
	{
	case ChildResult::NotStarted:
		return "it could not be started";
	case ChildResult::Signalled:
		return crashName(child.Code);
	case ChildResult::TimedOut:
		return "out of time";
	case ChildResult::Exited:
		break;
	}
	return "exit code " + std::to_string(child.Code);
}

// Runs one measurement in a fresh process of this program. A run that fails
// says why on the console.
Result measure(SkinningMode mode, const Lighting& lighting, const Crowd& crowd, const Switch& shadows,
	const Switch& lod, const MorphState& morphs, u32 characters, u32 warmup, u32 frames, const std::string& png,
	const std::string& animation, const std::vector<std::string>& models)
{
	std::vector<std::string> arguments = { thisProgram(), "--run", modeName(mode),
		std::string(1, lighting.LightingKey), crowd.Name, shadows.Name, lod.Name, morphs.Name,
		std::to_string(characters), std::to_string(warmup),
		std::to_string(frames), png, animation };
	arguments.insert(arguments.end(), models.begin(), models.end());
	const ChildResult child = runChild(arguments, RunSeconds);
	Result result;
	bool reported = false;
	std::string said;
	std::istringstream lines(child.Output);
	for (std::string line; std::getline(lines, line);)
	{
		char drawn[16] = "";
		if (sscanf(line.c_str(), "RESULT %lf %lf %lf %lf %15s", &result.Seconds, &result.CpuSeconds,
				&result.SystemSeconds, &result.MinorFaults, drawn) == 5)
		{
			result.Drawn = drawn;
			reported = true;
		}
		else if (!line.empty())
			said = line;
	}
	result.Ok = reported && child.End == ChildResult::Exited && child.Code == 0;
	if (!result.Ok)
		fprintf(stderr, "  The run failed (%s): %s\n", endingOf(child).c_str(), said.c_str());
	return result;
}

// One crowd size, lighting, crowd, shadowing, level of detail and mode, with
// the results of its runs.
struct Configuration
{
	u32 Size;
	u32 Characters;
	SkinningMode Skinning;
	const Lighting* Light;
	const Crowd* Steps;
	const Switch* Shadows;
	const Switch* Detail;
	const MorphState* Morphs;
	std::vector<Result> Results;
};

// A configuration's runs that worked: the median one by time, and the
// fastest and slowest times (no run Ok when none worked). Drawn names a
// skinning other than the configuration's when any run was drawn by it.
struct Summary
{
	Result Median;
	double Fastest = 0;
	double Slowest = 0;
	std::string Drawn;
};

Summary summarise(const Configuration& configuration)
{
	std::vector<Result> results;
	for (const Result& r : configuration.Results)
		if (r.Ok)
			results.push_back(r);
	Summary summary;
	summary.Drawn = results.empty() ? "failed" : modeName(configuration.Skinning);
	if (results.empty())
		return summary;
	std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.Seconds < b.Seconds; });
	summary.Median = results[results.size() / 2];
	summary.Fastest = results.front().Seconds;
	summary.Slowest = results.back().Seconds;
	for (const Result& r : results)
		if (r.Drawn != modeName(configuration.Skinning))
			summary.Drawn = r.Drawn;
	return summary;
}

std::vector<u32> parseSizes(const char* text)
{
	std::vector<u32> sizes;
	for (const char* p = text; *p;)
	{
		char* end = 0;
		const unsigned long n = strtoul(p, &end, 10);
		if (end == p || n == 0)
			return {};
		sizes.push_back(u32(n));
		p = *end == ',' ? end + 1 : end;
	}
	return sizes;
}

// The CPU time posing the crowd takes a frame, in each way PosingCost.h
// names, for the table and the CSV (mode "posing", the way in the crowd
// column); false when the model cannot be posed.
bool addPosingRows(const std::string& model, const std::vector<u32>& sizes, u32 frames, u32 repeat, FILE* csv)
{
	std::vector<std::vector<posing::Timing>> bySize;
	std::string why;
	fprintf(stderr, "Posing the crowds, %u frames, %u rounds...\n", frames, repeat);
	if (!posing::timePosing(model, sizes, frames, repeat, bySize, why))
	{
		printf("\nPosing could not be measured: %s.\n", why.c_str());
		return false;
	}
	printf("\nPosing (the CPU's time a frame, nothing drawn)\n%-19s %10s %9s %17s %8s\n", "way", "characters",
		"ms/f", "fastest-slowest", "poses/f");
	for (size_t s = 0; s < bySize.size(); ++s)
		for (int way = 0; way < posing::Ways; ++way)
		{
			const posing::Timing& t = bySize[s][size_t(way)];
			printf("%-19s %10u %9.3f %8.3f-%-8.3f %8.1f\n", posing::WayNames[way], sizes[s], t.Ms, t.Fastest,
				t.Slowest, t.Poses);
			fprintf(csv, "posing,none,off,%s,off,off,played,%u,%u,%.4f,,,,,,,,%.4f,%.1f\n", posing::WayNames[way], sizes[s],
				frames, t.Ms * frames / 1000, t.Ms, t.Poses);
		}
	return true;
}
} // namespace

int main(int argc, char** argv)
{
	hwskin::keepHeapResident();
	const int probed = hwskin::runProbeIfAsked(argc, argv);
	if (probed >= 0)
		return probed;
	// --run MODE LIGHTING CROWD SHADOWS LOD MORPHS CHARACTERS WARMUP FRAMES
	// PNG ANIMATION [MODEL...]: the models, if any, follow the run's settings.
	SkinningMode runMode;
	if (argc >= 13 && strcmp(argv[1], "--run") == 0 && modeNamed(argv[2], runMode) && atoi(argv[10]) > 0)
	{
		// The renderer's heap reaches its peak (up to 134 MB at 672
		// characters) at a frame its threads' timing picks, warm-up or
		// counted: faulted in now, that growth costs no frame its pages.
		// Faulting in costs time too (0.7 s for 192 MB here): as much as
		// the crowd needs.
		hwskin::faultHeapIn(std::size_t(atoi(argv[8])) * (256 << 10));
		return runOne(runMode, argv[3][0], argv[4], argv[5], argv[6], *morphStateNamed(argv[7]), u32(atoi(argv[8])),
			u32(atoi(argv[9])), u32(atoi(argv[10])), argv[11], argv[12], std::vector<std::string>(argv + 13, argv + argc));
	}

	u32 frames = 60, warmup = 10, repeat = 3;
	std::vector<u32> sizes = { 42, 168, 672 };
	std::string out = ".";
	std::vector<std::string> models;
	std::string animation;
	u32 crowds = 1, shadowings = 1, lods = 1;
	std::vector<const MorphState*> morphStates = { &Played };
	bool dualQuaternion = false, posingToo = false;
	int i = 1;
	for (; i < argc; ++i)
	{
		const bool hasValue = i + 1 < argc;
		if (strcmp(argv[i], "--out-of-step") == 0)
			crowds = 2;
		else if (strcmp(argv[i], "--dual-quaternion") == 0)
			dualQuaternion = true;
		else if (strcmp(argv[i], "--shadows") == 0)
			shadowings = 2;
		else if (strcmp(argv[i], "--lod") == 0)
			lods = 2;
		else if (strcmp(argv[i], "--posing") == 0)
			posingToo = true;
		else if (strcmp(argv[i], "--morphs") == 0)
			morphStates = { &MorphStates[0], &MorphStates[1], &MorphStates[2] };
		else if (hasValue && strcmp(argv[i], "--frames") == 0)
			frames = u32(atoi(argv[++i]));
		else if (hasValue && strcmp(argv[i], "--warmup") == 0)
			warmup = u32(atoi(argv[++i]));
		else if (hasValue && strcmp(argv[i], "--repeat") == 0)
			repeat = u32(atoi(argv[++i]));
		else if (hasValue && strcmp(argv[i], "--sizes") == 0)
			sizes = parseSizes(argv[++i]);
		else if (hasValue && strcmp(argv[i], "--out") == 0)
			out = argv[++i];
		else if (hasValue && strcmp(argv[i], "--model") == 0)
			models.push_back(argv[++i]);
		else if (hasValue && strcmp(argv[i], "--animation") == 0)
			animation = argv[++i];
		else
			break;
	}
	if (i != argc || frames == 0 || repeat == 0 || sizes.empty())
	{
		fprintf(stderr, "usage: %s [--frames N] [--warmup N] [--repeat N] [--sizes 42,168,672] [--out DIR]"
			" [--out-of-step] [--dual-quaternion] [--shadows] [--lod] [--posing] [--morphs] [--model FILE]"
			" [--animation NAME]\n",
			argv[0]);
		return 2;
	}
	hwskin::CopyFolder copies;
	for (std::string& model : models)
		if ((model = hwskin::cleanCopy(model, animation, copies, std::cerr)).empty())
			return 2;

	const std::string csvFile = out + "/bench.csv";
	FILE* csv = fopen(csvFile.c_str(), "w");
	if (!csv)
	{
		fprintf(stderr, "Cannot write %s\n", csvFile.c_str());
		return 1;
	}

	std::vector<Configuration> configurations;
	for (u32 size : sizes)
		for (const Lighting& lighting : Lightings)
			for (u32 crowd = 0; crowd < crowds; ++crowd)
				for (u32 shadowing = 0; shadowing < shadowings; ++shadowing)
					for (u32 lod = 0; lod < lods; ++lod)
						for (const MorphState* morphs : morphStates)
							for (SkinningMode mode : SkinningModes)
								if (dualQuaternion || mode != SkinningMode::HardwareDualQuaternion)
									configurations.push_back({ size, layoutFor(size).Columns * layoutFor(size).Rows,
										mode, &lighting, &Crowds[crowd], &OffAndOn[shadowing], &OffAndOn[lod], morphs,
										{} });

	// Rounds over all configurations, so that a slow spell of the machine
	// falls on every mode alike; the table shows each one's median.
	const u32 runs = configurations.size() * repeat;
	u32 run = 0;
	for (u32 round = 1; round <= repeat; ++round)
	{
		for (Configuration& c : configurations)
		{
			const char* name = modeName(c.Skinning);
			fprintf(stderr, "[%u/%u] round %u: %s skinning, lighting %s, %u characters %s, shadows %s, levels of "
				"detail %s, morphs %s, %u + %u frames...\n", ++run, runs, round, name, c.Light->Name, c.Characters,
				c.Steps->Name, c.Shadows->Name, c.Detail->Name, c.Morphs->Name, warmup, frames);
			const std::string png = out + "/" + name + "-" + c.Light->Name + "-" + std::to_string(c.Characters)
				+ (c.Steps->OutOfStep ? "-out-of-step" : "") + (c.Shadows->On ? "-shadows" : "")
				+ (c.Detail->On ? "-lod" : "") + (c.Morphs != &Played ? std::string("-morphs-") + c.Morphs->Name : "")
				+ ".png";
			c.Results.push_back(measure(c.Skinning, *c.Light, *c.Steps, *c.Shadows, *c.Detail, *c.Morphs, c.Size,
				warmup, frames, png, animation, models));
		}
	}

	fprintf(csv, "mode,drawn,lighting,crowd,shadows,lod,morphs,characters,frames,seconds,fps,fps_min,fps_max,cpu_ms_per_frame,"
		"minor_faults_per_frame,system_share,ratio_to_none,pose_ms_per_frame,poses_per_frame\n");
	printf("%-11s %-8s %-11s %-7s %-4s %-6s %10s %6s %8s %8s %15s %9s %9s %5s %8s\n", "mode", "lighting", "crowd",
		"shadows", "lod", "morphs", "characters", "frames", "seconds", "fps", "fps min-max", "cpu ms/f", "faults/f", "sys", "vs none");
	bool allOk = true;
	std::string warnings;
	for (size_t c = 0; c < configurations.size(); ++c)
	{
		const Configuration& configuration = configurations[c];
		// The unskinned run of the same size, lighting, crowd, shadowing and
		// level of detail ends each group of modes.
		const size_t group = dualQuaternion ? 4 : 3;
		const Result none = summarise(configurations[c - c % group + group - 1]).Median;
		const Summary summary = summarise(configuration);
		const Result& r = summary.Median;
		const char* name = modeName(configuration.Skinning);
		const bool asked = summary.Drawn == name;
		const double fps = r.Ok ? frames / r.Seconds : 0;
		const double slowest = r.Ok ? frames / summary.Slowest : 0, fastest = r.Ok ? frames / summary.Fastest : 0;
		const double ratio = none.Ok && r.Ok ? none.Seconds / r.Seconds : 0;
		const double cpuMs = 1000 * r.CpuSeconds / frames, faults = r.MinorFaults / frames;
		const double system = r.CpuSeconds > 0 ? r.SystemSeconds / r.CpuSeconds : 0;
		allOk = allOk && r.Ok && asked;
		const std::string note = !r.Ok ? "  (failed)" : asked ? "" : "  (drawn by " + summary.Drawn + ")";
		printf("%-11s %-8s %-11s %-7s %-4s %-6s %10u %6u %8.2f %8.2f %7.2f-%-7.2f %9.2f %9.0f %4.0f%% %8.2f%s\n",
			name, configuration.Light->Name, configuration.Steps->Name, configuration.Shadows->Name,
			configuration.Detail->Name, configuration.Morphs->Name, configuration.Characters, frames, r.Seconds, fps, slowest, fastest, cpuMs, faults, 100 * system, ratio,
			note.c_str());
		fprintf(csv, "%s,%s,%s,%s,%s,%s,%s,%u,%u,%.4f,%.3f,%.3f,%.3f,%.3f,%.1f,%.4f,%.4f,,\n", name,
			summary.Drawn.c_str(), configuration.Light->Name, configuration.Steps->Name, configuration.Shadows->Name,
			configuration.Detail->Name, configuration.Morphs->Name, configuration.Characters, frames, r.Seconds, fps, slowest, fastest, cpuMs, faults, system, ratio);
		if (r.Ok && summary.Slowest > (1 + SteadySpread) * summary.Fastest)
		{
			char line[320];
			snprintf(line, sizeof line, "Warning: the rounds of %s, lighting %s, %u characters %s, shadows %s, levels of "
				"detail %s, morphs %s differ by %.0f%% (%.2f to %.2f fps), more than %.0f%%: they were not measured in one "
				"steady state.\n", name, configuration.Light->Name, configuration.Characters, configuration.Steps->Name,
				configuration.Shadows->Name, configuration.Detail->Name, configuration.Morphs->Name,
				100 * (summary.Slowest / summary.Fastest - 1), slowest, fastest, 100 * SteadySpread);
			warnings += line;
		}
	}
	if (posingToo)
		allOk = addPosingRows(models.empty() ? "dwarf.x" : models[0], sizes, frames, repeat, csv) && allOk;
	fclose(csv);
	printf("\nMedians of %u runs each. Written: %s and one screenshot per mode in %s\n", repeat,
		csvFile.c_str(), out.c_str());
	if (!warnings.empty())
		printf("\n%s", warnings.c_str());
	if (!allOk)
		printf("\nNot every mode ran as asked: see the rows marked (failed) or (drawn by ...).\n");
	return allOk ? 0 : 1;
}
