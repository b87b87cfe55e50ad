// The benchmark runs every mode, writes its table and leaves screenshots in
// which the skinned modes draw the same crowd.

#include "Heap.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace
{
// A quick run of the benchmark (42 characters, 3 frames, once) into a
// directory of its own, removed afterwards.
class Benchmark : public ::testing::Test
{
protected:
	void run(const std::string& options)
	{
		table = commandOutput("cd " + buildDirectory() + " && ./hwskinbench " + options
			+ " --frames 3 --warmup 1 --repeat 1 --sizes 42 --out " + out + " 2>/dev/null; echo \"exit $?\"");
		EXPECT_NE(std::string::npos, table.find("exit 0")) << table;
		std::ifstream csv(out + "/bench.csv");
		for (std::string line; std::getline(csv, line);)
			rows.push_back(line);
	}

	// The runs come lighting off, then on; in each, the crowds in turn; in
	// each, the modes, the unskinned one last and its own measure.
	void expectRunsInOrder(const std::vector<const char*>& modes, const std::vector<const char*>& crowds)
	{
		for (size_t r = 1; r < rows.size(); ++r)
		{
			const size_t run = r - 1, group = run / modes.size();
			const std::string start = std::string(modes[run % modes.size()]) + ","
				+ (group < crowds.size() ? "off" : "on") + "," + crowds[group % crowds.size()] + ",42,3,";
			EXPECT_EQ(0u, rows[r].find(start)) << rows[r];
			if (run % modes.size() == modes.size() - 1)
			{
				EXPECT_EQ(",1.0000", rows[r].substr(rows[r].size() - 7)) << "the unskinned run is its own measure";
			}
		}
	}

	TemporaryDirectory Out;
	const std::string out = Out.path();
	std::string table;
	std::vector<std::string> rows; // of bench.csv
};
} // namespace

TEST_F(Benchmark, MeasuresEveryModeAndShowsTheSameCrowd)
{
	run("");
	ASSERT_EQ(7u, rows.size()) << "a header and six runs";
	EXPECT_EQ("mode,lighting,crowd,characters,frames,seconds,fps,cpu_ms_per_frame,ratio_to_none", rows[0]);
	for (const char* mode : { "hardware", "engine", "none" })
		for (const char* lighting : { "off", "on" })
		{
			const std::string run = std::string(mode) + "," + lighting + ",in-step,42,3,";
			bool found = false;
			for (const std::string& row : rows)
				found = found || row.rfind(run, 0) == 0;
			EXPECT_TRUE(found) << run;
			EXPECT_NE(std::string::npos, table.find(std::string(mode))) << table;
		}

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
	run("--out-of-step");
	EXPECT_NE(std::string::npos, table.find("out-of-step")) << table;
	ASSERT_EQ(13u, rows.size()) << "a header and twelve runs";
	expectRunsInOrder({ "hardware", "engine", "none" }, { "in-step", "out-of-step" });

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

// With --dual-quaternion, hardware skinning is measured in both blends: each
// group of runs gains a hardware-dq row before the engine's, and its
// screenshot shows the same crowd, apart from the dwarf's bends.
TEST_F(Benchmark, DualQuaternionAddsItsOwnRowsAndScreenshots)
{
	run("--dual-quaternion");
	ASSERT_EQ(9u, rows.size()) << "a header and eight runs";
	expectRunsInOrder({ "hardware", "hardware-dq", "engine", "none" }, { "in-step" });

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
	keepHeapResident();
	EXPECT_GT(faultsOfAFrame(), 20000) << "the first frame faults its memory in";
	EXPECT_LT(faultsOfAFrame(), 100);
}

// The C library must keep the memory that a frame frees for the next one:
// given back to the system, it is faulted in again on every frame, a few
// hundred megabytes at 672 characters, and the frame rate falls to a quarter
// (a slowdown the clock shows only now and then, as the heap's history
// decides). So, counted and not timed: a frame of a large crowd out of step
// faults in few pages, in every mode.
TEST(HeapChurn, AFrameOfALargeCrowdFaultsInFewPages)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's allocator maps and unmaps large blocks by its own rules";
#endif
	TemporaryDirectory out;
	const unsigned frames = 6;
	for (const char* mode : { "1", "2", "3" })
	{
		SCOPED_TRACE(std::string("skinning ") + mode);
		const std::string output = commandOutput("cd " + buildDirectory() + " && ./hwskinbench --run " + mode
			+ " linear 2 out-of-step 672 2 " + std::to_string(frames) + " " + out.path() + "/still.png");
		double seconds = 0, cpu = 0, faults = -1;
		ASSERT_EQ(3, sscanf(output.c_str() + std::min(output.size(), output.find("RESULT")), "RESULT %lf %lf %lf",
			&seconds, &cpu, &faults)) << output;
		// Measured over 3 frames: 6,000 to 48,000 a frame with the heap given
		// back (or none, when glibc happened to raise its thresholds early);
		// none kept, or 9,000 once, when a block beyond what the heap takes
		// (32 MB) is first made.
		EXPECT_LT(faults / frames, 3000) << output;
	}
}
