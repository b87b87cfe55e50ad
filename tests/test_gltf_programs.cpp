// glTF models in the programs: the demo draws a crowd of a .glb in every
// skinning mode, skincheck checks one and chooses its animation, and a
// damaged glTF file ends the demo (exit code 1), the benchmark and skincheck
// (exit code 2) with a message naming it and what is wrong, and nothing
// written.

#include "Demo.h"
#include "CommandLine.h"
#include "Figure.h"
#include "GltfWriter.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/HandGltf.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
bool contains(const std::string& text, const std::string& part)
{
	return text.find(part) != std::string::npos;
}

std::vector<std::string> listing(const TemporaryDirectory& directory)
{
	std::vector<std::string> names;
	for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory.path()))
		names.push_back(entry.path().string());
	std::sort(names.begin(), names.end());
	return names;
}

void writeFigureGlb(const fs::path& file)
{
	ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), gltf::Options(), file.string()));
}

class DamagedGltfFile : public ::testing::TestWithParam<hand::Damaged>
{
};
} // namespace

TEST_P(DamagedGltfFile, EndsEveryProgramWithItsMessageAndWritesNothing)
{
	TemporaryDirectory directory;
	const hand::Damaged& c = GetParam();
	c.Make(directory.file(c.File));
	const std::vector<std::string> before = listing(directory);
	// The loader names the file by its full path, the program as it was given.
	const std::string what = std::string(c.File) + "\" " + c.Message;
	const std::string named = std::string("The character model \"") + c.File + "\" ";

	DemoProcess demo("2\n1\n2\n", directory.path(), "", { "--model", c.File });
	EXPECT_EQ(1, demo.wait(60)) << demo.errors();
	EXPECT_TRUE(contains(demo.errors(), what) && contains(demo.errors(), named)) << demo.errors();
	EXPECT_EQ("", demo.output()) << "it ends before the questions";

	const Ended bench = runIn(directory.path(), "hwskinbench",
		std::string("--frames 1 --warmup 0 --repeat 1 --sizes 1 --out . --model ") + c.File);
	EXPECT_EQ(2, bench.ExitCode) << bench.Output;
	EXPECT_TRUE(contains(bench.Output, what)) << bench.Output;

	const Ended check = runIn(directory.path(), "skincheck", c.File);
	EXPECT_EQ(2, check.ExitCode) << check.Output;
	EXPECT_TRUE(contains(check.Output, what)) << check.Output;
	EXPECT_EQ(before, listing(directory)) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedGltfFile, ::testing::ValuesIn(hand::damagedModels()),
	caseName<hand::Damaged>);

TEST(GltfCrowd, TheDemoDrawsACrowdOfAGlbInEveryMode)
{
	TemporaryDirectory directory;
	writeFigureGlb(directory.file("figure.glb"));
	for (const char* skinning : { "1", "2", "3" })
	{
		DemoProcess demo(std::string("2\n") + skinning + "\n1\n", "", "", { "--model", directory.file("figure.glb").string() });
		const unsigned long window = demo.findWindow();
		ASSERT_NE(0u, window) << demo.errors();
		std::this_thread::sleep_for(std::chrono::seconds(2));
		const std::string shot = directory.file("crowd.png").string();
		const double share = windowShare(demo, window, shot);
		fs::remove(shot);
		EXPECT_GT(share, 0.05) << "mode " << skinning << ": the crowd fills the window as the dwarves do";
		EXPECT_LT(share, 0.8) << "mode " << skinning;
		demo.close(window);
		EXPECT_EQ(0, demo.wait(30)) << demo.errors();
		if (*skinning == '1')
		{
			EXPECT_FALSE(contains(demo.errors() + demo.output(), "could not")) << demo.errors();
			EXPECT_TRUE(contains(demo.output(), "Joint Num: 3")) << demo.output();
		}
	}
}

TEST(GltfSkinCheck, HardwareMatchesTheEngineAndTheAnimationIsChosenByName)
{
	TemporaryDirectory directory;
	writeFigureGlb(directory.file("figure.glb"));
	const Ended figure = runIn(directory.path(), "skincheck", "figure.glb --lighting on");
	EXPECT_EQ(0, figure.ExitCode) << figure.Output;
	EXPECT_TRUE(contains(figure.Output, "Joints: 3\n")) << figure.Output;

	writeFile(directory.file("two.glb"), hand::twoJointGlb());
	const Ended jump = runIn(directory.path(), "skincheck", "two.glb --animation Jump --out jump");
	EXPECT_EQ(0, jump.ExitCode) << jump.Output;
	EXPECT_TRUE(contains(jump.Output, "has 2 animations: \"Wave\", \"Jump\"; it plays \"Jump\"")) << jump.Output;
	const Ended wave = runIn(directory.path(), "skincheck", "two.glb --animation Wave --out wave");
	EXPECT_TRUE(contains(wave.Output, "it plays \"Wave\"")) << wave.Output;
	video::IImage* jumping = loadImage(directory.file("jump/engine.png").string());
	video::IImage* waving = loadImage(directory.file("wave/engine.png").string());
	ASSERT_TRUE(jumping && waving);
	EXPECT_GT(differingFraction(jumping, waving, 24), 0.001) << "two animations, two poses";
	// Without --animation, every clip, each in a folder of its own.
	const Ended both = runIn(directory.path(), "skincheck", "two.glb --out both");
	EXPECT_EQ(0, both.ExitCode) << both.Output;
	for (const char* clip : { "Wave", "Jump" })
	{
		video::IImage* alone = loadImage((fs::path(directory.path()) / "both" / clip / "engine.png").string());
		ASSERT_TRUE(alone) << clip;
		EXPECT_EQ(0., differingFraction(alone, *clip == 'W' ? waving : jumping, 0)) << clip;
		alone->drop();
	}
	// The same model written with Jump alone, by hand: Jump, played from its
	// frames after Wave's, draws as that file draws it, in both skinnings.
	hand::Files jumpAlone = hand::twoJointModel();
	const size_t waveAt = jumpAlone.Json.find("{\"name\": \"Wave\""),
				 jumpAt = jumpAlone.Json.find("{\"name\": \"Jump\"");
	ASSERT_TRUE(waveAt != std::string::npos && jumpAt != std::string::npos);
	jumpAlone.Json.erase(waveAt, jumpAt - waveAt);
	writeFile(directory.file("alone.gltf"), jumpAlone.Json);
	writeFile(directory.file("two.bin"), jumpAlone.Buffer);
	const Ended alone = runIn(directory.path(), "skincheck", "alone.gltf --out alone");
	EXPECT_EQ(0, alone.ExitCode) << alone.Output;
	for (const char* picture : { "engine.png", "hardware.png" })
	{
		video::IImage* played = loadImage((fs::path(directory.path()) / "jump" / picture).string());
		video::IImage* reference = loadImage((fs::path(directory.path()) / "alone" / picture).string());
		ASSERT_TRUE(played && reference) << picture;
		EXPECT_LT(differingFraction(played, reference, 24), 1e-4) << picture;
		played->drop();
		reference->drop();
	}
	jumping->drop();
	waving->drop();

	const Ended unknown = runIn(directory.path(), "skincheck", "two.glb --animation Run --out run");
	EXPECT_EQ(2, unknown.ExitCode) << unknown.Output;
	EXPECT_TRUE(contains(unknown.Output, "two.glb\" cannot be loaded as glTF: it has no animation \"Run\" (it has "
		"\"Wave\", \"Jump\")")) << unknown.Output;
	EXPECT_FALSE(fs::exists(directory.file("run")));
}

// The acting dwarf (dwarfgen's dwarf-acting.glb): the dwarf with the clips
// Walk, Run and Wave, its texture inside; skincheck finds hardware skinning
// drawing each as the engine does, each a pose of its own.
TEST(GltfSkinCheck, TheActingDwarfsClipsAreDrawnAsTheEngineDrawsThem)
{
	TemporaryDirectory directory;
	const std::string out = directory.file("acting").string();
	const Ended run = runIn(buildDirectory(), "skincheck", "dwarf-acting.glb --lighting on --out " + out);
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	std::vector<video::IImage*> engine;
	for (const char* clip : { "Walk", "Run", "Wave" })
	{
		EXPECT_TRUE(contains(run.Output, "Clip: " + std::string(clip) + "\n")) << run.Output;
		engine.push_back(loadImage((fs::path(out) / clip / "engine.png").string()));
		ASSERT_TRUE(engine.back()) << clip;
	}
	EXPECT_FALSE(contains(run.Output, "texture")) << run.Output;
	for (size_t a = 0; a < engine.size(); ++a)
		for (size_t b = a + 1; b < engine.size(); ++b)
			EXPECT_GT(differingFraction(engine[a], engine[b], 24), 0.001) << a << " and " << b;
	for (video::IImage* image : engine)
		image->drop();
}

// A character Blender wrote with three actions (tools/blender/walker.py):
// skincheck checks every clip in turn, hardware against the engine, each a
// pose of its own; and Wave, the last clip on the timeline, draws as the
// file Blender wrote with Wave alone.
TEST(GltfSkinCheck, ChecksEveryClipOfACharacterBlenderWrote)
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	ASSERT_TRUE(source);
	const fs::path blender = fs::path(source) / "tools" / "blender";
	TemporaryDirectory directory;
	const std::string out = directory.file("clips").string();
	const Ended every = runIn(directory.path(), "skincheck", (blender / "walker.glb").string() + " --out " + out);
	EXPECT_EQ(0, every.ExitCode) << every.Output;
	const char* const clips[] = { "Idle", "Walk", "Wave" }; // Blender's order
	std::vector<video::IImage*> engine;
	for (const char* clip : clips)
	{
		EXPECT_TRUE(contains(every.Output, "Clip: " + std::string(clip) + "\n")) << every.Output;
		engine.push_back(loadImage((fs::path(out) / clip / "engine.png").string()));
		ASSERT_TRUE(engine.back()) << clip;
	}
	size_t agreeing = 0;
	const std::string agrees = "hardware skinning draws it as the engine does.";
	for (size_t at = every.Output.find(agrees); at != std::string::npos; at = every.Output.find(agrees, at + 1))
		++agreeing;
	EXPECT_EQ(3u, agreeing) << every.Output;
	for (size_t a = 0; a < 3; ++a)
		for (size_t b = a + 1; b < 3; ++b)
			EXPECT_GT(differingFraction(engine[a], engine[b], 24), 0.001) << clips[a] << " and " << clips[b];

	const std::string alone = directory.file("alone").string();
	const Ended wave = runIn(directory.path(), "skincheck", (blender / "walker-wave.glb").string() + " --out " + alone);
	EXPECT_EQ(0, wave.ExitCode) << wave.Output;
	for (const char* picture : { "engine.png", "hardware.png" })
	{
		video::IImage* played = loadImage((fs::path(out) / "Wave" / picture).string());
		video::IImage* reference = loadImage((fs::path(alone) / picture).string());
		ASSERT_TRUE(played && reference) << picture;
		EXPECT_LT(differingFraction(played, reference, 24), 1e-4) << picture;
		played->drop();
		reference->drop();
	}
	for (video::IImage* image : engine)
		image->drop();
}

// Blender's face smiles at frame 12 of Talk: the vertex program morphs and
// skins it as the engine does, lit and unlit, and as the dual quaternion
// reference skins the same morphed face on the CPU.
TEST(GltfSkinCheck, ComparesAFaceThatMorphs)
{
	const fs::path face = blenderFolder() / "face.glb";
	TemporaryDirectory directory;
	for (const std::string options : { "", " --lighting on", " --dual-quaternion" })
	{
		SCOPED_TRACE(options);
		const Ended check = runIn(directory.path(), "skincheck", face.string() + " --frame 12" + options);
		EXPECT_EQ(0, check.ExitCode) << check.Output;
		EXPECT_TRUE(contains(check.Output, options.empty() || options == " --lighting on"
			? "hardware skinning draws it as the engine does." : "hardware skinning blends it as dual quaternions should."))
			<< check.Output;
	}
}

// A glTF figure blended by its vertices' alpha (its lower half fades) keeps
// its material and alpha through the safe loader's copy, and hardware
// skinning draws it as the engine does, lit or not; the fading shows against
// the opaque figure.
TEST(GltfSkinCheck, DrawsAFadingFigureAsTheEngineDoes)
{
	TemporaryDirectory directory;
	writeFadingFigureGltf(directory.file("opaque.gltf"), directory.file("fading.gltf"));
	for (const char* lighting : { "off", "on" })
	{
		SCOPED_TRACE(lighting);
		for (const char* model : { "fading", "opaque" })
		{
			const Ended check = runIn(directory.path(), "skincheck", std::string(model) + ".gltf --lighting "
				+ lighting + " --out " + model + lighting);
			EXPECT_EQ(0, check.ExitCode) << check.Output;
		}
		video::IImage* hardware = loadImage(directory.path() + "/" + "fading" + lighting + "/hardware.png");
		video::IImage* engine = loadImage(directory.path() + "/" + "fading" + lighting + "/engine.png");
		video::IImage* opaque = loadImage(directory.path() + "/" + "opaque" + lighting + "/engine.png");
		ASSERT_TRUE(hardware && engine && opaque);
		keepPicture(hardware, std::string("fading-hardware-") + lighting);
		keepPicture(engine, std::string("fading-engine-") + lighting);
		keepPicture(opaque, std::string("opaque-engine-") + lighting);
		EXPECT_LT(differingFraction(hardware, engine, 24), 0.002);
		EXPECT_GT(differingFraction(opaque, engine, 24), 0.0025) << "the fading shows";
		for (video::IImage* picture : { hardware, engine, opaque })
			picture->drop();
	}
}

// Flat characters, a card of four vertices facing glTF's viewer (+z) or
// lying face up (+y), are in skincheck's picture and checked.
TEST(GltfSkinCheck, ChecksFlatCharacters)
{
	const struct
	{
		const char* Name;
		std::vector<float> Positions; // counter-clockwise seen from where the card faces
	} cases[] = {
		{ "FacingTheViewer", { -1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0 } },
		{ "FaceUp", { -1, 0, 1, 1, 0, 1, 1, 0, -1, -1, 0, -1 } },
	};
	TemporaryDirectory directory;
	for (const auto& c : cases)
	{
		hand::OneMesh card;
		card.Attributes = { { "POSITION", hand::accessor(c.Positions, 3) } };
		card.Indices = { 0, 1, 2, 0, 2, 3 };
		hand::writeOneMesh(directory.file((std::string(c.Name) + ".gltf").c_str()), card);
		const Ended check = runIn(directory.path(), "skincheck", std::string(c.Name) + ".gltf --out " + c.Name);
		EXPECT_EQ(0, check.ExitCode) << c.Name << ": " << check.Output;
		EXPECT_TRUE(contains(check.Output, "hardware skinning draws it as the engine does")) << c.Name << ": " << check.Output;
	}
}

TEST(AnimationOption, NamesTheAnimationAndNeedsAName)
{
	const struct
	{
		std::vector<const char*> Arguments;
		int ExitCode;
		std::string Animation, Err;
	} cases[] = {
		{ { "--model", "hero.glb", "--animation", "Run" }, -1, "Run", "" },
		{ { "--animation", "Walk", "--animation", "Run" }, -1, "Run", "" },
		{ { "--animation" }, 2, "", std::string("The option --animation needs an animation name.\n") + CommandLineUsage },
	};
	for (const auto& c : cases)
	{
		std::vector<const char*> argv = { "hwskinning" };
		argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
		RunOptions options;
		std::ostringstream out, err;
		EXPECT_EQ(c.ExitCode, readCommandLine(int(argv.size()), argv.data(), options, out, err));
		EXPECT_EQ(c.Animation, options.Animation);
		EXPECT_EQ(c.Err, err.str());
	}
	EXPECT_NE(std::string::npos, std::string(CommandLineUsage).find("--animation NAME"));
}
