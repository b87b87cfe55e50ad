// A text .x file with several AnimationSets: each is a clip on the mesh's
// one timeline, and each clip poses every joint as the engine poses the file
// holding that set alone; a joint a clip does not move rests. The scanner
// that finds the sets, on damaged and odd texts; the clips through the safe
// loader; and a file of one set, loaded exactly as the engine loads it.

#include "ChildProcess.h"
#include "XAnimationSets.h"
#include "XFile.h"
#include <hwskin/SafeLoad.h>
#include <hwskin/XLoader.h>
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
using Joint = scene::ISkinnedMesh::SJoint;

const xfile::Vector3 ZAxis{ 0, 0, 1 };

// Root, Arm above it and Tip above Arm, a box each, Tip turned at rest.
xfile::Model chain()
{
	xfile::Model model;
	xfile::Matrix tip = xfile::translation({ 0, 10, 0 });
	// 30 degrees about z, as the format stores a frame's turn.
	tip[0] = tip[5] = std::cos(xfile::Pi / 6);
	tip[1] = std::sin(xfile::Pi / 6);
	tip[4] = -tip[1];
	model.Frames = { { "Root", -1, xfile::translation({ 0, 0, 0 }) }, { "Arm", 0, xfile::translation({ 0, 10, 0 }) },
		{ "Tip", 1, tip } };
	xfile::Mesh boxes;
	const char* joints[] = { "Root", "Arm", "Tip" };
	for (unsigned j = 0; j < 3; ++j)
	{
		xfile::SkinWeights skin{ joints[j], {}, xfile::translation({ 0, -10.f * float(j), 0 }) };
		for (unsigned v = 0; v < 8; ++v)
			skin.Weights.push_back({ unsigned(boxes.Positions.size()) + v, 1.f });
		boxes.Skin.push_back(skin);
		addBox(boxes, -1, 10.f * float(j), -1, 2);
	}
	model.Meshes = { boxes };
	return model;
}

// Wave turns Arm (20 ticks) and Tip, whose keys start late and end early;
// Jump lifts and swells Root, which no other set moves (16 ticks); Idle
// sways Arm a little (30 ticks).
std::vector<xfile::AnimationSet> chainSets()
{
	xfile::AnimationSet wave{ "Wave", 25,
		{ { "Arm", { { 0, xfile::turn(ZAxis, 0) }, { 10, xfile::turn(ZAxis, 70) }, { 20, xfile::turn(ZAxis, -20) } },
			  {}, { { 0, { 0, 10, 0 } }, { 20, { 0, 10, 0 } } } },
			{ "Tip", { { 5, xfile::turn(ZAxis, 30) }, { 15, xfile::turn(ZAxis, 120) } }, {},
				{ { 5, { 0, 10, 0 } }, { 15, { 2, 12, 0 } } } } } };
	xfile::AnimationSet jump{ "Jump", 25,
		{ { "Root", {}, { { 0, { 1, 1, 1 } }, { 8, { 1.5f, 1, 1.5f } }, { 16, { 1, 1, 1 } } },
			{ { 0, { 0, 0, 0 } }, { 8, { 0, 6, 0 } }, { 16, { 0, 0, 0 } } } } } };
	xfile::AnimationSet idle{ "Idle", 25,
		{ { "Arm", { { 0, xfile::turn(ZAxis, -5) }, { 15, xfile::turn(ZAxis, 5) }, { 30, xfile::turn(ZAxis, -5) } },
			{}, { { 0, { 0, 10, 0 } }, { 30, { 0, 10, 0 } } } } } };
	return { wave, jump, idle };
}

// The text of a set alone, as the writer writes it after a model.
std::string setText(const xfile::AnimationSet& set)
{
	xfile::Model model;
	model.Animation = set;
	const std::string text = xfile::toText(model);
	return text.substr(text.find("AnimationSet"));
}

// The chain holding the sets, in that order.
std::string chainText(const std::vector<xfile::AnimationSet>& sets)
{
	xfile::Model model = chain();
	model.Animation = sets.at(0);
	std::string text = xfile::toText(model);
	for (size_t s = 1; s < sets.size(); ++s)
		text += setText(sets[s]);
	return text;
}

struct Heard
{
	hwskin::ClipList Clips;
	bool ClipsHeard = false;
	std::string Listing, Notes;
};

class XSets : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Engine = createDevice(video::EDT_NULL);
		Ours = createDevice(video::EDT_NULL);
		Engine->getLogger()->setLogLevel(ELL_NONE);
		Ours->getLogger()->setLogLevel(ELL_NONE);
		hwskin::registerXLoader(Ours->getSceneManager(),
			[&](hwskin::XMessage kind, const std::string& message) {
				(kind == hwskin::XMessage::AnimationSets ? Said.Listing : Said.Notes) += message + "\n";
			},
			[&](const std::string&, const hwskin::ClipList& clips) {
				Said.Clips = clips;
				Said.ClipsHeard = true;
			});
	}
	void TearDown() override
	{
		Engine->drop();
		Ours->drop();
	}

	// The file `name` holding `text`, as the device loads it.
	scene::ISkinnedMesh* load(IrrlichtDevice* device, const char* name, const std::string& text)
	{
		writeFile(Directory.file(name), text);
		scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(Directory.file(name).string().c_str());
		EXPECT_TRUE(mesh && mesh->getMeshType() == scene::EAMT_SKINNED) << name;
		return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : 0;
	}

	TemporaryDirectory Directory;
	IrrlichtDevice* Engine = 0;
	IrrlichtDevice* Ours = 0;
	Heard Said;
};

// The mesh posed at a frame: each joint's global matrix, by name.
std::map<std::string, core::matrix4> posed(scene::ISkinnedMesh* mesh, f32 frame)
{
	mesh->animateMesh(frame, 1);
	mesh->skinMesh();
	std::map<std::string, core::matrix4> matrices;
	for (u32 j = 0; j < mesh->getAllJoints().size(); ++j)
		matrices[mesh->getAllJoints()[j]->Name.c_str()] = mesh->getAllJoints()[j]->GlobalAnimatedMatrix;
	return matrices;
}

// The largest difference of two matrices' elements.
f32 difference(const core::matrix4& a, const core::matrix4& b)
{
	f32 largest = 0;
	for (u32 i = 0; i < 16; ++i)
		largest = std::max(largest, std::fabs(a[i] - b[i]));
	return largest;
}

// Ours is the engine's mesh to the bit: as long, and every joint posed alike
// at each frame.
void expectLoadedAsTheEngine(scene::ISkinnedMesh* alone, scene::ISkinnedMesh* mesh, const std::vector<f32>& frames)
{
	EXPECT_EQ(alone->getFrameCount(), mesh->getFrameCount());
	for (const f32 frame : frames)
	{
		const std::map<std::string, core::matrix4> expected = posed(alone, frame), got = posed(mesh, frame);
		for (const auto& joint : expected)
			EXPECT_EQ(0.f, difference(joint.second, got.at(joint.first))) << joint.first << " frame " << frame;
	}
}

const Joint* jointNamed(scene::ISkinnedMesh* mesh, const char* name)
{
	const s32 j = mesh->getJointNumber(name);
	return j < 0 ? 0 : mesh->getAllJoints()[u32(j)];
}

// Each set a clip of its own frames, in the file's order, from a whole frame
// to its last key, the next a frame after; the engine alone plays Jump's
// lift of Root over Wave, which is the fault.
TEST_F(XSets, EverySetIsAClipOfItsOwnFrames)
{
	const std::string text = chainText(chainSets());
	scene::ISkinnedMesh* mesh = load(Ours, "three.x", text);
	ASSERT_TRUE(mesh);
	ASSERT_TRUE(Said.ClipsHeard);
	const struct
	{
		const char* Name;
		s32 First, Last;
	} expected[] = { { "Wave", 0, 20 }, { "Jump", 21, 37 }, { "Idle", 38, 68 } };
	ASSERT_EQ(3u, Said.Clips.size());
	for (size_t c = 0; c < 3; ++c)
	{
		EXPECT_EQ(expected[c].Name, Said.Clips[c].Name);
		EXPECT_EQ(expected[c].First, Said.Clips[c].First) << expected[c].Name;
		EXPECT_EQ(expected[c].Last, Said.Clips[c].Last) << expected[c].Name;
		EXPECT_EQ(25.f, Said.Clips[c].FramesPerSecond);
	}
	EXPECT_EQ(69u, mesh->getFrameCount());
	EXPECT_NE(std::string::npos, Said.Listing.find("\"Wave\", \"Jump\", \"Idle\"")) << Said.Listing;
	EXPECT_EQ("", Said.Notes);

	// The engine alone lifts Root, which only Jump moves, within Wave's frames.
	scene::ISkinnedMesh* alone = load(Engine, "three.x", text);
	ASSERT_TRUE(alone);
	EXPECT_NEAR(6.f, posed(alone, 8)["Root"].getTranslation().Y, 1e-4f) << "the fixture does not show the fault";
	EXPECT_NEAR(0.f, posed(mesh, 8)["Root"].getTranslation().Y, 1e-4f);
}

// Each clip, played from its first frame, poses every joint as the engine
// poses the file holding that set alone: at its keys, between them and
// where a joint's keys have ended.
TEST_F(XSets, EveryClipPosesAsTheEngineDoesTheSetAlone)
{
	const std::vector<xfile::AnimationSet> sets = chainSets();
	scene::ISkinnedMesh* mesh = load(Ours, "three.x", chainText(sets));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(sets.size(), Said.Clips.size());
	for (size_t s = 0; s < sets.size(); ++s)
	{
		const std::string name = "alone" + std::to_string(s) + ".x";
		scene::ISkinnedMesh* alone = load(Engine, name.c_str(), chainText({ sets[s] }));
		ASSERT_TRUE(alone);
		const hwskin::Clip& clip = Said.Clips[s];
		for (const f32 frame : { 0.f, 2.5f, 5.f, 7.25f, 10.f, 13.f, 15.f, 16.f, 18.5f, 20.f, 29.f, 30.f })
		{
			if (frame > f32(clip.Last - clip.First))
				continue;
			const std::map<std::string, core::matrix4> expected = posed(alone, frame);
			const std::map<std::string, core::matrix4> got = posed(mesh, f32(clip.First) + frame);
			for (const auto& joint : expected)
				EXPECT_LT(difference(joint.second, got.at(joint.first)), 1e-4f)
					<< clip.Name << " frame " << frame << " joint " << joint.first;
		}
	}
}

// Within a clip, a joint its set does not move is at its rest pose, Tip's
// turn included.
TEST_F(XSets, AJointAClipDoesNotMoveRests)
{
	scene::ISkinnedMesh* mesh = load(Ours, "three.x", chainText(chainSets()));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(3u, Said.Clips.size());
	const std::map<std::string, std::set<std::string>> resting = { { "Wave", { "Root" } },
		{ "Jump", { "Arm", "Tip" } }, { "Idle", { "Root", "Tip" } } };
	for (const hwskin::Clip& clip : Said.Clips)
		for (s32 frame = clip.First; frame <= clip.Last; frame += 3)
		{
			posed(mesh, f32(frame));
			for (const std::string& name : resting.at(clip.Name))
			{
				const Joint* joint = jointNamed(mesh, name.c_str());
				ASSERT_TRUE(joint);
				EXPECT_LT(difference(joint->LocalAnimatedMatrix, joint->LocalMatrix), 1e-5f)
					<< clip.Name << " frame " << frame << " joint " << name;
			}
		}
}

// Names the loader gives and takes: an unnamed set is called by its place,
// a second set of a name is left out with a note, a set without keys is a
// one-frame clip of the rest pose, with a note.
TEST_F(XSets, SetsUnnamedTwiceNamedOrWithoutKeys)
{
	std::vector<xfile::AnimationSet> sets = chainSets();
	sets[1].Name = "";
	sets.push_back(sets[0]);
	sets.push_back({ "Still", 25, { { "Arm", {}, {}, {} } } });
	scene::ISkinnedMesh* mesh = load(Ours, "named.x", chainText(sets));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(4u, Said.Clips.size());
	const struct
	{
		const char* Name;
		s32 First, Last;
	} expected[] = { { "Wave", 0, 20 }, { "AnimationSet 2", 21, 37 }, { "Idle", 38, 68 }, { "Still", 69, 69 } };
	for (size_t c = 0; c < 4; ++c)
	{
		EXPECT_EQ(expected[c].Name, Said.Clips[c].Name);
		EXPECT_EQ(expected[c].First, Said.Clips[c].First) << expected[c].Name;
		EXPECT_EQ(expected[c].Last, Said.Clips[c].Last) << expected[c].Name;
	}
	EXPECT_NE(std::string::npos, Said.Notes.find("second AnimationSet named \"Wave\", which is left out")) << Said.Notes;
	EXPECT_NE(std::string::npos, Said.Notes.find("\"Still\" that moves no joint")) << Said.Notes;
	posed(mesh, 69);
	for (const char* name : { "Root", "Arm", "Tip" })
		EXPECT_LT(difference(jointNamed(mesh, name)->LocalAnimatedMatrix, jointNamed(mesh, name)->LocalMatrix), 1e-5f)
			<< name;
}

// Files whose sets the loader cannot lay out load as the engine loads them,
// with a note, and name no clips: sets it cannot tell apart, for a joint
// has no name (the engine makes one joint of the frames of a name), and a
// file cut short in its last set (the sets before the cut are not all there
// is).
TEST_F(XSets, FilesWhoseSetsCannotBeLaidOutLoadAsTheEngineLoadsThem)
{
	xfile::Model unnamed = chain();
	unnamed.Frames[2].Name = "";
	unnamed.Meshes[0].Skin[2].Joint = "Arm";
	unnamed.Animation = chainSets()[0];
	std::string cutShort = chainText(chainSets());
	cutShort.resize(cutShort.rfind("AnimationKey"));
	const struct
	{
		const char* File;
		std::string Text;
		const char* Note;
		std::vector<f32> Frames;
	} cases[] = {
		{ "unnamed.x", xfile::toText(unnamed) + setText(chainSets()[1]), "cannot be told apart", { 0.f, 5.f, 12.5f } },
		{ "short.x", cutShort, "ends inside a data object", { 0.f, 8.f, 20.f } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.File);
		Said = Heard();
		scene::ISkinnedMesh* mesh = load(Ours, c.File, c.Text);
		scene::ISkinnedMesh* alone = load(Engine, c.File, c.Text);
		ASSERT_TRUE(mesh && alone);
		EXPECT_FALSE(Said.ClipsHeard);
		EXPECT_NE(std::string::npos, Said.Notes.find(c.Note)) << Said.Notes;
		expectLoadedAsTheEngine(alone, mesh, c.Frames);
	}
}

// A file of one set (the dwarf, dwarfgen's, with its one set) is the mesh
// the engine loads, to the bit, and names no clips.
TEST_F(XSets, ASingleSetLoadsAsTheEngineLoadsIt)
{
	const std::string text = readFile(buildDirectory() + "/dwarf.x");
	ASSERT_FALSE(text.empty());
	ASSERT_EQ(1u, hwskin::scanAnimationSets(text.data(), text.size()).Sets.size());
	scene::ISkinnedMesh* mesh = load(Ours, "dwarf.x", text);
	scene::ISkinnedMesh* alone = load(Engine, "dwarf.x", text);
	ASSERT_TRUE(mesh && alone);
	EXPECT_FALSE(Said.ClipsHeard);
	EXPECT_EQ("", Said.Listing + Said.Notes);
	ASSERT_EQ(alone->getAllJoints().size(), mesh->getAllJoints().size());
	expectLoadedAsTheEngine(alone, mesh, { 0.f, 7.5f, 33.f, f32(alone->getFrameCount()) });
}

// The safe loader's child lays the sets out too, and loadModel hands the
// clips back with the clean copy.
TEST_F(XSets, TheSafeLoaderReturnsTheClips)
{
	writeFile(Directory.file("three.x"), chainText(chainSets()));
	const std::string copy = Directory.file("copy.x").string();
	const hwskin::ChildResult child = hwskin::runChild(
		{ buildDirectory() + "/hwskinning", hwskin::ProbeOption, Directory.file("three.x").string(), copy },
		hwskin::ProbeSeconds);
	ASSERT_TRUE(child.End == hwskin::ChildResult::Exited && child.Code == 0) << child.Output;
	std::string why;
	hwskin::ClipList clips;
	scene::IAnimatedMesh* mesh = hwskin::loadModel(Engine, copy.c_str(), &why, &clips);
	ASSERT_TRUE(mesh) << why;
	ASSERT_EQ(3u, clips.size());
	const char* names[] = { "Wave", "Jump", "Idle" };
	const s32 lasts[] = { 20, 37, 68 };
	for (size_t c = 0; c < 3; ++c)
	{
		EXPECT_EQ(names[c], clips[c].Name);
		EXPECT_EQ(lasts[c], clips[c].Last) << names[c];
	}
	// The copy lifts Root within Jump, as the laid-out mesh does.
	ASSERT_EQ(scene::EAMT_SKINNED, mesh->getMeshType());
	EXPECT_NEAR(6.f, posed(static_cast<scene::ISkinnedMesh*>(mesh), 29)["Root"].getTranslation().Y, 1e-4f);
}

// skincheck checks each set of the file as a clip of its own, and
// --animation picks one by name: Jump, played from its frames after Wave's,
// is the picture the engine skins from the file holding Jump alone at the
// same frame of it (that file's whole timeline stops a frame short of its
// last key, so the default frame, a third of the way, differs).
TEST(XSetsSkinCheck, ChecksEveryClipAndPicksOneByName)
{
	TemporaryDirectory directory;
	const std::vector<xfile::AnimationSet> sets = chainSets();
	writeFile(directory.file("three.x"), chainText(sets));
	writeFile(directory.file("jump.x"), chainText({ sets[1] }));
	const Ended every = runIn(directory.path(), "skincheck", "three.x --frame 5 --out every");
	EXPECT_EQ(0, every.ExitCode) << every.Output;
	EXPECT_NE(std::string::npos, every.Output.find("has 3 AnimationSets, each a clip: \"Wave\", \"Jump\", \"Idle\"."))
		<< every.Output;
	const Ended jump = runIn(directory.path(), "skincheck", "three.x --animation Jump --frame 5 --out jump");
	EXPECT_EQ(0, jump.ExitCode) << jump.Output;
	const Ended alone = runIn(directory.path(), "skincheck", "jump.x --frame 5 --out alone");
	EXPECT_EQ(0, alone.ExitCode) << alone.Output;
	video::IImage* reference = loadImage(directory.file("alone/engine.png").string());
	ASSERT_TRUE(reference);
	const struct
	{
		const char* Picture;
		bool Jump;
	} pictures[] = { { "jump/engine.png", true }, { "every/Jump/engine.png", true }, { "every/Wave/engine.png", false },
		{ "every/Idle/engine.png", false } };
	for (const auto& picture : pictures)
	{
		video::IImage* played = loadImage(directory.file(picture.Picture).string());
		ASSERT_TRUE(played) << picture.Picture;
		const double differing = differingFraction(played, reference, 24);
		if (picture.Jump)
			EXPECT_LT(differing, 1e-4) << picture.Picture;
		else
			EXPECT_GT(differing, 0.001) << picture.Picture << ": another clip, another pose";
		played->drop();
	}
	reference->drop();
}

// The scanner on damaged and odd texts: it never reads past them, and
// finds the top-level sets the engine would read, each from its word to its
// closing brace.
struct ScanCase
{
	const char* What;
	std::string Text;
	bool IsText, Complete;
	std::vector<std::string> Names, Sets;
};

TEST(XAnimationSetScanner, FindsTheTopLevelSetsOfDamagedAndOddTexts)
{
	const std::string header = "xof 0303txt 0032\n";
	const ScanCase cases[] = {
		{ "two sets", header + "AnimationSet Walk { Animation { {Root} } }\nAnimationSet Run {}\n", true, true,
			{ "Walk", "Run" }, { "AnimationSet Walk { Animation { {Root} } }", "AnimationSet Run {}" } },
		{ "a template", header + "template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation] }\n"
			"AnimationSet Walk {}", true, true, { "Walk" }, { "AnimationSet Walk {}" } },
		{ "braces in comments", header + "// AnimationSet Fake {\n# }\nAnimationSet Walk { // }\n}\n", true, true,
			{ "Walk" }, { "AnimationSet Walk { // }\n}" } },
		{ "comments between the word, the name and the brace", header + "AnimationSet // Fake {}\nWalk # {\n{ }",
			true, true, { "Walk" }, { "AnimationSet // Fake {}\nWalk # {\n{ }" } },
		{ "braces in strings", header + "Frame F { TextureFilename { \"a{b.png\"; } }\nAnimationSet Walk { \"}\" }",
			true, true, { "Walk" }, { "AnimationSet Walk { \"}\" }" } },
		{ "a stray closing brace", header + "}\n} AnimationSet Walk {}", true, true, { "Walk" },
			{ "AnimationSet Walk {}" } },
		{ "no space before the brace", header + "AnimationSet{}AnimationSet Walk{}", true, true, { "", "Walk" },
			{ "AnimationSet{}", "AnimationSet Walk{}" } },
		{ "a set inside a frame", header + "Frame Root { AnimationSet Inner {} }\nAnimationSet Outer {}", true, true,
			{ "Outer" }, { "AnimationSet Outer {}" } },
		{ "an unbalanced brace", header + "AnimationSet Walk {}\nAnimationSet Run { {", true, false, { "Walk" },
			{ "AnimationSet Walk {}" } },
		{ "cut short in a string", header + "AnimationSet Walk {}\nFrame F { \"abc", true, false, { "Walk" },
			{ "AnimationSet Walk {}" } },
		{ "cut short after the word", header + "AnimationSet Walk {} AnimationSet", true, true, { "Walk" },
			{ "AnimationSet Walk {}" } },
		{ "a header only", header, true, true, {}, {} },
		{ "binary", "xof 0303bin 0032AnimationSet Walk {}", false, false, {}, {} },
		{ "compressed", "xof 0303tzip0032AnimationSet Walk {}", false, false, {}, {} },
		{ "too short", "xof 0303txt", false, false, {}, {} },
		{ "not an x file", "hello world, AnimationSet Walk {}", false, false, {}, {} },
	};
	for (const ScanCase& c : cases)
	{
		// Exactly the text's bytes, no terminating zero.
		const std::vector<char> bytes(c.Text.begin(), c.Text.end());
		const hwskin::XAnimationSetScan scan = hwskin::scanAnimationSets(bytes.data(), bytes.size());
		EXPECT_EQ(c.IsText, scan.Text) << c.What;
		EXPECT_EQ(c.Complete, scan.Complete) << c.What;
		std::vector<std::string> names, sets;
		for (const hwskin::XAnimationSet& set : scan.Sets)
		{
			names.push_back(set.Name);
			ASSERT_LT(set.Begin, set.End) << c.What;
			ASSERT_LE(set.End, bytes.size()) << c.What;
			sets.push_back(c.Text.substr(set.Begin, set.End - set.Begin));
		}
		EXPECT_EQ(c.Names, names) << c.What;
		EXPECT_EQ(c.Sets, sets) << c.What;
	}
}

// Cutting every set but one out of the scanned text leaves a file that holds
// that set alone: the text around the sets is kept byte for byte.
TEST(XAnimationSetScanner, TheRangesCoverTheSetsAndNothingElse)
{
	const std::vector<xfile::AnimationSet> sets = chainSets();
	const std::string text = chainText(sets);
	const hwskin::XAnimationSetScan scan = hwskin::scanAnimationSets(text.data(), text.size());
	ASSERT_EQ(3u, scan.Sets.size());
	for (size_t s = 0; s < 3; ++s)
		EXPECT_EQ(setText(sets[s]).substr(0, scan.Sets[s].End - scan.Sets[s].Begin),
			text.substr(scan.Sets[s].Begin, scan.Sets[s].End - scan.Sets[s].Begin));
	EXPECT_EQ(xfile::toText(chain()), text.substr(0, scan.Sets[0].Begin).substr(0, xfile::toText(chain()).size()));
}
} // namespace
