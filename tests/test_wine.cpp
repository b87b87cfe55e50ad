// The Windows build of the demo (scripts/windows-build.sh) run under Wine on
// the display, as a Windows user runs it: answered on the console, its window
// found by its caption, read and closed through the X server.

#include "Demo.h"
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace irr;

namespace
{
// The folder of the Windows build, and the Wine prefix the tests run in.
const std::string WindowsDirectory = WINDOWS_DEMO_DIR;
const std::string Prefix = WINE_PREFIX;

// Runs a Windows program under Wine in the tests' prefix. Wine's own notes
// are left out; a fresh prefix does not offer to fetch .NET or a browser.
std::vector<std::string> underWine(const std::string& program)
{
	return { "/usr/bin/env", "WINEPREFIX=" + Prefix, "WINEDEBUG=-all",
		"WINEDLLOVERRIDES=mscoree,mshtml=", "wine", program };
}

class UnderWine : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		// Making a fresh prefix takes Wine half a minute: done once, before
		// any window is waited for.
		commandOutput("env WINEPREFIX=" + Prefix
			+ " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= timeout 300 sh -c 'wineboot -i && wineserver -w'");
	}

	void SetUp() override
	{
		ASSERT_TRUE(std::filesystem::exists(WindowsDirectory + "/hwskinning.exe"))
			<< "no Windows build in " << WindowsDirectory << ": run scripts/windows-build.sh";
		ASSERT_TRUE(std::filesystem::exists(Prefix + "/system.reg")) << "Wine made no prefix in " << Prefix;
	}
};

struct WineRun : NamedCase
{
	const char* Answers;
	const char* Caption; // the caption up to the frame rate
	const char* Output;  // expected on standard output, or empty
};

class WindowsDemoUnderWine : public UnderWine, public ::testing::WithParamInterface<WineRun>
{
};

TEST_P(WindowsDemoUnderWine, ShowsTheCrowdAndEndsWhenTheWindowIsClosed)
{
	const WineRun& c = GetParam();
	DemoProcess demo(c.Answers, WindowsDirectory, "", {}, underWine("hwskinning.exe"));
	const unsigned long window = demo.findWindow(120);
	ASSERT_NE(0u, window) << demo.errors();
	std::this_thread::sleep_for(std::chrono::seconds(3));

	const std::string title = demo.title(window);
	EXPECT_EQ(0u, title.find(c.Caption)) << title;
	const std::string file = "/tmp/wine-" + std::string(c.Name) + ".png";
	ASSERT_TRUE(demo.screenshot(window, file));
	video::IImage* picture = loadImage(file);
	ASSERT_TRUE(picture);
	EXPECT_EQ(WindowSize, picture->getDimension());
	EXPECT_GT(fractionNotColour(picture, ClearColour, 8), 0.05) << "the crowd covers part of the window";
	EXPECT_GT(1.0 - fractionNotColour(picture, ClearColour, 8), 0.2) << "the clear colour shows between them";
	picture->drop();

	demo.close(window);
	EXPECT_EQ(0, demo.wait(30)) << demo.errors();
	EXPECT_NE(std::string::npos, demo.output().find(c.Output)) << demo.output();
	EXPECT_EQ(std::string::npos, demo.errors().find("is not available")) << "the renderer asked for: " << demo.errors();
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowsDemoUnderWine, ::testing::Values(
	WineRun{ "OpenGLHardwareSkinningLit", "2\n1\n1\n", "Hardware Skinning example FPS:", "Joint Num: " },
	WineRun{ "Direct3DEngineSkinning", "1\n2\n2\n", "Hardware Skinning example(Hardware Skinning is disabled) FPS:",
		"" }),
	caseName<WineRun>);
} // namespace
