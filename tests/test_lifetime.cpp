// A game's long run, played in minutes by hwskinlife: characters that come
// and go, models forgotten and loaded again, and the demo's cast drawn out of
// step. The memory the process keeps must not grow with them, and no vertex
// program may be built again for a model it was built for. (The sanitized
// build's allocator keeps freed memory on purpose: measured there, every
// figure would grow.)

#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// What hwskinlife's last two lines say.
struct Growth
{
	double HeapInUse = -1, Resident = -1; // bytes a cycle, or a minute
	double HeapTotal = -1, ResidentTotal = -1; // KB from the first tenth on
	int MaterialRenderers = -1, Textures = -1;
};

bool readGrowth(const std::string& output, Growth& growth)
{
	const size_t rate = output.find("\nGrowth a "), total = output.find("\nGrowth from ");
	if (rate == std::string::npos || total == std::string::npos)
		return false;
	char per[16], at[16];
	double from = 0;
	return std::sscanf(output.c_str() + rate, "\nGrowth a %15s from %15s %lf on: heap in use %lf bytes, resident size "
		"%lf bytes.", per, at, &from, &growth.HeapInUse, &growth.Resident) == 5
		&& std::sscanf(output.c_str() + total, "\nGrowth from %15s %lf to the end: heap in use %lf KB, resident size "
		"%lf KB, material renderers %d, textures %d.", at, &from, &growth.HeapTotal, &growth.ResidentTotal,
		&growth.MaterialRenderers, &growth.Textures) == 6;
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
	return true;
#else
	return false;
#endif
}

struct CycleCase : NamedCase
{
	const char* Arguments;
	bool Face = false; // of Blender's face, which morphs
};

class Cycles : public ::testing::TestWithParam<CycleCase>
{
};
} // namespace

// Bytes of heap a cycle may keep: a model's clones and its programs come to
// hundreds of kilobytes, a leak of anything a node or model holds shows.
const double CycleBytes = 4096;

TEST_P(Cycles, KeepNoMemoryAndBuildNoProgramAgain)
{
	if (sanitized())
		GTEST_SKIP() << "the sanitizer's allocator keeps what is freed";
	const CycleCase& c = GetParam();
	const Ended run = runIn(buildDirectory(), "hwskinlife", std::string(c.Arguments)
		+ (c.Face ? " --model " + (blenderFolder() / "face.glb").string() : ""));
	ASSERT_EQ(0, run.ExitCode) << run.Output;
	Growth growth;
	ASSERT_TRUE(readGrowth(run.Output, growth)) << run.Output;
	RecordProperty("HeapBytesACycle", std::to_string(growth.HeapInUse));
	RecordProperty("ResidentBytesACycle", std::to_string(growth.Resident));
	EXPECT_LE(growth.HeapInUse, CycleBytes) << run.Output;
	EXPECT_EQ(0, growth.MaterialRenderers) << run.Output;
	EXPECT_EQ(0, growth.Textures) << run.Output;
}

INSTANTIATE_TEST_SUITE_P(Lifetime, Cycles, ::testing::Values(
	CycleCase{ { "CharactersComeAndGoUnderHardwareSkinning" }, "spawn 60" },
	CycleCase{ { "CharactersComeAndGoUnderTheEngine" }, "spawn 60 --engine" },
	CycleCase{ { "ModelsAreForgottenAndLoadedAgain" }, "models 100" },
	CycleCase{ { "MorphingCharactersComeAndGoUnderHardwareSkinning" }, "spawn 60", true },
	CycleCase{ { "MorphingCharactersComeAndGoUnderTheEngine" }, "spawn 60 --engine", true },
	CycleCase{ { "MorphingModelsAreForgottenAndLoadedAgain" }, "models 100", true }),
	caseName<CycleCase>);

// The demo's cast out of step, acting, its characters fading into another
// clip every few seconds, for a little over two turns of the camera (the
// long soak is scripts/soak.sh). What a frame holds in the heap follows the
// camera's view, megabytes up and down each turn, and the resident size
// steps up as the heap settles; a leak raises the least heap in use a turn
// holds. 512 KB in 33 s is a leak of about 16 KB a second, of a few bytes a
// character a frame.
TEST(Lifetime, TheDemosCastActingOutOfStepKeepsItsMemoryForAMinute)
{
	if (sanitized())
		GTEST_SKIP() << "the sanitizer's allocator keeps what is freed";
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(60));
	const Ended run = runIn(buildDirectory(), "hwskinlife",
		"soak 1.2 --every 2 --acting --model dwarf-acting.glb --model " + directory.file("figure.x").string());
	ASSERT_EQ(0, run.ExitCode) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("figure.x\" stands in the crowd")) << "a cast: " << run.Output;
	unsigned fades = 0;
	const size_t switched = run.Output.find("\nFades into another clip: ");
	ASSERT_NE(std::string::npos, switched) << run.Output;
	ASSERT_EQ(1, std::sscanf(run.Output.c_str() + switched, "\nFades into another clip: %u", &fades));
	// 24 dwarves switch every 3 s, about 24 times in the 72 s; the figure
	// has none of the clips switched to. Well under that: 420.
	EXPECT_GE(fades, 420u) << "the acting dwarves fade every few seconds: " << run.Output;
	Growth growth;
	ASSERT_TRUE(readGrowth(run.Output, growth)) << run.Output;
	double firstTurn = 0, lastTurn = 0, from = 0;
	const size_t floors = run.Output.find("\nLeast heap in use over a camera turn: ");
	ASSERT_NE(std::string::npos, floors) << run.Output;
	ASSERT_EQ(3, std::sscanf(run.Output.c_str() + floors, "\nLeast heap in use over a camera turn: %lf KB from "
		"second %lf, %lf KB", &firstTurn, &from, &lastTurn)) << run.Output;
	RecordProperty("LeastHeapGrowthKB", std::to_string(lastTurn - firstTurn));
	RecordProperty("ResidentKB", std::to_string(growth.ResidentTotal));
	EXPECT_LT(lastTurn - firstTurn, 512) << run.Output;
	EXPECT_LT(growth.ResidentTotal, 16 * 1024) << run.Output;
	EXPECT_EQ(0, growth.MaterialRenderers) << run.Output;
	EXPECT_EQ(0, growth.Textures) << run.Output;
}
