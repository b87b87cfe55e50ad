// The Windows build of the demo (scripts/windows-build.sh) run under Wine on
// the display, as a Windows user runs it: answered on the console, its window
// found by its caption, read and closed through the X server.

#include "ChildProcess.h"
#include "Demo.h"
#include "Figure.h"
#include "GltfWriter.h"
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

using namespace irr;
using namespace hwskin;

namespace
{
// The folder of the Windows build, and the Wine prefix the tests run in.
const std::string WindowsDirectory = WINDOWS_DEMO_DIR;
const std::string Prefix = WINE_PREFIX;

// Runs a Windows program under Wine in the tests' prefix, in `directory`
// (when given). Wine's own notes are left out; a fresh prefix does not offer
// to fetch .NET or a browser. The prefix is left as Wine makes it: its
// crash dialog and debugger are on, as for any Wine user.
std::vector<std::string> underWine(const std::string& program, const std::string& directory = "")
{
	std::vector<std::string> command = { "/usr/bin/env" };
	if (!directory.empty())
		command.insert(command.end(), { "-C", directory });
	command.insert(command.end(), { "WINEPREFIX=" + Prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
		"wine", program });
	return command;
}

// Runs a Windows program of the build under Wine in `directory` to its end.
ChildResult runWindowsProgram(const std::string& program, const std::string& directory,
	const std::vector<std::string>& arguments)
{
	std::vector<std::string> command = underWine(WindowsDirectory + "/" + program, directory);
	command.insert(command.end(), arguments.begin(), arguments.end());
	return runChild(command, 180);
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
	const char* Caption;   // the caption up to the frame rate
	bool HardwareSkinning; // the console says "Joint Num: ..."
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
	const TemporaryDirectory folder;
	const std::string file = folder.file("window.png").string();
	ASSERT_TRUE(demo.screenshot(window, file));
	video::IImage* picture = loadImage(file);
	ASSERT_TRUE(picture);
	EXPECT_EQ(WindowSize, picture->getDimension());
	EXPECT_GT(fractionNotColour(picture, ClearColour, 8), 0.05) << "the crowd covers part of the window";
	EXPECT_GT(1.0 - fractionNotColour(picture, ClearColour, 8), 0.2) << "the clear colour shows between them";
	picture->drop();

	demo.close(window);
	EXPECT_EQ(0, demo.wait(30)) << demo.errors();
	EXPECT_EQ(c.HardwareSkinning, demo.output().find("\nJoint Num: ") != std::string::npos) << demo.output();
	EXPECT_EQ(std::string::npos, demo.errors().find("is not available")) << "the renderer asked for: " << demo.errors();
	EXPECT_EQ(std::string::npos, demo.errors().find("the engine skins the crowd instead")) << demo.errors();
}

INSTANTIATE_TEST_SUITE_P(Answers, WindowsDemoUnderWine, ::testing::Values(
	WineRun{ "OpenGLHardwareSkinningLit", "2\n1\n1\n", "Hardware Skinning example FPS:", true },
	WineRun{ "Direct3DEngineSkinning", "1\n2\n2\n", "Hardware Skinning example(Hardware Skinning is disabled) FPS:",
		false },
	// Wine's HLSL compiler fails on the program: its assembly twin skins
	// (the pictures are checked by skincheck below).
	WineRun{ "Direct3DHardwareSkinning", "1\n1\n2\n", "Hardware Skinning example FPS:", true },
	WineRun{ "Direct3DHardwareSkinningLit", "1\n1\n1\n", "Hardware Skinning example FPS:", true }),
	caseName<WineRun>);
} // namespace

// --- The model named with --model is tried in a child process on Windows
// too: a file that crashes the engine's loader ends the demo with a message,
// never with a crash dialog, a waiting debugger or a hang.

namespace
{
struct WindowsModelFile : NamedCase
{
	const char* File;
	std::string (*Make)();
	const char* Message; // after "The character model "FILE" "
};

class DamagedModelUnderWine : public UnderWine, public ::testing::WithParamInterface<WindowsModelFile>
{
};
} // namespace

TEST_P(DamagedModelUnderWine, DemoEndsWithTheMessageAndExitCodeOne)
{
	const WindowsModelFile& c = GetParam();
	TemporaryDirectory directory;
	writeFile(directory.file(c.File), c.Make());
	DemoProcess demo("2\n1\n2\n", directory.path(), "", { "--model", c.File },
		underWine(WindowsDirectory + "/hwskinning.exe"));
	EXPECT_EQ(1, demo.wait(60)) << "not a crash, not a hang: " << demo.errors();
	// A child held by a debugger would reach its deadline, and the message
	// would say that the file did not load in time, not how it crashed.
	const std::string message = std::string("The character model \"") + c.File + "\" " + c.Message;
	EXPECT_NE(std::string::npos, demo.errors().find(message)) << demo.errors();
	EXPECT_EQ("", demo.output()) << "it ends before the questions";
}

// Windows ends a crashed process with its exception code; the loader's
// allocation of four billion vertices fails, and the child says so.
INSTANTIATE_TEST_SUITE_P(CrashingFiles, DamagedModelUnderWine, ::testing::Values(
	WindowsModelFile{ { "FaceIndexHuge" }, "face.x", faceIndexHugeFigure,
		"made the engine's model loader crash (exception 0xC0000005)" },
	WindowsModelFile{ { "VertexDigitsChanged" }, "digits.x", vertexDigitsChangedFigure,
		"made the engine's model loader crash (exception 0xC0000005)" },
	WindowsModelFile{ { "VertexCountHuge" }, "count.x", vertexCountHugeFigure,
		"needs more than 2048 MiB of memory to load: the file is damaged or too large." }),
	caseName<WindowsModelFile>);

namespace
{
// Waits for the demo's window, takes its picture two seconds on and closes
// it: the share of the picture that is not the clear colour; -1 when no
// window or picture came.
double shownShareThenClosed(DemoProcess& demo, const TemporaryDirectory& directory)
{
	const unsigned long window = demo.findWindow(120);
	if (window == 0)
		return -1;
	std::this_thread::sleep_for(std::chrono::seconds(2));
	const double share = windowShare(demo, window, directory.path() + "/window.png");
	demo.close(window);
	return share;
}
} // namespace

TEST_F(UnderWine, DemoShowsACrowdOfTheModelNamed)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(60));
	DemoProcess demo("2\n1\n2\n", WindowsDirectory, "", { "--model", directory.path() + "/figure.x" },
		underWine("hwskinning.exe"));
	EXPECT_GT(shownShareThenClosed(demo, directory), 0.02) << "the figures show: " << demo.errors();
	EXPECT_EQ(0, demo.wait(30)) << demo.errors();
	EXPECT_NE(std::string::npos, demo.output().find("Joint Num: 3,")) << demo.output();
}

// A cast of two models, hardware-skinned by Direct3D 9 (under Wine 8 by
// the assembly program), each with its own palette: the dwarf and a figure 2
// units tall, scaled to the dwarf's height.
TEST_F(UnderWine, DemoShowsACastOfTwoModels)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	DemoProcess demo("1\n1\n2\n", WindowsDirectory, "",
		{ "--model", "dwarf.x", "--model", directory.path() + "/figure.x" }, underWine("hwskinning.exe"));
	EXPECT_GT(shownShareThenClosed(demo, directory), 0.05) << "the cast shows: " << demo.errors();
	EXPECT_EQ(0, demo.wait(30)) << demo.errors();
	for (const char* line : { "The model \"dwarf.x\" stands in the crowd at 1 times its size.", "Joint Num: 24,",
			"Joint Num: 3," })
		EXPECT_NE(std::string::npos, demo.output().find(line)) << line << " in " << demo.output();
	EXPECT_EQ(std::string::npos, demo.errors().find("the engine skins")) << demo.errors();
}

// Blender's face, skinned and morphed, on Direct3D 9: the vertex program
// does not morph, so the engine skins the morphed face (the CPU morphs it,
// as on OpenGL), which shows in either answer to the skinning question.
TEST_F(UnderWine, DemoMorphsTheFaceBlenderWrote)
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	ASSERT_TRUE(source);
	const std::string face = std::string(source) + "/tools/blender/face.glb";
	for (const char* skinning : { "1", "2" })
	{
		TemporaryDirectory directory;
		DemoProcess demo(std::string("1\n") + skinning + "\n1\n", WindowsDirectory, "", { "--model", face },
			underWine("hwskinning.exe"));
		EXPECT_GT(shownShareThenClosed(demo, directory), 0.05) << "the faces show: " << demo.errors();
		EXPECT_EQ(0, demo.wait(30)) << demo.errors();
		if (*skinning == '1')
		{
			EXPECT_NE(std::string::npos, demo.errors().find("morphs, which the vertex program cannot do here "
															   "(Direct3D 9's vertex program reads no texture): the engine skins it, morphed on the CPU."))
				<< demo.errors();
		}
	}
}

// The example of a game's own program, built into the Windows package.
TEST_F(UnderWine, TheExampleDrawsItsCast)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	const ChildResult run = runWindowsProgram("castexample.exe", WindowsDirectory,
		{ "--frames", "10", "dwarf.x", directory.path() + "/figure.x" });
	EXPECT_EQ(ChildResult::Exited, run.End) << run.Output;
	EXPECT_EQ(0, run.Code) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("Drew 10 frames of 6 characters.")) << run.Output;
	EXPECT_EQ(std::string::npos, run.Output.find("the engine skins")) << run.Output;
}

// --- skincheck.exe: the same pictures as the Linux build with OpenGL; with
// Direct3D 9 the picture of hardware skinning is the engine's, or the
// program says that its vertex program could not be built.

namespace
{
const char* const PictureNames[] = { "hardware", "engine", "none" };

// The Windows engine writes BMP where the Linux one writes PNG.
video::IImage* loadPicture(const TemporaryDirectory& directory, const std::string& name)
{
	const std::string file = directory.path() + "/" + name;
	video::IImage* picture = loadImage(file);
	EXPECT_TRUE(picture) << "no picture " << file;
	return picture;
}

// The figure fills about 2 % of the window; the builds differ at most on a
// few of its edge pixels.
const double FigureShare = 0.01;
const double AllowedDifference = 0.002;

// skincheck.exe's --resize: a size of another aspect than the window's, for
// the Direct3D 9 device to be reset to and back from. Back at the window's
// size, the pictures differ from the first ones on at most a few pixels.
const core::dimension2du ResizedSize(512, 256);
const std::string ResizeArgument = std::to_string(ResizedSize.Width) + "x" + std::to_string(ResizedSize.Height);
const double BackDifference = 0.0005;

// skincheck.exe's pictures of a run with --resize into `out`: after the
// Direct3D 9 device was reset, hardware skinning still draws as `reference`
// at the new size, and back at the window's size as at first, with no frame
// fallen back to the engine's skinning. The reference back at the window's
// size is held to its first picture when `referenceBack` (under Wine 8 the
// engine's lit fixed-function picture comes out black after the resize back).
void expectDrawnAsBeforeAfterResize(const TemporaryDirectory& directory, const std::string& out,
	const ChildResult& run, const std::string& reference, bool referenceBack)
{
	EXPECT_TRUE(std::regex_search(run.Output, std::regex("Frames after the resize that the engine skinned instead "
		"of the vertex program: 0\r?\n"))) << run.Output;
	video::IImage* resized[] = { loadPicture(directory, out + "/resized/hardware.bmp"),
		loadPicture(directory, out + "/resized/" + reference + ".bmp") };
	if (resized[0] && resized[1])
	{
		EXPECT_EQ(ResizedSize, resized[0]->getDimension());
		EXPECT_GT(fractionNotColour(resized[1], ClearColour, 8), FigureShare) << "the figure shows";
		const double difference = differingFraction(resized[0], resized[1], 24);
		::testing::Test::RecordProperty("DifferenceResized" + out, std::to_string(difference));
		EXPECT_LT(difference, AllowedDifference) << "hardware as " << reference << " after the resize";
	}
	std::vector<std::string> backAsFirst = { "hardware" };
	if (referenceBack)
		backAsFirst.push_back(reference);
	for (const std::string& name : backAsFirst)
	{
		video::IImage* first = loadPicture(directory, out + "/" + name + ".bmp");
		video::IImage* back = loadPicture(directory, out + "/back/" + name + ".bmp");
		if (first && back)
		{
			EXPECT_LT(differingFraction(back, first, 24), BackDifference) << name << " back at the window's size";
		}
		for (video::IImage* picture : { first, back })
			if (picture)
				picture->drop();
	}
	for (video::IImage* picture : resized)
		if (picture)
			picture->drop();
}

// skincheck.exe on the figure, written into `directory`, with the arguments
// after the model's name.
ChildResult skinCheckOfFigure(const TemporaryDirectory& directory, const std::vector<std::string>& arguments)
{
	writeFile(directory.file("figure.x"), figureModel(60));
	std::vector<std::string> all = { "figure.x" };
	all.insert(all.end(), arguments.begin(), arguments.end());
	return runWindowsProgram("skincheck.exe", directory.path(), all);
}
} // namespace

TEST_F(UnderWine, SkinCheckDrawsTheLinuxBuildsPicturesWithOpenGL)
{
	TemporaryDirectory directory;
	const ChildResult windows = skinCheckOfFigure(directory, { "--lighting", "on", "--out", "windows" });
	ASSERT_EQ(ChildResult::Exited, windows.End) << windows.Output;
	EXPECT_EQ(0, windows.Code) << windows.Output;
	const ChildResult native = runChild({ "/usr/bin/env", "-C", directory.path(), buildDirectory() + "/skincheck",
		"figure.x", "--lighting", "on", "--out", "linux" }, 120);
	EXPECT_EQ(0, native.Code) << native.Output;

	for (const char* name : PictureNames)
	{
		SCOPED_TRACE(name);
		video::IImage* fromWindows = loadPicture(directory, std::string("windows/") + name + ".bmp");
		video::IImage* fromLinux = loadPicture(directory, std::string("linux/") + name + ".png");
		if (fromWindows && fromLinux)
		{
			EXPECT_GT(fractionNotColour(fromWindows, ClearColour, 8), FigureShare) << "the figure shows";
			EXPECT_LT(differingFraction(fromWindows, fromLinux, 24), AllowedDifference);
		}
		for (video::IImage* picture : { fromWindows, fromLinux })
			if (picture)
				picture->drop();
	}
}

// The glTF loader is in the Windows build: a .glb draws there as on Linux.
TEST_F(UnderWine, SkinCheckDrawsAGlbAsTheLinuxBuildDoes)
{
	TemporaryDirectory directory;
	ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), gltf::Options(),
		directory.file("figure.glb").string()));
	const ChildResult windows = runWindowsProgram("skincheck.exe", directory.path(),
		{ "figure.glb", "--lighting", "on", "--out", "windows" });
	EXPECT_EQ(0, windows.Code) << windows.Output;
	const ChildResult native = runChild({ "/usr/bin/env", "-C", directory.path(), buildDirectory() + "/skincheck",
		"figure.glb", "--lighting", "on", "--out", "linux" }, 120);
	EXPECT_EQ(0, native.Code) << native.Output;
	video::IImage* fromWindows = loadPicture(directory, "windows/engine.bmp");
	video::IImage* fromLinux = loadPicture(directory, "linux/engine.png");
	ASSERT_TRUE(fromWindows && fromLinux);
	EXPECT_GT(fractionNotColour(fromWindows, ClearColour, 8), FigureShare) << "the figure shows";
	EXPECT_LT(differingFraction(fromWindows, fromLinux, 24), AllowedDifference);
	fromWindows->drop();
	fromLinux->drop();
}

// Wine 8's HLSL compiler cannot build HWSkin.hlsl, so its assembly twin
// runs: lit or not, it must draw what the engine draws, whatever the
// compilers reported, and still after the device was reset by a resize.
// The figure glows, and the lights reach it.
TEST_F(UnderWine, SkinCheckWithDirect3D9DrawsAsTheEngineLitOrNot)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), glowingFigureModel());
	video::IImage* engine[2] = {};
	for (const bool lit : { false, true })
	{
		const std::string out = lit ? "lit" : "unlit";
		SCOPED_TRACE(out);
		const ChildResult run = runWindowsProgram("skincheck.exe", directory.path(),
			{ "figure.x", "--driver", "direct3d9", "--lighting", lit ? "on" : "off", "--resize", ResizeArgument,
				"--out", out });
		ASSERT_EQ(ChildResult::Exited, run.End) << run.Output;
		EXPECT_EQ(0, run.Code) << run.Output;
		EXPECT_EQ(std::string::npos, run.Output.find("the engine skins the crowd instead")) << run.Output;
		const bool twin = run.Output.find("\"HWSkin.vsh\" is tried") != std::string::npos;
		RecordProperty("Program" + out, twin ? "HWSkin.vsh" : "HWSkin.hlsl");

		video::IImage* hardware = loadPicture(directory, out + "/hardware.bmp");
		engine[lit] = loadPicture(directory, out + "/engine.bmp");
		ASSERT_TRUE(hardware && engine[lit]);
		EXPECT_GT(fractionNotColour(engine[lit], ClearColour, 8), FigureShare) << "the figure shows";
		const double difference = differingFraction(hardware, engine[lit], 24);
		RecordProperty("Difference" + out, std::to_string(difference));
		EXPECT_LT(difference, AllowedDifference);
		hardware->drop();
		expectDrawnAsBeforeAfterResize(directory, out, run, "engine", !lit);
	}
	EXPECT_GT(differingFraction(engine[true], engine[false], 24), FigureShare) << "lighting shows";
	for (video::IImage* picture : engine)
		picture->drop();
}

// A rig of more joints than Direct3D 9's palette of 70 is drawn in chunks,
// each with its palette in the same registers. (The boxes have no normals:
// only their unlit picture is the same everywhere.)
TEST_F(UnderWine, SkinCheckWithDirect3D9DrawsALargeRigInChunks)
{
	TemporaryDirectory directory;
	writeFile(directory.file("boxes.x"), boxJointsModel(150, true));
	const ChildResult run = runWindowsProgram("skincheck.exe", directory.path(),
		{ "boxes.x", "--driver", "direct3d9", "--out", "boxes" });
	ASSERT_EQ(ChildResult::Exited, run.End) << run.Output;
	EXPECT_EQ(0, run.Code) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("Joint Num: 150, current limit is 70 joints.")) << run.Output;
	video::IImage* hardware = loadPicture(directory, "boxes/hardware.bmp");
	video::IImage* engine = loadPicture(directory, "boxes/engine.bmp");
	video::IImage* none = loadPicture(directory, "boxes/none.bmp");
	ASSERT_TRUE(hardware && engine && none);
	EXPECT_GT(fractionNotColour(engine, ClearColour, 8), FigureShare) << "the boxes show";
	EXPECT_LT(differingFraction(hardware, engine, 24), AllowedDifference);
	EXPECT_GT(differingFraction(none, engine, 24), AllowedDifference) << "the boxes are lifted off their bind pose";
	for (video::IImage* picture : { hardware, engine, none })
		picture->drop();
}

// A figure whose vertices fade (its lower half at alpha 0.3), blended by
// their alpha as glTF's BLEND without a texture asks: under Direct3D 9 the
// vertex program carries the alpha beside the blue and draws it as the
// engine does, and the fading shows against the opaque figure. Lit only: the
// unlit program reads the alpha alike (its OpenGL twin is checked both ways).
TEST_F(UnderWine, SkinCheckWithDirect3D9DrawsVertexAlphaAsTheEngine)
{
	TemporaryDirectory directory;
	writeFadingFigureGltf(directory.file("opaque.gltf"), directory.file("fading.gltf"));

	for (const char* lighting : { "on" })
	{
		SCOPED_TRACE(lighting);
		for (const char* model : { "fading", "opaque" })
		{
			const ChildResult run = runWindowsProgram("skincheck.exe", directory.path(), { std::string(model) + ".gltf",
				"--driver", "direct3d9", "--lighting", lighting, "--out", std::string(model) + lighting });
			ASSERT_EQ(ChildResult::Exited, run.End) << run.Output;
			EXPECT_EQ(0, run.Code) << run.Output;
		}
		video::IImage* hardware = loadPicture(directory, std::string("fading") + lighting + "/hardware.bmp");
		video::IImage* engine = loadPicture(directory, std::string("fading") + lighting + "/engine.bmp");
		video::IImage* opaque = loadPicture(directory, std::string("opaque") + lighting + "/engine.bmp");
		ASSERT_TRUE(hardware && engine && opaque);
		EXPECT_GT(fractionNotColour(engine, ClearColour, 8), FigureShare) << "the figure shows";
		EXPECT_LT(differingFraction(hardware, engine, 24), AllowedDifference);
		EXPECT_GT(differingFraction(opaque, engine, 24), FigureShare / 4) << "the fading shows";
		for (video::IImage* picture : { hardware, engine, opaque })
			picture->drop();
	}
}

// The dual quaternion blend has no assembly twin: built or not, the program
// says what happened and never shows a wrong picture as right, nor after a
// resize.
TEST_F(UnderWine, SkinCheckWithDirect3D9DualQuaternionsDrawsOrSaysWhyNot)
{
	TemporaryDirectory directory;
	const ChildResult run = skinCheckOfFigure(directory,
		{ "--driver", "direct3d9", "--dual-quaternion", "--resize", ResizeArgument, "--out", "d3d" });
	ASSERT_EQ(ChildResult::Exited, run.End) << run.Output;
	if (run.Output.find("The vertex program \"HWSkin.hlsl\" could not be built: "
		"the engine skins the crowd instead.") != std::string::npos)
	{
		EXPECT_EQ(2, run.Code) << run.Output;
		EXPECT_NE(std::string::npos, run.Output.find("hardware skinning could not be set up")) << run.Output;
		GTEST_SKIP() << "This HLSL compiler (Wine's) cannot build HWSkin.hlsl, and the dual quaternion blend has no "
			"assembly twin: its pictures were not compared.";
	}
	// The figure's joints do not twist: both blends draw it alike.
	EXPECT_EQ(0, run.Code) << run.Output;
	video::IImage* hardware = loadPicture(directory, "d3d/hardware.bmp");
	video::IImage* engine = loadPicture(directory, "d3d/engine.bmp");
	ASSERT_TRUE(hardware && engine);
	EXPECT_LT(differingFraction(hardware, engine, 24), AllowedDifference);
	hardware->drop();
	engine->drop();
	expectDrawnAsBeforeAfterResize(directory, "d3d", run, "dual-quaternion", true);
}
