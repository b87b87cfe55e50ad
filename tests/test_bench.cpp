// The benchmark runs every mode, writes its table and leaves screenshots in
// which the skinned modes draw the same crowd.

#include <hwskin/Heap.h>
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include "support/Fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace
{
const char* const Header = "mode,drawn,lighting,crowd,shadows,lod,morphs,characters,frames,seconds,fps,fps_min,fps_max,cpu_ms_per_frame,"
	"minor_faults_per_frame,system_share,ratio_to_none,pose_ms_per_frame,poses_per_frame";

// A quick run of the benchmark (42 characters, 3 frames, once) into a
// directory of its own, removed afterwards.
class Benchmark : public ::testing::Test
{
protected:
	// Runs the benchmark in `directory` (its working directory: the model
	// and the vertex programs); returns its exit code.
	int run(const std::string& options, const std::string& directory = buildDirectory())
	{
		const Ended ended = runCommand(directory, buildDirectory() + "/hwskinbench " + options
			+ " --frames 3 --warmup 1 --repeat 1 --sizes " + characters + " --out " + out);
		table = ended.Output;
		std::ifstream csv(out + "/bench.csv");
		for (std::string line; std::getline(csv, line);)
			rows.push_back(split(line));
		return ended.ExitCode;
	}

	static std::vector<std::string> split(const std::string& line)
	{
		std::vector<std::string> cells;
		std::istringstream in(line);
		for (std::string cell; std::getline(in, cell, ',');)
			cells.push_back(cell);
		return cells;
	}

	// The cell of a run's row (1 for the first run) in the named column.
	std::string cell(size_t row, const std::string& column) const
	{
		const std::vector<std::string>& header = rows.at(0);
		const size_t c = std::find(header.begin(), header.end(), column) - header.begin();
		return c < rows.at(row).size() ? rows[row][c] : "";
	}

	// The runs come lighting off, then on; in each, the groups of crowd,
	// shadows and levels of detail in turn; in each, the modes, the unskinned
	// one last and its own measure. Every run was drawn by the skinning it
	// names, and reports what it cost.
	struct Group
	{
		const char* Crowd;
		const char* Shadows;
		const char* Lod = "off";
		const char* Morphs = "played";
	};
	void expectRunsInOrder(const std::vector<const char*>& modes, const std::vector<Group>& crowds)
	{
		ASSERT_EQ(1 + 2 * modes.size() * crowds.size(), rows.size()) << "a header and every run";
		EXPECT_EQ(split(Header), rows[0]);
		for (size_t r = 1; r < rows.size(); ++r)
		{
			SCOPED_TRACE("row " + std::to_string(r));
			const size_t run = r - 1, group = run / modes.size();
			const std::string mode = modes[run % modes.size()];
			EXPECT_EQ(mode, cell(r, "mode"));
			EXPECT_EQ(mode, cell(r, "drawn"));
			EXPECT_EQ(group < crowds.size() ? "off" : "on", cell(r, "lighting"));
			EXPECT_EQ(crowds[group % crowds.size()].Crowd, cell(r, "crowd"));
			EXPECT_EQ(crowds[group % crowds.size()].Shadows, cell(r, "shadows"));
			EXPECT_EQ(crowds[group % crowds.size()].Lod, cell(r, "lod"));
			EXPECT_EQ(crowds[group % crowds.size()].Morphs, cell(r, "morphs"));
			EXPECT_EQ(characters, cell(r, "characters"));
			EXPECT_EQ("3", cell(r, "frames"));
			// With the heap kept, a frame may fault in nothing and take no
			// system time at all.
			EXPECT_GE(std::stod(cell(r, "minor_faults_per_frame")), 0);
			const double system = std::stod(cell(r, "system_share"));
			EXPECT_TRUE(system >= 0 && system < 1) << system;
			const double fps = std::stod(cell(r, "fps"));
			EXPECT_GT(fps, 0);
			EXPECT_EQ(cell(r, "fps"), cell(r, "fps_min")) << "one round: its own minimum and maximum";
			EXPECT_EQ(cell(r, "fps"), cell(r, "fps_max"));
			if (run % modes.size() == modes.size() - 1)
			{
				EXPECT_EQ("1.0000", cell(r, "ratio_to_none")) << "the unskinned run is its own measure";
			}
			// The table's row begins with the mode, its lighting, crowd, shadows,
			// levels of detail and morphs.
			EXPECT_TRUE(std::regex_search(table, std::regex("\n" + mode + " +" + cell(r, "lighting") + " +"
				+ cell(r, "crowd") + " +" + cell(r, "shadows") + " +" + cell(r, "lod") + " +" + cell(r, "morphs") + " +"
				+ characters + " +3 ")))
				<< table;
		}
		EXPECT_EQ(std::string::npos, table.find("(drawn by")) << table;
	}

	TemporaryDirectory Out;
	const std::string out = Out.path();
	std::string characters = "42";
	std::string table;
	std::vector<std::vector<std::string>> rows; // of bench.csv
};
} // namespace

TEST_F(Benchmark, MeasuresEveryModeAndShowsTheSameCrowd)
{
	EXPECT_EQ(0, run("")) << table;
	expectRunsInOrder({ "hardware", "engine", "none" }, { { "in-step", "off" } });

	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		const std::string suffix = std::string("-") + lighting + "-42.png";
		irr::video::IImage* hardware = loadImage(out + "/hardware" + suffix);
		irr::video::IImage* engine = loadImage(out + "/engine" + suffix);
		irr::video::IImage* none = loadImage(out + "/none" + suffix);
		ASSERT_TRUE(hardware && engine && none);
		EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.02) << "the crowd is in view";
		EXPECT_LT(differingFraction(hardware, engine, 8), 0.01);
		EXPECT_GT(differingFraction(none, engine, 8), 0.005) << "the bind pose differs";
		for (irr::video::IImage* image : { hardware, engine, none })
			image->drop();
	}
}

// Out of step, the rows come in pairs of crowds, each compared with its own
// unskinned run, and the screenshots of both crowds are kept apart.
TEST_F(Benchmark, OutOfStepAddsItsOwnRowsAndScreenshots)
{
	EXPECT_EQ(0, run("--out-of-step")) << table;
	expectRunsInOrder({ "hardware", "engine", "none" }, { { "in-step", "off" }, { "out-of-step", "off" } });

	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		const std::string suffix = std::string("-") + lighting + "-42";
		irr::video::IImage* hardware = loadImage(out + "/hardware" + suffix + "-out-of-step.png");
		irr::video::IImage* engine = loadImage(out + "/engine" + suffix + "-out-of-step.png");
		irr::video::IImage* inStep = loadImage(out + "/engine" + suffix + ".png");
		ASSERT_TRUE(hardware && engine && inStep);
		EXPECT_LT(differingFraction(hardware, engine, 8), 0.01);
		EXPECT_GT(differingFraction(inStep, engine, 8), 0.01) << "the crowds are drawn apart";
		for (irr::video::IImage* image : { hardware, engine, inStep })
			image->drop();
	}
}

// With --posing, rows of what posing the crowd costs the CPU follow the
// drawn runs, a way each, nothing drawn, the milliseconds in a column of
// their own; players sharing the poses of a crowd in step compute one pose
// a frame, and out of step one a character.
TEST_F(Benchmark, PosingAddsItsOwnRows)
{
	EXPECT_EQ(0, run("--posing")) << table;
	const std::vector<std::string> ways = { "engine", "engine-out-of-step", "player", "shared", "out-of-step", "blend" };
	ASSERT_GT(rows.size(), ways.size());
	const size_t first = rows.size() - ways.size();
	for (size_t w = 0; w < ways.size(); ++w)
	{
		SCOPED_TRACE(ways[w]);
		const size_t r = first + w;
		EXPECT_EQ("posing", cell(r, "mode"));
		EXPECT_EQ("none", cell(r, "drawn"));
		EXPECT_EQ(ways[w], cell(r, "crowd"));
		EXPECT_EQ(characters, cell(r, "characters"));
		EXPECT_GT(std::stod(cell(r, "pose_ms_per_frame")), 0);
		EXPECT_TRUE(std::regex_search(table, std::regex("\n" + ways[w] + " +" + characters + " +[0-9]"))) << table;
	}
	EXPECT_EQ("1.0", cell(first + 3, "poses_per_frame")) << "shared, in step";
	EXPECT_EQ(characters + ".0", cell(first + 4, "poses_per_frame")) << "shared, out of step";
	rows.resize(first);
	expectRunsInOrder({ "hardware", "engine", "none" }, { { "in-step", "off" } });
}

// With --dual-quaternion, hardware skinning is measured in both blends: each
// group of runs gains a hardware-dq row before the engine's, and its
// screenshot shows the same crowd, apart from the dwarf's bends.
TEST_F(Benchmark, DualQuaternionAddsItsOwnRowsAndScreenshots)
{
	EXPECT_EQ(0, run("--dual-quaternion")) << table;
	expectRunsInOrder({ "hardware", "hardware-dq", "engine", "none" }, { { "in-step", "off" } });

	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		const std::string suffix = std::string("-") + lighting + "-42.png";
		irr::video::IImage* dualQuaternion = loadImage(out + "/hardware-dq" + suffix);
		irr::video::IImage* engine = loadImage(out + "/engine" + suffix);
		irr::video::IImage* none = loadImage(out + "/none" + suffix);
		ASSERT_TRUE(dualQuaternion && engine && none);
		EXPECT_LT(differingFraction(dualQuaternion, engine, 8), 0.02);
		EXPECT_GT(differingFraction(none, dualQuaternion, 8), 0.005) << "the bind pose differs";
		for (irr::video::IImage* image : { dualQuaternion, engine, none })
			image->drop();
	}
}

// With --shadows, each group of runs comes again with the ground and the
// characters' stencil shadows: the screenshots show the shadows, the same in
// every skinning mode. A small crowd: the software renderer draws shadows
// slowly.
TEST_F(Benchmark, ShadowsAddTheirOwnRowsAndScreenshots)
{
	characters = "12";
	EXPECT_EQ(0, run("--shadows")) << table;
	expectRunsInOrder({ "hardware", "engine", "none" }, { { "in-step", "off" }, { "in-step", "on" } });

	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		const std::string suffix = std::string("-") + lighting + "-" + characters;
		irr::video::IImage* hardware = loadImage(out + "/hardware" + suffix + "-shadows.png");
		irr::video::IImage* engine = loadImage(out + "/engine" + suffix + "-shadows.png");
		irr::video::IImage* none = loadImage(out + "/none" + suffix + "-shadows.png");
		irr::video::IImage* unshadowed = loadImage(out + "/engine" + suffix + ".png");
		ASSERT_TRUE(hardware && engine && none && unshadowed);
		EXPECT_LT(differingFraction(hardware, engine, 8), 0.01);
		EXPECT_GT(differingFraction(none, engine, 8), 0.005) << "the bind pose's shadows differ";
		EXPECT_GT(differingFraction(unshadowed, engine, 8), 0.05) << "the ground and shadows are drawn";
		for (irr::video::IImage* image : { hardware, engine, none, unshadowed })
			image->drop();
	}
}

// With --lod, each group of runs comes again with levels of detail, in rows
// of their own, and their screenshots (named with lod) show the crowd as at
// full detail but for a few silhouette pixels.
TEST_F(Benchmark, LevelsOfDetailAddTheirOwnRowsAndScreenshots)
{
	EXPECT_EQ(0, run("--lod")) << table;
	expectRunsInOrder({ "hardware", "engine", "none" }, { { "in-step", "off", "off" }, { "in-step", "off", "on" } });

	for (const char* mode : { "hardware", "engine", "none" })
	{
		SCOPED_TRACE(mode);
		const std::string prefix = out + "/" + mode + "-off-42";
		irr::video::IImage* full = loadImage(prefix + ".png");
		irr::video::IImage* levelled = loadImage(prefix + "-lod.png");
		ASSERT_TRUE(full && levelled);
		EXPECT_GT(differingFraction(full, levelled, 0), 0) << "drawn at levels of detail";
		EXPECT_LT(differingFraction(full, levelled, 24), 0.02 * fractionNotColour(full, ClearColour, 8));
		full->drop();
		levelled->drop();
	}
}

// With --morphs, each group of runs comes three times: the characters'
// morph targets left out, held at 0 and held at 1. Held at 1, Blender's face
// smiles and blinks alike when the vertex program morphs it and when the
// CPU does; held at 0, it is the face without targets.
TEST_F(Benchmark, MorphsAddTheirOwnRowsAndScreenshots)
{
	EXPECT_EQ(0, run("--morphs --model " + (blenderFolder() / "face.glb").string())) << table;
	expectRunsInOrder({ "hardware", "engine", "none" },
		{ { "in-step", "off", "off", "off" }, { "in-step", "off", "off", "zero" }, { "in-step", "off", "off", "all" } });

	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		const std::string prefix = out + "/hardware-" + lighting + "-42-morphs-";
		irr::video::IImage* all = loadImage(prefix + "all.png");
		irr::video::IImage* zero = loadImage(prefix + "zero.png");
		irr::video::IImage* off = loadImage(prefix + "off.png");
		irr::video::IImage* engine = loadImage(out + "/engine-" + lighting + "-42-morphs-all.png");
		ASSERT_TRUE(all && zero && off && engine);
		EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.02) << "the crowd is in view";
		// The whole crowd in view: its faces are small, the jaw's move a few
		// pixels each.
		EXPECT_LT(differingFraction(all, engine, 8), 0.0002) << "the vertex program morphs as the CPU does";
		EXPECT_GT(differingFraction(all, zero, 8), 0.0005) << "the targets change the faces";
		EXPECT_LT(differingFraction(zero, off, 8), 0.0002) << "targets at 0 leave the faces as they are";
		for (irr::video::IImage* image : { all, zero, off, engine })
			image->drop();
	}
}

namespace
{
long pagesFaultedIn()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_minflt;
}

// Pages faulted in to allocate, fill and free, all together, as many
// blocks of a megabyte as a large crowd's frame allocates.
long faultsOfAFrame()
{
	const long before = pagesFaultedIn();
	std::vector<char*> blocks(96);
	for (char*& block : blocks)
	{
		block = static_cast<char*>(malloc(1 << 20));
		memset(block, 1, 1 << 20);
	}
	for (char* block : blocks)
		free(block);
	return pagesFaultedIn() - before;
}
} // namespace

// The C library's own rules give 96 MB back one way or another: blocks over
// its mapping threshold are unmapped when freed, and below it the heap's top
// is trimmed beyond twice that threshold (at most 64 MB). Kept, the second
// frame faults nothing in.
TEST(HeapChurn, MemoryAFrameFreesIsKeptForTheNext)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's allocator maps and unmaps large blocks by its own rules";
#endif
	hwskin::keepHeapResident();
	EXPECT_GT(faultsOfAFrame(), 20000) << "the first frame faults its memory in";
	EXPECT_LT(faultsOfAFrame(), 100);
}

// A heap faulted in at once serves a frame that first reaches the peak
// from memory.
TEST(HeapChurn, AHeapFaultedInAtOnceServesALaterPeak)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's allocator maps and unmaps large blocks by its own rules";
#endif
	hwskin::keepHeapResident();
	hwskin::faultHeapIn(128 << 20);
	EXPECT_LT(faultsOfAFrame(), 100) << "the first frame too";
}

// The C library must keep the memory that a frame frees for the next one:
// given back to the system, it is faulted in again on every frame, a few
// hundred megabytes at 672 characters, and the frame rate falls to a quarter
// (a slowdown the clock shows only now and then, as the heap's history
// decides). So, counted and not timed: a frame of a large crowd faults in few
// pages, in every mode, at full detail and at levels of detail (which draw
// from buffers of their own, with the indices in memory).
struct ChurnCase : NamedCase
{
	const char* Mode;
	char Lighting; // the demo's answer: '1' lit, '2' unlit
	const char* Crowd;
	const char* Lod;
};

class CrowdHeapChurn : public ::testing::TestWithParam<ChurnCase>
{
};

TEST_P(CrowdHeapChurn, AFrameOfALargeCrowdFaultsInFewPages)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's allocator maps and unmaps large blocks by its own rules";
#endif
	const ChurnCase& c = GetParam();
	TemporaryDirectory out;
	const unsigned frames = 6;
	const Ended run = runCommand(buildDirectory(), std::string("./hwskinbench --run ") + c.Mode + " " + c.Lighting + " "
		+ c.Crowd + " off " + c.Lod + " played 672 2 " + std::to_string(frames) + " " + out.file("still.png").string() + " ''");
	double seconds = 0, cpu = 0, system = 0, faults = -1;
	const size_t result = run.Output.find("RESULT");
	ASSERT_NE(std::string::npos, result) << run.Output;
	ASSERT_EQ(4, sscanf(run.Output.c_str() + result, "RESULT %lf %lf %lf %lf", &seconds, &cpu, &system, &faults))
		<< run.Output;
	// Measured over 3 frames: 6,000 to 48,000 a frame with the heap given
	// back (or none, when glibc happened to raise its thresholds early).
	// Kept, the renderer's heap still grew to its peak at a frame its
	// threads' timing picked, often a counted one: 36 MB, 9,200 pages at
	// once (seen on a busy machine: 0, 9,128 or 18,295 over 6 frames). The
	// benchmark faults the heap in before the first frame.
	EXPECT_LT(faults, 1000) << "over " << frames << " frames\n" << run.Output;
}

INSTANTIATE_TEST_SUITE_P(Crowds, CrowdHeapChurn, ::testing::Values(
	ChurnCase{ { "Hardware" }, "hardware", '2', "out-of-step", "off" },
	ChurnCase{ { "Engine" }, "engine", '2', "out-of-step", "off" },
	ChurnCase{ { "None" }, "none", '2', "out-of-step", "off" },
	ChurnCase{ { "HardwareAtLevelsOfDetail" }, "hardware", '2', "out-of-step", "on" },
	ChurnCase{ { "EngineAtLevelsOfDetailInStep" }, "engine", '2', "in-step", "on" },
	ChurnCase{ { "NoneAtLevelsOfDetailLit" }, "none", '1', "out-of-step", "on" }),
	caseName<ChurnCase>);

// A mode that did not run is never reported as run. Without its vertex
// programs, hardware skinning falls back to the engine's; with a model whose
// joints scale, the dual quaternion blend falls back to the linear one. The
// row says which skinning drew it, and the benchmark ends with exit code 1.
struct FallbackCase : NamedCase
{
	const char* Options;
	bool VertexPrograms;
	const char* Mode;
	const char* Drawn;
};

class BenchmarkFallback : public Benchmark, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(BenchmarkFallback, MarksTheRowOfAModeThatDidNotRun)
{
	namespace fs = std::filesystem;
	TemporaryDirectory work;
	for (const char* name : { "dwarf.x", "dwarf.tga", "HWSkinV.glsl", "HWSkinV_lights.glsl" })
		if (GetParam().VertexPrograms || fs::path(name).extension() != ".glsl")
			fs::copy_file(fs::path(buildDirectory()) / name, work.file(name));
	writeFile(work.file("bulging.x"), xfile::toText(figure::twistedTube(150, 1.5f)));

	EXPECT_EQ(1, run(GetParam().Options, work.path())) << table;
	bool marked = false;
	for (size_t r = 1; r < rows.size(); ++r)
		if (cell(r, "mode") == GetParam().Mode)
		{
			EXPECT_EQ(GetParam().Drawn, cell(r, "drawn")) << cell(r, "lighting");
			marked = true;
		}
		else
			EXPECT_EQ(cell(r, "mode"), cell(r, "drawn")) << "the other modes ran as asked";
	EXPECT_TRUE(marked) << table;
	EXPECT_TRUE(std::regex_search(table, std::regex("\\n" + std::string(GetParam().Mode) + " +off .*\\(drawn by "
		+ GetParam().Drawn + "\\)\\n")))
		<< table;
	EXPECT_NE(std::string::npos, table.find("Not every mode ran as asked")) << table;
}

INSTANTIATE_TEST_SUITE_P(Modes, BenchmarkFallback, ::testing::Values(
	FallbackCase{ { "HardwareWithoutItsVertexPrograms" }, "", false, "hardware", "engine" },
	FallbackCase{ { "DualQuaternionOfJointsThatScale" }, "--dual-quaternion --model bulging.x", true, "hardware-dq",
		"hardware" }),
	caseName<FallbackCase>);

// A run whose screenshot cannot be written fails with a message, rather
// than report a result with no picture to show for it.
TEST(BenchmarkRun, FailsWhenItsScreenshotCannotBeWritten)
{
	TemporaryDirectory out;
	const std::string png = out.path() + "/no-such-folder/hardware-off-1.png";
	const Ended run = runCommand(buildDirectory(), "./hwskinbench --run hardware 2 in-step off off played 1 0 1 " + png + " ''");
	EXPECT_EQ(1, run.ExitCode) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("The screenshot " + png + " could not be written.\n")) << run.Output;
}
