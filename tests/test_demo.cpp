// The demo application: its dialogue, the crowd scene, the caption, and the
// real program run as a user runs it.

#include "CommandLine.h"
#include "Demo.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace irr;

namespace
{
// The exact text of the three questions in the order they are asked. The tests compare whole
// output against it, so a changed blank or newline in the dialogue fails here.
const char* const Prompts[] = {
	"Dx or Ogl?\n1.Dx\n2.Ogl\n",
	"Activate the hardware skinning?\n1.Yes\n2.No\n3.Disable skinning\n",
	"Enable Lighting?\n1.Yes\n2.No\n",
};
const std::string AllPrompts = std::string(Prompts[0]) + Prompts[1] + Prompts[2];

// The three keys are the characters expected in the options, with 0 where the input ended before
// an answer came. The name used in the test's title comes from NamedCase through caseName.
struct DialogueCase : NamedCase
{
	const char* Input;
	char Driver, Skinning, Lighting;
	const char* Left; // what stays in the input afterwards
};

class Dialogue : public ::testing::TestWithParam<DialogueCase>
{
};
} // namespace

TEST_P(Dialogue, StoresOneCharacterPerAnswer)
{
	const DialogueCase& c = GetParam();
	std::istringstream in(c.Input);
	std::ostringstream out;
	const RunOptions options = askRunOptions(in, out);
	EXPECT_EQ(AllPrompts, out.str());
	EXPECT_EQ(c.Driver, options.DriverKey);
	EXPECT_EQ(c.Skinning, options.SkinningKey);
	EXPECT_EQ(c.Lighting, options.LightingKey);
	in.clear();
	// The iterator reads the stream's buffer directly and skips no white space, so blanks and
	// newlines that the dialogue left behind show up in the comparison.
	EXPECT_EQ(c.Left, std::string(std::istreambuf_iterator<char>(in), {}));
}

// Each answer is the next character that is not white space, not the next line. "12\n3\n"
// therefore gives '1', '2' and '3', and "Ogl please\n" gives 'O', 'g' and 'l' and leaves "
// please\n". Nothing is checked against the choices offered: 'y', 'n' and 'o' are stored as typed.
INSTANTIATE_TEST_SUITE_P(Inputs, Dialogue, ::testing::Values(
	DialogueCase{ "OneLineAnswersAll", "1 1 1\n", '1', '1', '1', "\n" },
	DialogueCase{ "TwoAnswersInOneWord", "12\n3\n", '1', '2', '3', "\n" },
	DialogueCase{ "BlanksTabsAndEmptyLinesSkipped", "\n\n   2\n\t3\n \t\n1", '2', '3', '1', "" },
	DialogueCase{ "ClosedBeforeTheFirstAnswer", "", 0, 0, 0, "" },
	DialogueCase{ "ClosedAfterTheFirstAnswer", "2\n", '2', 0, 0, "" },
	DialogueCase{ "AnyCharacterIsTaken", "y\nno\n", 'y', 'n', 'o', "\n" },
	DialogueCase{ "LongAnswersFeedTheNextQuestions", "Ogl please\n", 'O', 'g', 'l', " please\n" }),
	caseName<DialogueCase>);

TEST(Caption, TextPerSkinningAnswer)
{
	EXPECT_EQ(core::stringw(L"Hardware Skinning example FPS:60"), FrameRateCaption('1').text(60));
	EXPECT_EQ(core::stringw(L"Hardware Skinning example(Hardware Skinning is disabled) FPS:60"),
		FrameRateCaption('2').text(60));
	// Only the answer '2' adds the note. The key 0 of a closed input and the answer '3' both give
	// the plain caption, and the number is written as it is, even when negative.
	EXPECT_EQ(core::stringw(L"Hardware Skinning example FPS:0"), FrameRateCaption(0).text(0));
	EXPECT_EQ(core::stringw(L"Hardware Skinning example FPS:-5"), FrameRateCaption('3').text(-5));
}

TEST(Caption, WrittenOnlyWhenTheFrameRateChanges)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	FrameRateCaption caption('1');
	// A new caption counts 0 as already shown, so a first frame rate of 0 writes nothing.
	EXPECT_FALSE(caption.update(device, 0));
	EXPECT_TRUE(caption.update(device, 60));
	EXPECT_FALSE(caption.update(device, 60));
	EXPECT_TRUE(caption.update(device, 59));
	// 60 was shown before, but 59 came in between: the comparison is with the last value written,
	// not with all earlier ones.
	EXPECT_TRUE(caption.update(device, 60));
	device->drop();
}

namespace
{
// The crowd scene built on a device without a window.
class Scene : public ::testing::Test
{
protected:
	// Fills Device and First. It overwrites both without releasing anything, so a test that builds
	// twice has to drop the first device itself. It returns void because ASSERT_TRUE can only be
	// used in a function that does.
	void build(const RunOptions& options)
	{
		Device = createDevice(video::EDT_NULL);
		First = buildCrowdScene(Device, options);
		ASSERT_TRUE(First);
	}

	// Runs after a failed ASSERT as well, so the device is released on every way out of a test. A
	// test that drops the device early and builds no other must set Device to 0, or it would be
	// dropped twice here.
	void TearDown() override
	{
		if (Device)
			Device->drop();
	}

	// The engine walks the scene tree from its root and appends the matches, so sibling nodes come
	// out in the order they were added. The tests rely on that order when they index the result.
	core::array<scene::ISceneNode*> nodesOfType(scene::ESCENE_NODE_TYPE type)
	{
		core::array<scene::ISceneNode*> nodes;
		Device->getSceneManager()->getSceneNodesFromType(type, nodes);
		return nodes;
	}

	// The fly-circle animator of a node, held by the node alone.
	io::IAttributes* circleOf(scene::ISceneNode* node)
	{
		const scene::ISceneNodeAnimatorList& animators = node->getAnimators();
		EXPECT_EQ(1u, animators.size());
		scene::ISceneNodeAnimator* circle = *animators.begin();
		EXPECT_EQ(scene::ESNAT_FLY_CIRCLE, circle->getType());
		// A count of 1 means that the code which created the animator has dropped its own
		// reference, so the animator goes away with its node.
		EXPECT_EQ(1, circle->getReferenceCount());
		// The animator's settings are read by having it write them into an attribute list under
		// their names. The caller owns the returned list and has to drop it.
		io::IAttributes* attributes = Device->getFileSystem()->createEmptyAttributes();
		circle->serializeAttributes(attributes);
		return attributes;
	}

	// Device is the one reference the fixture owns. First belongs to the device's scene and must
	// not be used once the device is dropped.
	IrrlichtDevice* Device = 0;
	scene::IAnimatedMeshSceneNode* First = 0;
};
} // namespace

TEST_F(Scene, CrowdStandsOnTheGridWithTheFirstNodeLast)
{
	build(RunOptions{ '2', '2', '1' });
	const core::array<scene::ISceneNode*> characters = nodesOfType(scene::ESNT_ANIMATED_MESH);
	ASSERT_EQ(42u, characters.size());
	// The grid has 7 places along x (0 to 300 in steps of 50) and 6 along z (0 to 250), which
	// makes 42. With 42 characters all on grid places, 42 different points mean that no place is
	// empty or taken twice.
	std::set<std::pair<int, int>> points;
	for (u32 i = 0; i < characters.size(); ++i)
	{
		const core::vector3df p = characters[i]->getPosition();
		EXPECT_EQ(0.f, p.Y);
		EXPECT_TRUE(int(p.X) % 50 == 0 && p.X >= 0 && p.X <= 300 && int(p.Z) % 50 == 0 && p.Z >= 0 && p.Z <= 250)
			<< p.X << ", " << p.Z;
		points.insert({ int(p.X), int(p.Z) });
		// All characters share one mesh, so a change to its vertices reaches the whole crowd.
		EXPECT_EQ(First->getMesh(), static_cast<scene::IAnimatedMeshSceneNode*>(characters[i])->getMesh());
		for (u32 m = 0; m < characters[i]->getMaterialCount(); ++m)
			EXPECT_TRUE(characters[i]->getMaterial(m).Lighting);
	}
	EXPECT_EQ(42u, points.size());
	// The first node is the first child in the scene but stands at the far corner, the last grid
	// place. The clones, added after it, start from the origin.
	EXPECT_EQ(core::vector3df(300, 0, 250), First->getPosition());
	EXPECT_EQ(characters[0], First) << "the first node is added first";
	EXPECT_EQ(core::vector3df(0, 0, 0), characters[1]->getPosition()) << "the first clone";
}

TEST_F(Scene, CameraAndLightsCircleAboveTheCrowd)
{
	// Lighting is answered with '2' here, and the four lights are expected all the same: the
	// answer does not decide whether they exist.
	build(RunOptions{ '2', '2', '2' });
	scene::ICameraSceneNode* camera = Device->getSceneManager()->getActiveCamera();
	ASSERT_TRUE(camera);
	EXPECT_EQ(core::vector3df(125, 32, 125), camera->getTarget());
	io::IAttributes* circle = circleOf(camera);
	EXPECT_EQ(core::vector3df(125, 100, 125), circle->getAttributeAsVector3d("Center"));
	EXPECT_FLOAT_EQ(200.f, circle->getAttributeAsFloat("Radius"));
	// The engine's speed is in radians per millisecond, so one round of the camera takes 2 pi /
	// 0.0002, about 31 seconds. A light at 0.001 needs about 6.3 seconds.
	EXPECT_FLOAT_EQ(0.0002f, circle->getAttributeAsFloat("Speed"));
	EXPECT_EQ(core::vector3df(0, 1, 0), circle->getAttributeAsVector3d("Direction"));
	circle->drop();

	struct Expected
	{
		f32 Radius, Speed;
		video::SColorf Colour;
	};
	// In the order in which the lights are added to the scene, since they are matched by index
	// below. A negative speed circles the other way.
	const Expected expected[] = {
		{ 100.f, 0.001f, video::SColorf(0.5f, 0.5f, 0.f, 0.f) },
		{ 100.f, -0.001f, video::SColorf(0.f, 1.f, 0.f, 0.f) },
		{ 80.f, 0.001f, video::SColorf(0.f, 0.5f, 1.f, 0.f) },
		{ 60.f, -0.002f, video::SColorf(0.8f, 0.2f, 0.f, 0.f) },
	};
	const core::array<scene::ISceneNode*> lights = nodesOfType(scene::ESNT_LIGHT);
	ASSERT_EQ(4u, lights.size());
	for (u32 i = 0; i < 4; ++i)
	{
		SCOPED_TRACE(i);
		const video::SLight& data = static_cast<scene::ILightSceneNode*>(lights[i])->getLightData();
		// The linear term is 1 / 100 = 0.01 while the range below is 1000. The engine's setRadius
		// writes both at once and would turn the term into 0.001, so the range has to be set
		// without it.
		EXPECT_EQ(core::vector3df(0, 0.01f, 0), data.Attenuation) << "the fading of radius 100";
		EXPECT_FLOAT_EQ(1000.f, data.Radius) << "Direct3D 9's range: the whole crowd";
		EXPECT_FLOAT_EQ(expected[i].Colour.r, data.DiffuseColor.r);
		EXPECT_FLOAT_EQ(expected[i].Colour.g, data.DiffuseColor.g);
		EXPECT_FLOAT_EQ(expected[i].Colour.b, data.DiffuseColor.b);
		EXPECT_FLOAT_EQ(0.f, data.DiffuseColor.a);
		circle = circleOf(lights[i]);
		EXPECT_EQ(core::vector3df(125, 180, 125), circle->getAttributeAsVector3d("Center"));
		EXPECT_FLOAT_EQ(expected[i].Radius, circle->getAttributeAsFloat("Radius"));
		EXPECT_FLOAT_EQ(expected[i].Speed, circle->getAttributeAsFloat("Speed"));
		circle->drop();
	}
	EXPECT_EQ(1u, nodesOfType(scene::ESNT_CAMERA).size());
}

TEST_F(Scene, LightingOnlyForAnswerOne)
{
	// The answer 'y' does not count as yes: only the character '1' switches lighting on.
	build(RunOptions{ '2', '2', 'y' });
	EXPECT_FALSE(First->getMaterial(0).Lighting);
}

// Only hardware skinning repacks the shared mesh; the engine's skinning and
// the unskinned crowd draw the model's vertices as they were loaded.
TEST_F(Scene, OtherSkinningModesLeaveTheVerticesAlone)
{
	// '9' is none of the offered answers. It stands for any key other than '1', which must not
	// start hardware skinning.
	for (char skinning : { '2', '3', '9' })
	{
		SCOPED_TRACE(skinning);
		build(RunOptions{ '2', skinning, '1' });
		scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(First->getMesh());
		for (u32 b = 0; b < mesh->getMeshBuffers().size(); ++b)
		{
			scene::SSkinMeshBuffer* buffer = mesh->getMeshBuffers()[b];
			EXPECT_EQ(video::EVT_STANDARD, buffer->getVertexType());
			// The loaded vertices are opaque white, so a repacking that writes to the colour shows
			// up here. ASSERT stops at the first wrong vertex instead of reporting every one of
			// them.
			for (u32 v = 0; v < buffer->getVertexCount(); ++v)
				ASSERT_EQ(0xffffffffu, buffer->getVertex(v)->Color.color) << "vertex " << v;
		}
		// Each round builds a scene of its own, so this one is released first. The 0 keeps
		// TearDown from dropping the last device again.
		Device->drop();
		Device = 0;
	}
}

TEST(SceneFailure, MissingModelIsNamed)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	// This changes the directory of the whole test process. It is set back right after the call,
	// before the checks, because other tests load dwarf.x from the working directory.
	device->getFileSystem()->changeWorkingDirectoryTo("/");
	const std::string message = errorsOf([&] { EXPECT_FALSE(buildCrowdScene(device, RunOptions{ '2', '2', '2' })); });
	device->getFileSystem()->changeWorkingDirectoryTo(buildDirectory().c_str());
	EXPECT_NE(std::string::npos, message.find("\"dwarf.x\"")) << message;
	EXPECT_NE(std::string::npos, message.find("working directory /")) << message;
	device->drop();
}

// The real program, answered through a pipe, on the display.
// The limit is the palette OpenGL holds, at most 255 joints.
const char* const JointLine = "Joint Num: [0-9]+, current limit is [0-9]+ joints\\.\n";
// The blend hardware skinning uses follows.
const char* const LinearLines = "Joint Num: [0-9]+, current limit is [0-9]+ joints\\.\n"
	"Hardware skinning blends the joints linearly\\.\n";
// A regular expression like the patterns above, hence the escaped full stops. The numbers stay
// open because they depend on the model and the graphics driver.
const char* const DualQuaternionLines = "Joint Num: [0-9]+, current limit is [0-9]+ joints\\.\n"
	"Hardware skinning blends the joints as dual quaternions\\.\n";
const char* const HardwareOnly = "The option --dual-quaternion applies to hardware skinning only\\.\n";
// One run of the real program. Arguments comes last and defaults to empty, so a case without
// options can leave it out.
struct RunCase : NamedCase
{
	const char* Answers;
	const char* Caption; // the caption up to the frame rate
	const char* Output;  // a pattern expected on standard output (see expectConsole)
	const char* Message; // all of standard error
	std::vector<std::string> Arguments = {};
};

class Program : public ::testing::TestWithParam<RunCase>
{
};

// Follows one run from start to end: find the window, read its title, watch the crowd move, close
// the window, then check the exit code and both output streams. The console is checked last
// because the program has ended by then and its output is complete.
TEST_P(Program, ShowsTheCrowdAndEndsWhenTheWindowIsClosed)
{
	const RunCase& c = GetParam();
	DemoProcess demo(c.Answers, "", "", c.Arguments);
	const unsigned long window = demo.findWindow();
	ASSERT_NE(0u, window) << demo.errors();
	// The title is read just once below, so the demo gets time to draw, count its frames and write
	// a caption with a frame rate.
	std::this_thread::sleep_for(std::chrono::seconds(2));

	const std::string title = demo.title(window);
	// Position 0 means that the title starts with the expected text. The digit is then looked for
	// behind that text, so only the frame rate can satisfy the second check.
	EXPECT_EQ(0u, title.find(c.Caption)) << title;
	EXPECT_NE(std::string::npos, title.find_first_of("0123456789", strlen(c.Caption))) << title;
	// The crowd is drawn, and it moves: a later screenshot differs. A loaded
	// machine draws slowly, so the change is waited for.
	const TemporaryDirectory folder;
	// Numbers the files so that each screenshot has its own and a later one never overwrites an
	// earlier one.
	int shots = 0;
	// Gives null when no screenshot could be taken. Otherwise the caller owns the image and drops
	// it.
	const auto screenshot = [&]() -> video::IImage* {
		const std::string file = folder.file(("window-" + std::to_string(++shots) + ".png").c_str()).string();
		return demo.screenshot(window, file) ? loadImage(file) : nullptr;
	};
	video::IImage* first = screenshot();
	ASSERT_TRUE(first);
	EXPECT_EQ(core::dimension2du(640, 480), first->getDimension());
	EXPECT_GT(fractionNotColour(first, ClearColour, 8), 0.05) << "the crowd covers part of the window";
	// Together the two checks keep the crowd's share of the window between 5 and 80 percent:
	// neither an empty window nor one filled with a single wrong picture passes.
	EXPECT_GT(1.0 - fractionNotColour(first, ClearColour, 8), 0.2) << "the clear colour shows between them";
	// Each try is compared with the same first screenshot, so slow movement adds up over the
	// tries. A screenshot that fails counts as no movement yet and is simply tried again.
	EXPECT_TRUE(waitFor([&] {
		video::IImage* later = screenshot();
		const bool moved = later && differingFraction(first, later, 8) > 0.01;
		if (later)
			later->drop();
		return moved;
	}, 60)) << "the crowd moves";
	first->drop();

	demo.close(window);
	EXPECT_EQ(0, demo.wait(10));
	EXPECT_EQ(0u, demo.output().find(AllPrompts)) << demo.output();
	expectConsole(demo, c.Output, c.Message);
}

// The answer '9' selects neither hardware skinning nor the caption's note, so the Direct3D case
// expects no joint line and leaves only the fallback message on standard error. With the input
// closed at once the keys stay 0, and the demo still has to open its window and run.
INSTANTIATE_TEST_SUITE_P(Answers, Program, ::testing::Values(
	RunCase{ "HardwareSkinning", "2\n1\n2\n", "Hardware Skinning example FPS:", LinearLines, "" },
	RunCase{ "HardwareSkinningLit", "2\n1\n1\n", "Hardware Skinning example FPS:", JointLine, "" },
	RunCase{ "EngineSkinningWithNote", "2\n2\n2\n", "Hardware Skinning example(Hardware Skinning is disabled) FPS:", "", "" },
	RunCase{ "NoSkinningLit", "2 3 1\n", "Hardware Skinning example FPS:", "", "" },
	RunCase{ "InputClosedAtOnce", "", "Hardware Skinning example FPS:", "", "" },
	RunCase{ "Direct3DFallsBackToOpenGL", "1\n9\n2\n", "Hardware Skinning example FPS:", "",
		"Direct3D 9 is not available on this system, using OpenGL instead.\n" },
	RunCase{ "HardwareSkinningOutOfStep", "2\n1\n2\n", "Hardware Skinning example FPS:", JointLine, "",
		{ "--out-of-step" } },
	RunCase{ "EngineSkinningOutOfStepLit", "2\n2\n1\n", "Hardware Skinning example(Hardware Skinning is disabled) FPS:",
		"", "", { "--out-of-step" } },
	RunCase{ "HardwareSkinningDualQuaternionLit", "2\n1\n1\n", "Hardware Skinning example FPS:", DualQuaternionLines, "",
		{ "--dual-quaternion" } },
	RunCase{ "EngineSkinningDualQuaternion", "2\n2\n2\n", "Hardware Skinning example(Hardware Skinning is disabled) FPS:",
		HardwareOnly, "", { "--dual-quaternion" } },
	RunCase{ "NoSkinningDualQuaternionOutOfStep", "2\n3\n2\n", "Hardware Skinning example FPS:", HardwareOnly, "",
		{ "--out-of-step", "--dual-quaternion" } }),
	caseName<RunCase>);

// Two demos on one display, as tests running side by side start them: each
// finds its own window, reads what it shows though the other's covers it,
// and closing it ends that demo only.
TEST(ProgramsSideBySide, EachFindsReadsAndClosesItsOwnWindow)
{
	// Both programs are started before either window is looked for, so each search has to tell its
	// own window from the other one.
	DemoProcess first("2\n3\n2\n"), second("2\n3\n2\n");
	const unsigned long firstWindow = first.findWindow();
	const unsigned long secondWindow = second.findWindow();
	ASSERT_NE(0u, firstWindow) << first.errors();
	ASSERT_NE(0u, secondWindow) << second.errors();
	EXPECT_NE(firstWindow, secondWindow);
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const TemporaryDirectory folder;
	// If the second window's picture were read where it covers the first, the share of pixels that
	// differ from the clear colour would not show the gaps between the characters.
	const double share = windowShare(first, firstWindow, folder.file("first.png").string());
	EXPECT_GT(share, 0.05) << "the crowd";
	EXPECT_LT(share, 0.8) << "between its characters the clear colour, not the other window";
	second.close(secondWindow);
	EXPECT_EQ(0, second.wait(30)) << second.errors();
	// With a limit of 0 the call does not wait. It returns -1 while the program is still running,
	// which is expected here although the other demo has already ended.
	EXPECT_EQ(-1, first.wait(0)) << "the first demo goes on";
	first.close(firstWindow);
	EXPECT_EQ(0, first.wait(30)) << first.errors();
}

TEST(ProgramFailure, NoModelInTheWorkingDirectory)
{
	// Declared before the demo and so destroyed after it: the directory exists for as long as the
	// process may be using it.
	TemporaryDirectory empty;
	DemoProcess demo("2\n2\n2\n", empty.path());
	EXPECT_EQ(1, demo.wait(30));
	EXPECT_NE(std::string::npos, demo.errors().find("\"dwarf.x\"")) << demo.errors();
	EXPECT_NE(std::string::npos, demo.errors().find(empty.path())) << demo.errors();
}

TEST(ProgramFailure, NoDisplay)
{
	DemoProcess demo("2\n2\n2\n", "", "DISPLAY=");
	EXPECT_EQ(1, demo.wait(30));
	// The questions are asked before the window is opened, so they appear in full even though the
	// program then fails.
	EXPECT_EQ(AllPrompts, demo.output().substr(0, AllPrompts.size()));
	EXPECT_NE(std::string::npos, demo.errors().find("Could not open a 640x480 OpenGL window")) << demo.errors();
}

namespace
{
// The members from Models on have defaults, but they are filled by position: a case that sets
// LevelsOfDetail has to spell out the three before it, as in {}, false, false, true.
struct CommandLineCase : NamedCase
{
	std::vector<const char*> Arguments; // after the program's name
	// -1 means that the program goes on to run. 0 ends it after the help and 2 after an option it
	// cannot accept.
	int ExitCode;
	bool OutOfStep;
	std::string Out;
	std::string Err;
	std::vector<std::string> Models = {};
	bool DualQuaternion = false;
	bool Shadows = false;
	bool LevelsOfDetail = false;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase>
{
};

// Shared with the test of the real program below, which must print the same text on standard
// error.
const std::string UnknownFast = std::string("Unknown option \"--fast\".\n") + CommandLineUsage;
} // namespace

TEST_P(CommandLine, SetsTheCrowdOrEndsTheProgram)
{
	const CommandLineCase& c = GetParam();
	// The first entry is the program's name, which is not read as an option. No null pointer
	// follows the last argument, so the reading has to stop by the count.
	std::vector<const char*> argv = { "hwskinning" };
	argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
	// Three letters that the reading has no reason to write, so a change to any of the dialogue's
	// keys is noticed at the end.
	RunOptions options{ 'd', 's', 'l' };
	std::ostringstream out, err;
	EXPECT_EQ(c.ExitCode, readCommandLine(int(argv.size()), argv.data(), options, out, err));
	EXPECT_EQ(c.OutOfStep, options.OutOfStep);
	EXPECT_EQ(c.Models, options.Models);
	EXPECT_EQ(c.DualQuaternion, options.DualQuaternion);
	EXPECT_EQ(c.Shadows, options.Shadows);
	EXPECT_EQ(c.LevelsOfDetail, options.LevelsOfDetail);
	EXPECT_EQ(c.Out, out.str());
	EXPECT_EQ(c.Err, err.str());
	// The dialogue's answers, which come before or after it, are left alone.
	EXPECT_EQ('d', options.DriverKey);
	EXPECT_EQ('s', options.SkinningKey);
	EXPECT_EQ('l', options.LightingKey);
}

// Arguments are read from left to right, and the reading ends at --help or at the first one it
// cannot accept. "--help --fast" therefore returns 0 without a complaint, while "--out-of-step
// --fast" returns 2 with OutOfStep already set. Each --model adds a file, in order, and the same
// option twice is no error.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::Values(
	CommandLineCase{ "NoneRunsInStep", {}, -1, false, "", "" },
	CommandLineCase{ "OutOfStep", { "--out-of-step" }, -1, true, "", "" },
	CommandLineCase{ "OutOfStepTwice", { "--out-of-step", "--out-of-step" }, -1, true, "", "" },
	CommandLineCase{ "HelpPrintsTheUsage", { "--help" }, 0, false, CommandLineUsage, "" },
	CommandLineCase{ "HelpEndsTheReading", { "--help", "--fast" }, 0, false, CommandLineUsage, "" },
	CommandLineCase{ "UnknownOption", { "--fast" }, 2, false, "", UnknownFast },
	CommandLineCase{ "UnknownAfterAKnownOne", { "--out-of-step", "--fast" }, 2, true, "", UnknownFast },
	CommandLineCase{ "AnAnswerIsNoOption", { "1" }, 2, false, "",
		std::string("Unknown option \"1\".\n") + CommandLineUsage },
	CommandLineCase{ "Model", { "--model", "my/hero.x" }, -1, false, "", "", { "my/hero.x" } },
	CommandLineCase{ "ModelAndOutOfStep", { "--out-of-step", "--model", "/a b.b3d" }, -1, true, "", "", { "/a b.b3d" } },
	CommandLineCase{ "EveryModelCounts", { "--model", "a.x", "--model", "b.x" }, -1, false, "", "", { "a.x", "b.x" } },
	CommandLineCase{ "ModelWithoutAFile", { "--model" }, 2, false, "",
		std::string("The option --model needs a model file.\n") + CommandLineUsage },
	CommandLineCase{ "DualQuaternion", { "--dual-quaternion" }, -1, false, "", "", {}, true },
	CommandLineCase{ "DualQuaternionWithTheOthers", { "--model", "a.x", "--dual-quaternion", "--out-of-step" }, -1, true,
		"", "", { "a.x" }, true },
	CommandLineCase{ "DualQuaternionBeforeAnUnknownOne", { "--dual-quaternion", "--quaternion" }, 2, false, "",
		std::string("Unknown option \"--quaternion\".\n") + CommandLineUsage, {}, true },
	CommandLineCase{ "Shadows", { "--shadows", "--out-of-step" }, -1, true, "", "", {}, false, true },
	CommandLineCase{ "LevelsOfDetail", { "--lod" }, -1, false, "", "", {}, false, false, true },
	CommandLineCase{ "LevelsOfDetailWithTheOthers", { "--out-of-step", "--lod", "--shadows" }, -1, true, "", "", {}, false,
		true, true }),
	caseName<CommandLineCase>);

TEST(Usage, ListsEveryOption)
{
	for (const char* option : { "--model FILE", "--out-of-step", "--dual-quaternion", "--shadows", "--lod", "--help" })
		EXPECT_NE(std::string::npos, std::string(CommandLineUsage).find(option)) << option;
}

TEST(ProgramCommandLine, HelpAndUnknownOptionsEndBeforeTheQuestions)
{
	// Answers are waiting in the pipe, yet the output must be exactly the usage text: a single
	// question printed before the command line is handled would fail the comparison.
	DemoProcess help("2\n2\n2\n", "", "", { "--help" });
	EXPECT_EQ(0, help.wait(30));
	EXPECT_EQ(CommandLineUsage, help.output());
	EXPECT_EQ("", help.errors());

	DemoProcess unknown("2\n2\n2\n", "", "", { "--out-of-step", "--fast" });
	EXPECT_EQ(2, unknown.wait(30));
	EXPECT_EQ("", unknown.output());
	EXPECT_EQ(UnknownFast, unknown.errors());
}

namespace
{
// Every character's frame and animation speed.
std::vector<std::pair<f32, f32>> framesAndSpeeds(scene::ISceneManager* smgr)
{
	core::array<scene::ISceneNode*> nodes;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, nodes);
	std::vector<std::pair<f32, f32>> result;
	for (u32 i = 0; i < nodes.size(); ++i)
	{
		scene::IAnimatedMeshSceneNode* character = static_cast<scene::IAnimatedMeshSceneNode*>(nodes[i]);
		// The pairs keep the scene's order, so entry 0 is the first node and two crowds built
		// alike can be compared entry by entry.
		result.push_back({ character->getFrameNr(), character->getAnimationSpeed() });
	}
	return result;
}
} // namespace

TEST_F(Scene, InStepEveryCharacterStartsTogether)
{
	build(RunOptions{ '2', '2', '2' });
	const std::vector<std::pair<f32, f32>> crowd = framesAndSpeeds(Device->getSceneManager());
	ASSERT_EQ(42u, crowd.size());
	for (const std::pair<f32, f32>& character : crowd)
		EXPECT_EQ(crowd[0], character);
	EXPECT_EQ(f32(First->getStartFrame()), crowd[0].first);

	// Half of the walk from start to end is start + 0.5 * (end - start), which is the 0.5 * (start
	// + end) expected below.
	poseCrowd(Device->getSceneManager(), false, 0.5f);
	for (const std::pair<f32, f32>& character : framesAndSpeeds(Device->getSceneManager()))
		EXPECT_FLOAT_EQ(0.5f * (First->getStartFrame() + First->getEndFrame()), character.first);
}

TEST_F(Scene, OutOfStepEveryCharacterHasItsOwnFrameAndPaceOnEveryRun)
{
	// This first crowd runs in step and only supplies the normal speed and the walk's range. They
	// are copied into plain numbers because the device is dropped before the second crowd is
	// built.
	build(RunOptions{ '2', '2', '2' });
	const f32 speed = First->getAnimationSpeed();
	const f32 start = f32(First->getStartFrame());
	const f32 length = f32(First->getEndFrame()) - start;
	Device->drop();
	build(RunOptions{ '2', '2', '2', true });
	const std::vector<std::pair<f32, f32>> crowd = framesAndSpeeds(Device->getSceneManager());
	ASSERT_EQ(42u, crowd.size());

	std::set<f32> frames, speeds;
	for (const std::pair<f32, f32>& character : crowd)
	{
		// The end itself is excluded: in a repeating walk it lies a full length after the start,
		// which is the same share of the walk.
		EXPECT_TRUE(character.first >= start && character.first < start + length) << character.first;
		EXPECT_TRUE(character.second >= 0.9f * speed && character.second <= 1.1f * speed) << character.second;
		frames.insert(character.first);
		speeds.insert(character.second);
	}
	EXPECT_EQ(42u, frames.size()) << "every character at its own frame";
	EXPECT_GT(*frames.rbegin() - *frames.begin(), 0.9f * length) << "spread over the walk";
	// Unlike the frames, the speeds may coincide now and then, so fewer than 42 different ones are
	// accepted.
	EXPECT_GT(speeds.size(), 30u);

	// Built next to the first crowd with other skinning and lighting answers. The comparison is
	// exact, so frames and speeds may depend on neither the mode nor the run.
	IrrlichtDevice* again = createDevice(video::EDT_NULL);
	ASSERT_TRUE(buildCrowdScene(again, RunOptions{ '2', '1', '1', true }));
	EXPECT_EQ(crowd, framesAndSpeeds(again->getSceneManager())) << "the same on every run and in every mode";
	again->drop();

	// The still frame keeps every character's share of the walk.
	poseCrowd(Device->getSceneManager(), true, 0.5f);
	const std::vector<std::pair<f32, f32>> still = framesAndSpeeds(Device->getSceneManager());
	for (size_t i = 0; i < crowd.size(); ++i)
	{
		// How far the still frame is ahead, counted round the end of the walk. With a length of
		// 100, a character moved from 80 to 30 gives 30 - 80 + 100 = 50, and one moved from 20 to
		// 70 gives 150, which fmod brings back to 50.
		const f32 ahead = std::fmod(still[i].first - crowd[i].first + length, length);
		EXPECT_NEAR(0.5f * length, ahead, 1e-3f) << "character " << i;
	}
}

TEST(DialogueAfterTheCommandLine, KeepsTheCrowdChosen)
{
	std::istringstream in("2 1 1\n");
	std::ostringstream out;
	// The dialogue starts from the options it is given and fills in the keys, so what the command
	// line has set must survive it.
	const RunOptions options = askRunOptions(in, out, RunOptions{ 0, 0, 0, true });
	EXPECT_TRUE(options.OutOfStep);
	EXPECT_EQ('1', options.SkinningKey);
}
