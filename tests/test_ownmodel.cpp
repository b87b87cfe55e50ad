// A character of the user's own: --model for the demo and the benchmark, the
// crowd framed by the model's size, skincheck, and files that are damaged or
// not models at all, which end every program with a message, never a crash.

#include "ChildProcess.h"
#include "Demo.h"
#include <hwskin/SafeLoad.h>
#include "Pixels.h"
#include "SkinReport.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// The model's bounding box as the engine loads it.
core::aabbox3df boxOf(const std::string& file)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(file.c_str());
	const core::aabbox3df box = mesh ? mesh->getBoundingBox() : core::aabbox3df(0, 0, 0, 0, 0, 0);
	device->drop();
	return box;
}

// Every number of the crowd scene's layout, as the scene holds them.
struct Layout
{
	std::vector<core::vector3df> Positions;
	core::vector3df Target, CameraCentre;
	f32 CameraRadius, Near, Far;
	std::vector<core::vector3df> LightCentres;
	std::vector<f32> LightCircles, LightRadii;
};

io::IAttributes* circleOf(IrrlichtDevice* device, scene::ISceneNode* node)
{
	io::IAttributes* attributes = device->getFileSystem()->createEmptyAttributes();
	(*node->getAnimators().begin())->serializeAttributes(attributes);
	return attributes;
}

Layout layoutOf(const std::string& model)
{
	Layout layout;
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	RunOptions options{ '2', '2', '1' };
	if (!model.empty())
		options.Models = { model };
	errorsOf([&] { EXPECT_TRUE(buildCrowdScene(device, options)); });
	scene::ISceneManager* smgr = device->getSceneManager();
	core::array<scene::ISceneNode*> nodes;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, nodes);
	for (u32 i = 0; i < nodes.size(); ++i)
		layout.Positions.push_back(nodes[i]->getPosition());
	scene::ICameraSceneNode* camera = smgr->getActiveCamera();
	layout.Target = camera->getTarget();
	layout.Near = camera->getNearValue();
	layout.Far = camera->getFarValue();
	io::IAttributes* circle = circleOf(device, camera);
	layout.CameraCentre = circle->getAttributeAsVector3d("Center");
	layout.CameraRadius = circle->getAttributeAsFloat("Radius");
	circle->drop();
	core::array<scene::ISceneNode*> lights;
	smgr->getSceneNodesFromType(scene::ESNT_LIGHT, lights);
	for (u32 i = 0; i < lights.size(); ++i)
	{
		circle = circleOf(device, lights[i]);
		layout.LightCentres.push_back(circle->getAttributeAsVector3d("Center"));
		layout.LightCircles.push_back(circle->getAttributeAsFloat("Radius"));
		circle->drop();
		layout.LightRadii.push_back(static_cast<scene::ILightSceneNode*>(lights[i])->getLightData().Radius);
	}
	device->drop();
	return layout;
}
} // namespace

// --- Framing by the model's size.

TEST(Framing, DwarfKeepsEveryNumberExactly)
{
	const Framing framing = framingFor(boxOf(DefaultModel));
	EXPECT_EQ(1.f, framing.Scale);
	EXPECT_EQ(0.f, framing.Floor);

	const Layout dwarf = layoutOf("");
	ASSERT_EQ(42u, dwarf.Positions.size());
	for (size_t i = 1; i < dwarf.Positions.size(); ++i)
	{
		const size_t point = i - 1; // the first clone stands on the first grid point
		EXPECT_EQ(core::vector3df(f32(50 * (point % 7)), 0, f32(50 * (point / 7))), dwarf.Positions[i]);
	}
	EXPECT_EQ(core::vector3df(300, 0, 250), dwarf.Positions[0]);
	EXPECT_EQ(core::vector3df(125, 32, 125), dwarf.Target);
	EXPECT_EQ(core::vector3df(125, 100, 125), dwarf.CameraCentre);
	EXPECT_EQ(200.f, dwarf.CameraRadius);
	EXPECT_EQ(1.f, dwarf.Near) << "the engine's own near plane";
	EXPECT_EQ(3000.f, dwarf.Far) << "the engine's own far plane";
	const f32 circles[] = { 100, 100, 80, 60 };
	ASSERT_EQ(4u, dwarf.LightCentres.size());
	for (u32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(core::vector3df(125, 180, 125), dwarf.LightCentres[i]);
		EXPECT_EQ(circles[i], dwarf.LightCircles[i]);
		EXPECT_EQ(1000.f, dwarf.LightRadii[i]);
	}
}

TEST(Framing, AModelTenTimesTheSizeGetsEveryDistanceTenTimes)
{
	TemporaryDirectory directory;
	// 640 units: 60 × 2^(54/16), a step of the scale, so ten is not exact; the
	// scale is what framingFor says, and every distance follows it.
	writeFile(directory.file("big.x"), figureModel(600));
	const std::string model = directory.file("big.x").string();
	const Framing framing = framingFor(boxOf(model));
	EXPECT_NEAR(10.f, framing.Scale, 10.f * 0.03f);
	EXPECT_EQ(0.f, framing.Floor);

	const Layout dwarf = layoutOf("");
	const Layout big = layoutOf(model);
	ASSERT_EQ(dwarf.Positions.size(), big.Positions.size());
	for (size_t i = 0; i < dwarf.Positions.size(); ++i)
		EXPECT_EQ(dwarf.Positions[i] * framing.Scale, big.Positions[i]);
	EXPECT_EQ(dwarf.Target * framing.Scale, big.Target);
	EXPECT_EQ(dwarf.CameraCentre * framing.Scale, big.CameraCentre);
	EXPECT_FLOAT_EQ(dwarf.CameraRadius * framing.Scale, big.CameraRadius);
	EXPECT_FLOAT_EQ(dwarf.Near * framing.Scale, big.Near);
	EXPECT_FLOAT_EQ(dwarf.Far * framing.Scale, big.Far);
	for (u32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(dwarf.LightCentres[i] * framing.Scale, big.LightCentres[i]);
		EXPECT_FLOAT_EQ(dwarf.LightCircles[i] * framing.Scale, big.LightCircles[i]);
		EXPECT_FLOAT_EQ(dwarf.LightRadii[i] * framing.Scale, big.LightRadii[i]);
	}
}

namespace
{
struct BoxCase : NamedCase
{
	core::aabbox3df Box;
	f32 Scale, Floor; // expected, within 2.2% of the scale
};

class FramingOfBox : public ::testing::TestWithParam<BoxCase>
{
};
} // namespace

TEST_P(FramingOfBox, ScalesByTheLargestExtentAndStandsOnTheFloor)
{
	const BoxCase& c = GetParam();
	const Framing framing = framingFor(c.Box);
	EXPECT_NEAR(c.Scale, framing.Scale, 0.022f * c.Scale);
	EXPECT_NEAR(c.Floor, framing.Floor, 60.f * c.Scale / 32.f);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FramingOfBox, ::testing::Values(
	BoxCase{ "OneUnitTall", core::aabbox3df(-0.2f, 0, -0.2f, 0.2f, 1, 0.2f), 1 / 60.f, 0 },
	BoxCase{ "ThousandUnitsTall", core::aabbox3df(-200, 0, -200, 200, 1000, 200), 1000 / 60.f, 0 },
	BoxCase{ "LyingLong", core::aabbox3df(0, 0, -5, 300, 10, 5), 5.f, 0 },
	BoxCase{ "CentredOnTheOrigin", core::aabbox3df(-10, -60, -10, 10, 60, 10), 2.f, -60 },
	BoxCase{ "Empty", core::aabbox3df(3, 3, 3, 3, 3, 3), 1.f, 0 }),
	caseName<BoxCase>);

// --- The crowd of a small and a large character covers the window as the
// dwarves do: in the real program's window, and in still frames.

namespace
{
// The share of the demo's window that is not the clear colour, two seconds
// after it opened, with the given arguments; the screenshot is kept
// (keepPicture).
double shareOfWindow(const std::vector<std::string>& arguments, const std::string& name)
{
	DemoProcess demo("2\n1\n2\n", "", "", arguments);
	const unsigned long window = demo.findWindow();
	EXPECT_NE(0u, window) << demo.errors();
	if (!window)
		return 0;
	std::this_thread::sleep_for(std::chrono::seconds(2));
	const TemporaryDirectory folder;
	const std::string file = folder.file("window.png").string();
	EXPECT_TRUE(demo.screenshot(window, file));
	double share = 0;
	if (video::IImage* picture = loadImage(file))
	{
		keepPicture(picture, "ownmodel-" + name);
		share = fractionNotColour(picture, ClearColour, 8);
		picture->drop();
	}
	demo.close(window);
	EXPECT_EQ(0, demo.wait(30)) << demo.errors();
	return share;
}
} // namespace

TEST(OwnModelCrowd, SmallAndLargeCharactersFillTheWindowAsTheDwarvesDo)
{
	TemporaryDirectory directory;
	writeFile(directory.file("small.x"), figureModel(2));
	writeFile(directory.file("large.x"), figureModel(500));
	const double dwarves = shareOfWindow({}, "dwarves");
	const double small = shareOfWindow({ "--model", directory.file("small.x").string() }, "small");
	const double large = shareOfWindow({ "--model", directory.file("large.x").string() }, "large");
	EXPECT_GT(dwarves, 0.2);
	for (double share : { small, large })
	{
		EXPECT_GT(share, 0.5 * dwarves) << "dwarves " << dwarves << ", small " << small << ", large " << large;
		EXPECT_LT(share, 2.0 * dwarves) << "dwarves " << dwarves << ", small " << small << ", large " << large;
	}
}

TEST(OwnModelCrowd, StillFramesOfBothSizesMatch)
{
	TemporaryDirectory directory;
	double shares[2] = {};
	const f32 heights[2] = { 2, 500 };
	for (int i = 0; i < 2; ++i)
	{
		const fs::path model = directory.file(i ? "large.x" : "small.x");
		writeFile(model, figureModel(heights[i]));
		RunOptions options{ '2', '1', '1' };
		options.Models = { model.string() };
		unsigned error = 0;
		video::IImage* frame = 0;
		printedBy([&] { frame = renderCrowd(options, &error); });
		ASSERT_TRUE(frame) << "no OpenGL display";
		keepPicture(frame, "ownmodel-still-" + std::to_string(int(heights[i])));
		shares[i] = fractionNotColour(frame, ClearColour, 8);
		frame->drop();
	}
	EXPECT_GT(shares[0], 0.1);
	EXPECT_NEAR(shares[0], shares[1], 0.1 * shares[0]) << "a 2 and a 500 unit character, framed alike";
}

TEST(ModelArgument, ScriptsMakeARelativeModelPathAbsolute)
{
	TemporaryDirectory directory;
	const std::string script = std::string(getenv("DEMO_SOURCE_DIR")) + "/scripts/model-argument.sh";
	const std::string printed = commandOutput("cd " + directory.path() + " && bash -c 'source " + script
		+ " && absolute_model_argument --out-of-step --model my/model.x --frames 3 && printf \"%s|\" \"${arguments[@]}\"'"
		+ " && bash -c 'source " + script + " && absolute_model_argument --model /abs.x && printf \"%s|\" \"${arguments[@]}\"'");
	EXPECT_EQ("--out-of-step|--model|" + directory.path() + "/my/model.x|--frames|3|--model|/abs.x|", printed);
}

// --- skincheck.

namespace
{
bool contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}
} // namespace

TEST(SkinCheck, AFigureDrawnAlikePassesWithItsReportAndPictures)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	const Ended run = runIn(directory.path(), "skincheck", "figure.x");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	for (const char* line : { "Joints: 3\n", "Vertices: 289\n", "Most influences on one vertex: 2\n",
			"Vertices with more than four: 0\n", "Vertices whose weights do not sum to 1: 0\n", "Frame: 13 of 0 to 39" })
		EXPECT_TRUE(contains(run.Output, line)) << line << " in " << run.Output;
	EXPECT_FALSE(contains(run.Output, "beyond what one draw can hold")) << run.Output;
	EXPECT_TRUE(std::regex_search(run.Output, std::regex("differ on 0\\.[0-9]+% of the character's pixels:")))
		<< run.Output;

	video::IImage* pictures[3] = {};
	const char* names[] = { "hardware", "engine", "none" };
	for (int i = 0; i < 3; ++i)
	{
		pictures[i] = loadImage(directory.path() + "/skincheck-out/" + names[i] + ".png");
		ASSERT_TRUE(pictures[i]) << names[i];
	}
	const double character = fractionNotColour(pictures[1], ClearColour, 8);
	EXPECT_GT(character, 0.05) << "one character fills a good part of the picture";
	EXPECT_LT(character, 0.6);
	EXPECT_LT(differingFraction(pictures[0], pictures[1], 8), 0.01 * character);
	EXPECT_GT(differingFraction(pictures[2], pictures[1], 8), 0.1 * character) << "a third of the way, it sways";
	video::IImage* sheet = loadImage(directory.path() + "/skincheck-out/compare.png");
	ASSERT_TRUE(sheet);
	EXPECT_EQ(core::dimension2du(1280, 960), sheet->getDimension());
	EXPECT_EQ(pictures[1]->getPixel(320, 240), sheet->getPixel(640 + 320, 240)) << "the engine's at top right";
	sheet->drop();
	for (video::IImage* picture : pictures)
		picture->drop();
}

// A character that jumps far out of its bind pose's box is framed by the box
// it is drawn with at the frame checked, top of the jump: all of it in the
// picture, nothing cut by its edges.
TEST(SkinCheck, AJumpIsFramedWhereItIsDrawn)
{
	TemporaryDirectory directory;
	writeFile(directory.file("jumper.x"), xfile::toText(jumpingTube()));
	const Ended run = runIn(directory.path(), "skincheck", "jumper.x --frame 30");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	video::IImage* engine = loadImage(directory.path() + "/skincheck-out/engine.png");
	ASSERT_TRUE(engine);
	EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.05) << "the jumping tube is in the picture";
	const core::dimension2du size = engine->getDimension();
	u32 onEdges = 0;
	for (u32 x = 0; x < size.Width; ++x)
		for (u32 y : { 0u, size.Height - 1 })
			onEdges += channelDistance(engine->getPixel(x, y), ClearColour) > 8;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x : { 0u, size.Width - 1 })
			onEdges += channelDistance(engine->getPixel(x, y), ClearColour) > 8;
	EXPECT_EQ(0u, onEdges) << "nothing cut off by the picture's edges";
	engine->drop();
}

// A vertex pulled by more than four joints keeps the four strongest under
// hardware skinning: where the others move it, the pictures part.
TEST(SkinCheck, AVertexPulledByMoreThanFourJointsMakesItFail)
{
	TemporaryDirectory directory;
	writeFile(directory.file("six.x"), sixJointBoxModel());
	const Ended run = runIn(directory.path(), "skincheck", "six.x --frame 10 --out pictures");
	EXPECT_EQ(1, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Joints: 6\n")) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Most influences on one vertex: 6\n")) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Vertices with more than four: 8\n")) << run.Output;
	EXPECT_TRUE(contains(run.Output, "over 1%: hardware skinning does not draw this character as the engine does"))
		<< run.Output;
	EXPECT_TRUE(fs::exists(directory.file("pictures") / "compare.png"));
}

// More joints than one draw holds: the model is drawn in chunks, and drawn
// right.
TEST(SkinCheck, JointsBeyondOneDrawAreDrawnInChunks)
{
	TemporaryDirectory directory;
	writeFile(directory.file("many.x"), boxJointsModel(300, true));
	const Ended run = runIn(directory.path(), "skincheck", "many.x --frame 10 --out pictures");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Joints: 300\n")) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Joints beyond what one draw can hold: ")) << run.Output;
	EXPECT_TRUE(contains(run.Output, "hardware skinning draws the model in chunks)\n")) << run.Output;
}

// The engine's .x loader scales every vertex's weights to sum to 1, so the
// counts are checked on a skinned mesh made here.
TEST(SkinCheckReport, CountsInfluencesAndWeightsOfEveryVertex)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	scene::ISkinnedMesh* mesh = device->getSceneManager()->createSkinnedMesh();
	scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
	buffer->Vertices_Standard.set_used(4);
	for (u32 j = 0; j < 60; ++j)
		mesh->addJoint();
	// Vertex 0: six joints, weights summing to 1; vertex 1: two joints, 0.5
	// in all; vertex 2: one joint, 1; vertex 3: none.
	auto pull = [&](u32 joint, u32 vertex, f32 strength) {
		scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(mesh->getAllJoints()[joint]);
		weight->buffer_id = 0;
		weight->vertex_id = vertex;
		weight->strength = strength;
	};
	for (u32 j = 0; j < 6; ++j)
		pull(j, 0, 1.f / 6);
	pull(6, 1, 0.25f);
	pull(7, 1, 0.25f);
	pull(8, 2, 1.f);
	const SkinReport report = reportOf(mesh);
	EXPECT_EQ(60u, report.Joints);
	EXPECT_EQ(4u, report.Vertices);
	EXPECT_EQ(6u, report.MostInfluences);
	EXPECT_EQ(1u, report.OverFour);
	EXPECT_EQ(1u, report.WeightsOff);
	EXPECT_EQ(1u, report.Unmoved);
	std::ostringstream printed;
	printReport(report, 55, printed);
	EXPECT_EQ("Joints: 60\nVertices: 4\nMost influences on one vertex: 6\nVertices with more than four: 1\n"
		"Vertices whose weights do not sum to 1: 1\nVertices no joint pulls: 1\n"
		"Joints beyond what one draw can hold: 5 (one draw holds 55; hardware skinning draws the model in chunks)\n",
		printed.str());
	mesh->drop();
	device->drop();
}

// With --dual-quaternion, the hardware picture blends the joints as dual
// quaternions and is judged against the tube skinned that way on the CPU;
// the report also says how far it is from the engine's linear blend, which
// pinches the twisted tube.
TEST(SkinCheck, DualQuaternionHardwareIsJudgedAgainstTheDualQuaternionReference)
{
	TemporaryDirectory directory;
	writeFile(directory.file("tube.x"), xfile::toText(figure::twistedTube(150)));
	const Ended linear = runIn(directory.path(), "skincheck", "tube.x --frame 30 --out linear");
	const Ended blended = runIn(directory.path(), "skincheck", "tube.x --frame 30 --dual-quaternion --out blended");
	EXPECT_EQ(0, linear.ExitCode) << linear.Output;
	EXPECT_TRUE(contains(linear.Output, "Hardware skinning blends the joints linearly.\n")) << linear.Output;
	EXPECT_FALSE(fs::exists(directory.file("linear") / "dual-quaternion.png")) << "no reference for the linear blend";
	EXPECT_EQ(0, blended.ExitCode) << blended.Output;
	EXPECT_TRUE(contains(blended.Output, "Hardware skinning blends the joints as dual quaternions.\n")) << blended.Output;
	std::smatch share;
	ASSERT_TRUE(std::regex_search(blended.Output, share, std::regex(
		"Hardware skinning's dual quaternion blend and the engine's linear blend differ on ([0-9.]+)% of the character's pixels\\.")))
		<< blended.Output;
	EXPECT_GT(std::stod(share[1]), 5.0) << "the linear blend pinches the tube";
	ASSERT_TRUE(std::regex_search(blended.Output, share, std::regex("Hardware skinning and the dual quaternion reference "
		"\\(dual-quaternion\\.png, skinned on the CPU\\) differ on ([0-9.]+)% of the character's pixels: hardware "
		"skinning blends it as dual quaternions should\\.\n")))
		<< blended.Output;
	EXPECT_LT(std::stod(share[1]), 1.0);

	// The reference is an independent picture of the same blend: it matches
	// the hardware picture, and not the engine's.
	video::IImage* hardware = loadImage(directory.path() + "/blended/hardware.png");
	video::IImage* reference = loadImage(directory.path() + "/blended/dual-quaternion.png");
	video::IImage* engine = loadImage(directory.path() + "/blended/engine.png");
	ASSERT_TRUE(hardware && reference && engine);
	EXPECT_GT(fractionNotColour(reference, ClearColour, 8), 0.01) << "the tube is in the reference picture";
	EXPECT_LT(differingFraction(hardware, reference, 8), 0.005);
	EXPECT_GT(differingFraction(engine, reference, 8), 0.01);
	for (video::IImage* picture : { hardware, reference, engine })
		picture->drop();
}

// A dual quaternion program that blends wrongly is caught: here the vertex
// program leaves the blend unnormalised, which shrinks a vertex between
// joints that turn apart. skincheck reads the vertex programs beside itself,
// so a copy of it runs beside the broken one.
TEST(SkinCheck, DualQuaternionProgramThatBlendsWronglyFails)
{
	WorkingCopy copy;
	const std::string normalise = "float scale = inversesqrt(length2);";
	std::string program = readFile(copy.file("HWSkinV.glsl"));
	ASSERT_NE(std::string::npos, program.find(normalise)) << "the program's normalisation has changed";
	program.replace(program.find(normalise), normalise.size(), "float scale = 1.0;");
	writeFile(copy.file("HWSkinV.glsl"), program);
	fs::copy_file(fs::path(buildDirectory()) / "skincheck", copy.file("skincheck"));
	fs::permissions(copy.file("skincheck"), fs::perms::owner_exec, fs::perm_options::add);
	writeFile(copy.file("tube.x"), xfile::toText(figure::twistedTube(150)));

	const Ended run = runCommand(copy.path(), "./skincheck tube.x --frame 30 --dual-quaternion --out pictures");
	EXPECT_EQ(1, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, "over 1%: hardware skinning does not blend this character as dual quaternions "
		"should.\n")) << run.Output;
}

TEST(SkinCheck, LightingOnIsSaid)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	const Ended run = runIn(directory.path(), "skincheck", "figure.x --lighting on --frame 20");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, "Frame: 20 of 0 to 39, lighting on")) << run.Output;
}

namespace
{
struct UsageCase : NamedCase
{
	const char* Arguments;
	const char* Message;
};

class SkinCheckUsage : public ::testing::TestWithParam<UsageCase>
{
};
} // namespace

TEST_P(SkinCheckUsage, EndsWithExitCodeTwoAndWritesNothing)
{
	const UsageCase& c = GetParam();
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	const Ended run = runIn(directory.path(), "skincheck", c.Arguments);
	EXPECT_EQ(2, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, c.Message)) << run.Output;
	EXPECT_FALSE(fs::exists(directory.file("skincheck-out")));
}

INSTANTIATE_TEST_SUITE_P(Arguments, SkinCheckUsage, ::testing::Values(
	UsageCase{ "NoModel", "", "Usage: skincheck MODEL" },
	UsageCase{ "TwoModels", "figure.x figure.x", "Usage: skincheck MODEL" },
	UsageCase{ "UnknownOption", "figure.x --fast", "Usage: skincheck MODEL" },
	UsageCase{ "FrameNotANumber", "figure.x --frame ten", "Usage: skincheck MODEL" },
	UsageCase{ "FrameBeyondTheAnimation", "figure.x --frame 40", "frame 40 is beyond the animation of \"figure.x\"" },
	UsageCase{ "LightingNeitherOnNorOff", "figure.x --lighting dim", "Usage: skincheck MODEL" },
	UsageCase{ "UnknownDriver", "figure.x --driver vulkan", "Usage: skincheck MODEL" },
	UsageCase{ "ResizeNotASize", "figure.x --resize 512", "Usage: skincheck MODEL" },
	UsageCase{ "ResizeBeyondTheWindow", "figure.x --resize 800x600", "Usage: skincheck MODEL" },
	UsageCase{ "Direct3D9WithoutTheDriver", "figure.x --driver direct3d9",
		"skincheck: Direct3D 9 is not available: this build of the engine has no Direct3D 9 driver." },
	UsageCase{ "MissingModel", "nothing.x", "The character model \"nothing.x\" does not exist." }),
	caseName<UsageCase>);

// --- Damaged or wrong files: every program ends with a message naming the
// file and writes nothing; a file that crashes the engine's loader crashes
// only the child that tries it.

namespace
{
// Writes a small picture of one colour (PNG for a .png name).
void writePicture(const fs::path& file, video::SColor colour)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	video::IImage* image = device->getVideoDriver()->createImage(video::ECF_R8G8B8, core::dimension2du(8, 8));
	image->fill(colour);
	saveImage(image, file.string());
	image->drop();
	device->drop();
}

struct WrongFile : NamedCase
{
	const char* File;                 // the name given to the programs
	void (*Make)(const fs::path& file); // null: nothing is made
	const char* Message;              // after "The character model "FILE" "
};

void makeDirectory(const fs::path& file) { fs::create_directory(file); }
void makeEmpty(const fs::path& file) { writeFile(file, ""); }
void makeText(const fs::path& file) { writeFile(file, "A crowd of my own characters.\n"); }
void makeImage(const fs::path& file) { writePicture(file, video::SColor(255, 200, 50, 50)); }
void makeCutShort(const fs::path& file) { const std::string text = figureModel(60); writeFile(file, text.substr(0, text.size() / 2)); }
void makeFaceIndexHuge(const fs::path& file) { writeFile(file, faceIndexHugeFigure()); }
void makeDigitsChanged(const fs::path& file) { writeFile(file, vertexDigitsChangedFigure()); }
void makeVertexCountHuge(const fs::path& file) { writeFile(file, vertexCountHugeFigure()); }
void makeVertexCountLarge(const fs::path& file) { writeFile(file, vertexCountLargeFigure()); }
void makeWeightInfinite(const fs::path& file) { writeFile(file, weightInfiniteFigure()); }
void makePositionInfinite(const fs::path& file) { writeFile(file, positionInfiniteFigure()); }

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer turns a crash into its report and its own exit code.
const char* const LoaderCrash = "made the engine's model loader fail (exit code ";
const char* const OutOfMemory = LoaderCrash;
#else
const char* const LoaderCrash = "made the engine's model loader crash (signal ";
const char* const OutOfMemory = "needs more than 2048 MiB of memory to load: the file is damaged or too large.";
#endif

const WrongFile WrongFiles[] = {
	{ { "Missing" }, "missing.x", nullptr, "does not exist." },
	{ { "Directory" }, "folder.x", makeDirectory, "is a directory, not a model file." },
	{ { "Empty" }, "empty.x", makeEmpty, "is empty." },
	{ { "TextFile" }, "notes.x", makeText, "could not be loaded: the engine read no model from it." },
	{ { "Image" }, "picture.png", makeImage, "could not be loaded: the engine read no model from it." },
	{ { "CutShort" }, "half.x", makeCutShort, "is cut short: its blocks do not all close." },
	{ { "WeightNotANumber" }, "weight.x", makeWeightInfinite,
		"could not be copied for the program to load: a skin weight is not a number." },
	{ { "PositionNotFinite" }, "position.x", makePositionInfinite,
		"could not be copied for the program to load: a vertex position is not a finite number." },
};

// Damaged copies of a real model on which the engine's loader crashes.
const WrongFile CrashingFiles[] = {
	{ { "FaceIndexHuge" }, "face.x", makeFaceIndexHuge, LoaderCrash },
	{ { "VertexDigitsChanged" }, "digits.x", makeDigitsChanged, LoaderCrash },
};

// Damaged copies on which the engine's loader asks for more memory than the
// child may take: four billion vertices, which no machine holds, and 100
// million, which it would try to hold.
const WrongFile GreedyFiles[] = {
	{ { "VertexCountHuge" }, "count.x", makeVertexCountHuge, OutOfMemory },
	{ { "VertexCountLarge" }, "large.x", makeVertexCountLarge, OutOfMemory },
};

class WrongModelFile : public ::testing::TestWithParam<WrongFile>
{
protected:
	void SetUp() override
	{
		if (GetParam().Make)
			GetParam().Make(Directory.file(GetParam().File));
		Before = listing();
	}

	std::vector<std::string> listing() const
	{
		std::vector<std::string> names;
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Directory.path()))
			names.push_back(entry.path().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	std::string message() const
	{
		return std::string("The character model \"") + GetParam().File + "\" " + GetParam().Message;
	}

	TemporaryDirectory Directory;
	std::vector<std::string> Before;
};
} // namespace

TEST_P(WrongModelFile, DemoEndsWithExitCodeOne)
{
	DemoProcess demo("2\n1\n2\n", Directory.path(), "", { "--model", GetParam().File });
	EXPECT_EQ(1, demo.wait(60)) << "not a crash, not a hang: " << demo.errors();
	EXPECT_TRUE(contains(demo.errors(), message())) << demo.errors();
	EXPECT_EQ("", demo.output()) << "it ends before the questions";
	EXPECT_EQ(Before, listing()) << "nothing written";
}

TEST_P(WrongModelFile, BenchmarkEndsWithExitCodeTwo)
{
	const Ended run = runIn(Directory.path(), "hwskinbench",
		std::string("--frames 1 --warmup 0 --repeat 1 --sizes 1 --out . --model ") + GetParam().File);
	EXPECT_EQ(2, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, message())) << run.Output;
	EXPECT_EQ(Before, listing()) << "nothing written";
}

TEST_P(WrongModelFile, SkinCheckEndsWithExitCodeTwo)
{
	const Ended run = runIn(Directory.path(), "skincheck", GetParam().File);
	EXPECT_EQ(2, run.ExitCode) << run.Output;
	EXPECT_TRUE(contains(run.Output, message())) << run.Output;
	EXPECT_EQ(Before, listing()) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Files, WrongModelFile, ::testing::ValuesIn(WrongFiles), caseName<WrongFile>);
INSTANTIATE_TEST_SUITE_P(CrashingFiles, WrongModelFile, ::testing::ValuesIn(CrashingFiles), caseName<WrongFile>);
INSTANTIATE_TEST_SUITE_P(GreedyFiles, WrongModelFile, ::testing::ValuesIn(GreedyFiles), caseName<WrongFile>);

namespace
{
class EngineCrash : public WrongModelFile
{
};
} // namespace

// The crash is the engine's own: its loader alone, with no code of ours
// around it, dies on the file.
TEST_P(EngineCrash, IsTheLoadersAlone)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::string file = Directory.file(GetParam().File).string();
	// As in a program: an exception the loader lets out ends the process.
	EXPECT_EXIT([&]() noexcept {
		IrrlichtDevice* device = createDevice(video::EDT_NULL);
		device->getLogger()->setLogLevel(ELL_NONE);
		device->getSceneManager()->getMesh(file.c_str());
		_exit(0);
	}(), [](int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }, "");
	// The child, the program started to copy the model, dies the same way.
	const Ended probe = runIn(Directory.path(), "hwskinning", std::string(hwskin::ProbeOption) + " " + GetParam().File
		+ " copy.x");
	EXPECT_NE(0, probe.ExitCode);
	EXPECT_FALSE(fs::exists(Directory.file("copy.x"))) << "no copy";
#ifndef __SANITIZE_ADDRESS__
	EXPECT_GT(probe.ExitCode, 128) << "ended by a signal: " << probe.Output;
#endif
}

INSTANTIATE_TEST_SUITE_P(CrashingFiles, EngineCrash, ::testing::ValuesIn(CrashingFiles), caseName<WrongFile>);

// --- The child process runner: output, exit code, signal, deadline.

TEST(ChildProcess, ReportsHowTheChildEnded)
{
	ChildResult done = runChild({ "/bin/sh", "-c", "echo out; echo err >&2; exit 3" }, 10);
	EXPECT_EQ(ChildResult::Exited, done.End);
	EXPECT_EQ(3, done.Code);
	EXPECT_EQ("out\nerr\n", done.Output);

	ChildResult crashed = runChild({ "/bin/sh", "-c", "kill -SEGV $$" }, 10);
	EXPECT_EQ(ChildResult::Signalled, crashed.End);
	EXPECT_EQ(SIGSEGV, crashed.Code);

	// A child left to run would end by itself (Exited): stopped at the
	// deadline, it ends as TimedOut.
	ChildResult hung = runChild({ "/bin/sleep", "30" }, 0.5);
	EXPECT_EQ(ChildResult::TimedOut, hung.End);

	// A child that closes its output and goes on is stopped at the deadline too.
	ChildResult quiet = runChild({ "/bin/sh", "-c", "exec >&- 2>&-; sleep 30" }, 0.5);
	EXPECT_EQ(ChildResult::TimedOut, quiet.End);

	EXPECT_EQ(ChildResult::NotStarted, runChild({ "/no/such/program" }, 1).End);
	EXPECT_TRUE(fs::equivalent(thisProgram(), "/proc/self/exe"));
}

// --- A static model and a model of its own directory: they are drawn.

TEST(StaticModel, DrawnWithoutSkinningWithANote)
{
	TemporaryDirectory directory;
	writeFile(directory.file("box.x"), staticModel());
	const Ended check = runIn(directory.path(), "skincheck", "box.x");
	EXPECT_EQ(0, check.ExitCode) << check.Output;
	EXPECT_TRUE(contains(check.Output, "The character model \"" + directory.path() + "/box.x\" has no joints: "
		"it is drawn without skinning.")) << check.Output;
	EXPECT_TRUE(contains(check.Output, "Joints: 0\n")) << check.Output;

	DemoProcess demo("2\n1\n1\n", directory.path(), "", { "--model", "box.x" });
	const unsigned long window = demo.findWindow();
	ASSERT_NE(0u, window) << demo.errors();
	std::this_thread::sleep_for(std::chrono::seconds(1));
	const std::string file = directory.file("window.png").string();
	ASSERT_TRUE(demo.screenshot(window, file));
	video::IImage* picture = loadImage(file);
	ASSERT_TRUE(picture);
	EXPECT_GT(fractionNotColour(picture, ClearColour, 8), 0.05) << "the boxes are drawn";
	picture->drop();
	demo.close(window);
	EXPECT_EQ(0, demo.wait(30));
	EXPECT_TRUE(contains(demo.errors(), "The character model \"box.x\" has no joints: it is drawn without skinning."))
		<< demo.errors();
}

TEST(ModelTexture, FoundBesideTheModel)
{
	TemporaryDirectory elsewhere, directory;
	writeFile(directory.file("textured.x"), figureModel(2, "paint.png"));
	writePicture(directory.file("paint.png"), video::SColor(255, 230, 20, 230));

	const Ended run = runIn(elsewhere.path(), "skincheck", directory.file("textured.x").string() + " --out out");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	video::IImage* engine = loadImage(elsewhere.path() + "/out/engine.png");
	ASSERT_TRUE(engine);
	const double character = fractionNotColour(engine, ClearColour, 8);
	EXPECT_GT(character, 0.05);
	EXPECT_LT(1.0 - fractionNotColour(engine, video::SColor(255, 230, 20, 230), 12), character + 1e-9);
	EXPECT_GT(1.0 - fractionNotColour(engine, video::SColor(255, 230, 20, 230), 12), 0.9 * character)
		<< "the character wears the texture";
	engine->drop();
}
