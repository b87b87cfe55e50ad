// The glTF loader in this process: a model written by hand posed as the glTF
// format's own formulas pose it, what it keeps of the weights, what it
// says of what it leaves out, and damaged files, each named with what is
// wrong and no mesh.

#include "Figure.h"
#include "Tubes.h"
#include "GltfDocument.h"
#include "GltfPrimitive.h"
#include "GltfWriter.h"
#include <hwskin/GltfLoader.h>
#include "support/Console.h"
#include "support/HandGltf.h"
#include "support/HandPoses.h"
#include "support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// A device without a window, the project's loaders registered.
class LoaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_NONE);
	}
	void TearDown() override { Device->drop(); }

	// The mesh in `file` as the loader makes it (playing `animation`), what
	// the loader reported meanwhile, a line each: its refusals and what it
	// left out in `errors`, its animations in `listing`; its clips in Clips.
	// The loader prints nothing.
	scene::ISkinnedMesh* load(const fs::path& file, const std::string& animation = "", std::string* errors = 0,
		std::string* listing = 0)
	{
		std::string said, animations;
		Clips.clear();
		hwskin::registerGltfLoader(Device->getSceneManager(), animation,
			[&](hwskin::GltfMessage kind, const std::string& message) {
				(kind == hwskin::GltfMessage::Animations ? animations : said) += message + "\n";
			},
			[&](const std::string&, const hwskin::ClipList& clips) { Clips = clips; });
		scene::IAnimatedMesh* mesh = 0;
		const std::string printed = printedBy([&] {
			EXPECT_EQ("", errorsOf([&] { mesh = Device->getSceneManager()->getMesh(file.string().c_str()); }));
		});
		EXPECT_EQ("", printed);
		if (errors)
			*errors = said;
		if (listing)
			*listing = animations;
		return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : 0;
	}

	// A hand-written model and its buffer, written as `file` and two.bin,
	// loaded as load() loads it.
	scene::ISkinnedMesh* loadHand(const hand::Files& files, const fs::path& file, const std::string& animation = "",
		std::string* errors = 0)
	{
		writeFile(file, files.Json);
		writeFile(Directory.file("two.bin"), files.Buffer);
		return load(file, animation, errors);
	}

	IrrlichtDevice* Device;
	TemporaryDirectory Directory;
	hwskin::ClipList Clips; // the last model's
};

// The frame of the mesh's timeline that shows `seconds` into the clip called
// `name`, as a node playing it shows it: no further than its last frame.
// Not a number when there is no such clip.
f32 frameIn(const hwskin::ClipList& clips, const std::string& name, float seconds)
{
	const hwskin::Clip* clip = hwskin::findClip(clips, name);
	return clip ? std::min(f32(clip->First) + seconds * 25.f, f32(clip->Last)) : std::nanf("");
}

using hand::inEngine;
using hand::lerp;
using hand::skinnedPosition;
using hand::slerp;
using hand::specifiedPosition;

// The joints' global transforms (Hips, Arm) at time t of an animation.
std::array<hand::Matrix, 2> specifiedGlobals(const std::string& animation, float t)
{
	return hand::globalsOf(hand::specifiedLocals(animation, t));
}

void replace(std::string& text, const std::string& from, const std::string& to)
{
	ASSERT_NE(std::string::npos, text.find(from)) << from;
	text.replace(text.find(from), from.size(), to);
}

struct PoseCase : NamedCase
{
	const char* Animation; // empty: the default, the first
	float Seconds;
	float Tolerance;
};

class FormulaPose : public LoaderTest, public ::testing::WithParamInterface<PoseCase>
{
};
} // namespace

// The engine's skinning of the loaded mesh puts every vertex where the
// format's own formulas put it, for linear, step and cubic-spline keys,
// with a node between the joints and the skinned node's transform ignored.
TEST_P(FormulaPose, EngineSkinningPutsEveryVertexWhereGltfsFormulasDo)
{
	hand::writeTwoJointModel(Directory.path(), "two");
	const PoseCase& c = GetParam();
	scene::ISkinnedMesh* mesh = load(Directory.file("two.gltf"), c.Animation);
	ASSERT_TRUE(mesh);
	ASSERT_EQ(1u, mesh->getMeshBufferCount());
	ASSERT_EQ(4u, mesh->getMeshBuffer(0)->getVertexCount());
	const std::string animation = *c.Animation ? c.Animation : "Wave";
	mesh->animateMesh(frameIn(Clips, animation, c.Seconds), 1.f);
	mesh->skinMesh();
	for (int v = 0; v < 4; ++v)
	{
		const core::vector3df drawn = mesh->getMeshBuffer(0)->getPosition(u32(v));
		const core::vector3df expected = inEngine(specifiedPosition(v, animation, c.Seconds));
		EXPECT_TRUE(expected.equals(drawn, c.Tolerance)) << "vertex " << v << ": " << drawn.X << " " << drawn.Y
														 << " " << drawn.Z;
	}
}

// Cubic-spline keys are sampled (GltfAnimation.h): between samples the
// curve is followed within a few thousandths of the model's 3 units.
INSTANTIATE_TEST_SUITE_P(Keys, FormulaPose, ::testing::Values(
	PoseCase{ { "BindPose" }, "", 0.f, 1e-4f },
	PoseCase{ { "LinearQuarter" }, "", 0.25f, 1e-4f },
	PoseCase{ { "LinearHalf" }, "Wave", 0.5f, 1e-4f },
	PoseCase{ { "StepJustBeforeItsKey" }, "Wave", 0.998f, 1e-3f },
	PoseCase{ { "StepAtItsKey" }, "Wave", 1.f, 1e-4f },
	PoseCase{ { "CubicAtASample" }, "Jump", 0.5f, 1e-4f },
	PoseCase{ { "CubicBetweenSamples" }, "Jump", 0.3f, 5e-3f }), caseName<PoseCase>);

// Nodes that are not joints move the joints below them: an armature above
// the root joint, animated alone, moves the whole skin by its own animated
// transform (glTF's world transforms of the joints include it).
TEST_F(LoaderTest, AnAnimatedNodeAboveTheJointsMovesTheSkin)
{
	hand::Files files = hand::twoJointModel();
	replace(files.Json, "\"scenes\": [{\"nodes\": [0, 3]}]", "\"scenes\": [{\"nodes\": [4, 3]}]");
	replace(files.Json, "\"translation\": [50, 50, 50]}", "\"translation\": [50, 50, 50]},\n"
		"    {\"name\": \"Armature\", \"children\": [0]}");
	// Its translation from the spacer's keys, its rotation from the arm's.
	replace(files.Json, "\n  ],\n  \"accessors\"", ",\n    {\"name\": \"Sway\",\n"
		"     \"samplers\": [{\"input\": 7, \"output\": 10}, {\"input\": 7, \"output\": 8}],\n"
		"     \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 4, \"path\": \"translation\"}},\n"
		"                  {\"sampler\": 1, \"target\": {\"node\": 4, \"path\": \"rotation\"}}]}\n  ],\n  \"accessors\"");
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("armature.gltf"), "Sway");
	ASSERT_TRUE(mesh);
	const hwskin::Clip* sway = hwskin::findClip(Clips, "Sway");
	ASSERT_TRUE(sway);
	EXPECT_EQ(25, sway->Last - sway->First) << "the clip lasts a second";
	const std::array<hand::Matrix, 2> rest = specifiedGlobals("Wave", 0);
	for (const float t : { 0.f, 0.4f, 1.f })
	{
		const hand::Matrix armature = hand::transform(lerp(hand::SpacerTranslation, hand::WaveSpacerEnd, t),
			slerp({ 0, 0, 0, 1 }, hand::WaveArmEnd, t));
		const std::array<hand::Matrix, 2> globals = { hand::multiply(armature, rest[0]),
			hand::multiply(armature, rest[1]) };
		mesh->animateMesh(frameIn(Clips, "Sway", t), 1.f);
		mesh->skinMesh();
		for (u32 v = 0; v < 4; ++v)
		{
			const core::vector3df drawn = mesh->getMeshBuffer(0)->getPosition(v);
			EXPECT_TRUE(inEngine(skinnedPosition(int(v), globals)).equals(drawn, 1e-4f))
				<< "vertex " << v << " at " << t << " s: " << drawn.X << " " << drawn.Y << " " << drawn.Z;
		}
	}
}

// What of a clip cannot be played is left out with a note saying so, and the
// model loads: a channel of damaged keys, of a node or a path that does not
// exist, a second clip of the same name. The model draws as the same model
// written without what was left out.
TEST_F(LoaderTest, WhatOfAClipCannotBePlayedIsLeftOutWithANote)
{
	const auto channel = [](int sampler, int node, const char* path) {
		return "{\"sampler\": " + std::to_string(sampler) + ", \"target\": {\"node\": " + std::to_string(node)
			+ ", \"path\": \"" + path + "\"}}";
	};
	// As the hand-made file lists them.
	const auto list = [](const std::vector<std::string>& channels) {
		std::string text;
		for (const std::string& one : channels)
			text += (text.empty() ? "" : ",\n                  ") + one;
		return text;
	};
	const std::string turn = channel(0, 2, "rotation"), lift = channel(1, 0, "translation"),
					  shift = channel(2, 1, "translation");
	const std::string wave = list({ turn, lift, shift });
	const struct
	{
		const char* Name;
		std::string Read, Written; // Wave's channels in the file read, and in the one it must draw as
		bool KeysReversed;         // the key times, which every channel shares, run backwards
		bool NameTwice;            // Jump is called Wave too
		std::vector<const char*> Notes;
	} cases[] = {
		{ "ASamplerThatDoesNotExist", list({ channel(7, 2, "rotation"), lift, shift }), list({ lift, shift }), false,
			false, { "the rotation channel of node 2 (an animation channel names a sampler that does not exist)" } },
		{ "ANodeThatDoesNotExist", list({ turn, lift, channel(2, 9, "translation") }), list({ turn, lift }), false,
			false, { "an animation channel whose target node does not exist" } },
		{ "APathThatDoesNotExist", list({ turn, channel(1, 0, "skew"), shift }), list({ turn, shift }), false, false,
			{ "an animation channel of the unknown path \"skew\"" } },
		{ "KeysOutOfOrder", wave, "", true, false,
			{ "the rotation channel of node 2 (accessor 7 has key times that are not increasing from 0)",
				"the animation \"Wave\", which moves no joint" } },
		{ "ANameGivenTwice", wave, wave, false, true,
			{ "another animation named \"Wave\" (that name chooses the first)" } },
	};
	int made = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		hand::Files read = hand::twoJointModel(), written = hand::twoJointModel();
		replace(read.Json, wave, c.Read);
		replace(written.Json, wave, c.Written);
		if (c.NameTwice)
			replace(read.Json, "\"name\": \"Jump\"", "\"name\": \"Wave\"");
		if (c.KeysReversed)
		{
			const float backwards[2] = { 1, 0 };
			memcpy(&read.Buffer[read.Views[7].first], backwards, sizeof(backwards));
		}
		const std::string number = std::to_string(made++);
		std::string errors;
		scene::ISkinnedMesh* partly = loadHand(read, Directory.file(("partly" + number + ".gltf").c_str()), "Wave",
			&errors);
		ASSERT_TRUE(partly) << errors;
		const hwskin::ClipList partlyClips = Clips;
		for (const char* note : c.Notes)
			EXPECT_NE(std::string::npos, errors.find(note)) << note << " in: " << errors;
		scene::ISkinnedMesh* without = loadHand(written, Directory.file(("without" + number + ".gltf").c_str()), "Wave");
		ASSERT_TRUE(without);
		for (const float t : { 0.f, 0.4f, 1.f })
		{
			partly->animateMesh(frameIn(partlyClips, "Wave", t), 1.f);
			without->animateMesh(frameIn(Clips, "Wave", t), 1.f);
			for (scene::ISkinnedMesh* mesh : { partly, without })
				mesh->skinMesh();
			for (u32 v = 0; v < 4; ++v)
				EXPECT_TRUE(without->getMeshBuffer(0)->getPosition(v).equals(partly->getMeshBuffer(0)->getPosition(v), 1e-4f))
					<< "vertex " << v << " at " << t << " s";
		}
	}
}

// Every animation is a clip of whole frames of its own on the mesh's
// timeline, in the file's order, whichever the model plays: a node playing
// one stays within its frames.
TEST_F(LoaderTest, EveryAnimationIsAClipOfItsOwnFrames)
{
	hand::writeTwoJointModel(Directory.path(), "two");
	ASSERT_TRUE(load(Directory.file("two.gltf"), "Jump"));
	ASSERT_EQ(2u, Clips.size());
	const struct
	{
		const char* Name;
		s32 First, Last;
	} expected[] = { { "Wave", 0, 25 }, { "Jump", 26, 51 } };
	for (size_t c = 0; c < 2; ++c)
	{
		EXPECT_EQ(expected[c].Name, Clips[c].Name);
		EXPECT_EQ(expected[c].First, Clips[c].First) << expected[c].Name;
		EXPECT_EQ(expected[c].Last, Clips[c].Last) << expected[c].Name;
		EXPECT_EQ(25.f, Clips[c].FramesPerSecond);
	}
	scene::IAnimatedMeshSceneNode* node =
		Device->getSceneManager()->addAnimatedMeshSceneNode(Device->getSceneManager()->getMesh(
			Directory.file("two.gltf").string().c_str()));
	hwskin::playClip(node, Clips[1]);
	for (u32 ms = 0; ms < 3000; ms += 170)
	{
		node->OnAnimate(ms);
		EXPECT_GE(node->getFrameNr(), 26.f) << ms << " ms";
		EXPECT_LE(node->getFrameNr(), 51.f) << ms << " ms";
	}
	node->remove();
}

// A file Blender wrote with three actions (tools/blender/walker.py): each is
// a clip, named and in the file's order, as long as its keys, as tinygltf
// reads them, last.
TEST_F(LoaderTest, EveryActionBlenderWroteIsAClip)
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	ASSERT_TRUE(source);
	const fs::path file = fs::path(source) / "tools" / "blender" / "walker.glb";
	ASSERT_TRUE(load(file));
	std::ifstream in(file, std::ios::binary);
	const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	tinygltf::Model model;
	std::string problem;
	std::vector<std::string> notes;
	ASSERT_TRUE(hwskin::readGltfDocument(file.string(), bytes, model, problem, notes)) << problem;
	ASSERT_EQ(3u, model.animations.size());
	ASSERT_EQ(model.animations.size(), Clips.size());
	for (size_t a = 0; a < Clips.size(); ++a)
	{
		double last = 0;
		for (const tinygltf::AnimationSampler& sampler : model.animations[a].samplers)
			last = std::max(last, model.accessors[size_t(sampler.input)].maxValues.at(0));
		EXPECT_EQ(model.animations[a].name, Clips[a].Name);
		EXPECT_EQ(s32(std::ceil(last * 25 - 1e-4)), Clips[a].Last - Clips[a].First) << Clips[a].Name;
		EXPECT_EQ(a == 0 ? 0 : Clips[a - 1].Last + 1, Clips[a].First) << Clips[a].Name;
	}
}

// The engine loops a clip's frames, to its last frame, a whole one: the loop
// must still reach the last key's time and pose, wherever it falls between
// frames and however short the clip, and end within a frame of it.
TEST_F(LoaderTest, TheLoopReachesTheLastKey)
{
	int made = 0;
	for (const float end : { 1.f, 0.98f, 0.05f, 0.03f })
	{
		hand::Files files = hand::twoJointModel();
		memcpy(&files.Buffer[files.Views[7].first + sizeof(float)], &end, sizeof end); // the last key time
		replace(files.Json, "\"max\": [1]", "\"max\": [" + std::to_string(end) + "]");
		const fs::path file = Directory.file(("end" + std::to_string(made++) + ".gltf").c_str());
		scene::ISkinnedMesh* mesh = loadHand(files, file);
		ASSERT_TRUE(mesh);
		scene::IAnimatedMeshSceneNode* node = Device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
		ASSERT_TRUE(hwskin::findClip(Clips, "Wave"));
		hwskin::playClip(node, *hwskin::findClip(Clips, "Wave"));
		const f32 lastKey = end * 25.f;
		EXPECT_GE(f32(node->getEndFrame()), lastKey) << end << " s";
		EXPECT_LT(f32(node->getEndFrame()), lastKey + 1) << end << " s";
		mesh->animateMesh(f32(node->getEndFrame()), 1.f);
		mesh->skinMesh();
		for (u32 v = 0; v < 4; ++v)
			EXPECT_TRUE(inEngine(specifiedPosition(int(v), "Wave", 1.f)).equals(mesh->getMeshBuffer(0)->getPosition(v), 1e-4f))
				<< "vertex " << v << " at the end of a clip of " << end << " s";
		node->remove();
	}
}

// Skins as glTF defines them: without inverse bind matrices a skin's are
// identities (so its joints put the mesh in different places at rest, which
// is named); a skin another scene's mesh uses, or no mesh, plays no part
// even when its joints lie outside the scene; a joint two skins bind
// differently places each skin's mesh by that skin's matrix (the second
// skin, binding each joint as the other, is named). The body is drawn at
// the bind pose where glTF's formulas put it.
TEST_F(LoaderTest, SkinsAreReadAsGltfDefinesThem)
{
	const struct
	{
		const char* Name;
		std::vector<std::pair<std::string, std::string>> Changes; // text replaced in the JSON
		bool IdentityInverses;
		const char* Note; // in the line of what is left out, or nothing
	} cases[] = {
		{ "WithoutInverseBindMatrices", { { ", \"inverseBindMatrices\": 6}", "}" } }, true,
			"the rest pose of skin 0, whose joints put its mesh in different places" },
		{ "OtherScenesAndUnusedSkins",
			{ { "\"scenes\": [{\"nodes\": [0, 3]}]", "\"scenes\": [{\"nodes\": [0, 3]}, {\"nodes\": [4, 5]}]" },
				{ "\"translation\": [50, 50, 50]}", "\"translation\": [50, 50, 50]}, {\"name\": \"Elsewhere\"}, "
					"{\"mesh\": 0, \"skin\": 1}" },
				{ "\"inverseBindMatrices\": 6}", "\"inverseBindMatrices\": 6}, {\"joints\": [4]}, {\"joints\": [4, 4]}" } },
			false, "" },
		{ "AJointInTwoSkins",
			{ { "\"scenes\": [{\"nodes\": [0, 3]}]", "\"scenes\": [{\"nodes\": [0, 3, 4]}]" },
				{ "\"translation\": [50, 50, 50]}", "\"translation\": [50, 50, 50]}, {\"mesh\": 0, \"skin\": 1}" },
				{ "\"inverseBindMatrices\": 6}", "\"inverseBindMatrices\": 6}, {\"joints\": [2, 0], \"inverseBindMatrices\": 6}" } },
			false, "the rest pose of skin 1, whose joints put its mesh in different places" },
	};
	int made = 0;
	for (const auto& c : cases)
	{
		hand::Files files = hand::twoJointModel();
		for (const auto& change : c.Changes)
			replace(files.Json, change.first, change.second);
		const fs::path file = Directory.file(("skins" + std::to_string(made++) + ".gltf").c_str());
		std::string errors;
		scene::ISkinnedMesh* mesh = loadHand(files, file, "", &errors);
		ASSERT_TRUE(mesh) << c.Name << ": " << errors;
		EXPECT_EQ(*c.Note != 0, errors.find(c.Note) != std::string::npos && !errors.empty()) << c.Name << ": " << errors;
		mesh->animateMesh(0, 1.f);
		mesh->skinMesh();
		const std::array<hand::Matrix, 2> globals = specifiedGlobals("Wave", 0);
		for (int v = 0; v < 4; ++v)
		{
			hand::Vector expected = hand::Positions[v];
			if (c.IdentityInverses)
			{
				// sum(weight * global * identity) applied to the vertex.
				expected = { 0, 0, 0 };
				for (const std::pair<int, float>& pull : hand::Pulls[v])
				{
					const hand::Vector moved = hand::transformPoint(globals[pull.first], hand::Positions[v]);
					for (size_t i = 0; i < 3; ++i)
						expected[i] += pull.second * moved[i];
				}
			}
			EXPECT_TRUE(inEngine(expected).equals(mesh->getMeshBuffer(0)->getPosition(u32(v)), 1e-4f))
				<< c.Name << ": vertex " << v;
		}
	}
}

// A skin whose mesh lies in a space of its own (turned a quarter about x,
// scaled by 2 and lifted, as a Z-up export's is): unskinned, its vertices
// stand where glTF's formulas put them at rest, joint by joint, and posed
// they move as those formulas say.
TEST_F(LoaderTest, ASkinsMeshStandsWhereItsJointsPutItAtRest)
{
	const hand::Matrix turn = { 2, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0, 0, 0, 0, 5, 1 }; // column by column
	hand::Files files = hand::twoJointModel();
	std::array<hand::Matrix, 2> inverses;
	for (int j = 0; j < 2; ++j)
	{
		inverses[size_t(j)] = hand::multiply(hand::inverseBindMatrix(j), turn);
		memcpy(&files.Buffer[files.Views[6].first + sizeof(hand::Matrix) * size_t(j)], inverses[size_t(j)].data(),
			sizeof(hand::Matrix));
	}
	std::string errors;
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("turned.gltf"), "", &errors);
	ASSERT_TRUE(mesh) << errors;
	EXPECT_EQ("", errors);
	const std::array<hand::Matrix, 2> rest = specifiedGlobals("Wave", 0);
	for (int v = 0; v < 4; ++v)
		for (int j = 0; j < 2; ++j)
		{
			const hand::Vector expected = hand::transformPoint(hand::multiply(rest[size_t(j)], inverses[size_t(j)]),
				hand::Positions[v]);
			EXPECT_TRUE(inEngine(expected).equals(mesh->getMeshBuffer(0)->getPosition(u32(v)), 1e-4f))
				<< "unskinned vertex " << v << " by joint " << j;
		}
	EXPECT_TRUE(mesh->getBoundingBox().isPointInside(inEngine(hand::transformPoint(turn, hand::Positions[1]))));

	mesh->animateMesh(0.5f * 25, 1.f);
	mesh->skinMesh();
	const std::array<hand::Matrix, 2> globals = specifiedGlobals("Wave", 0.5f);
	for (int v = 0; v < 4; ++v)
	{
		hand::Vector expected = { 0, 0, 0 };
		for (const std::pair<int, float>& pull : hand::Pulls[v])
		{
			const hand::Vector moved = hand::transformPoint(
				hand::multiply(globals[size_t(pull.first)], inverses[size_t(pull.first)]), hand::Positions[v]);
			for (size_t i = 0; i < 3; ++i)
				expected[i] += pull.second * moved[i];
		}
		EXPECT_TRUE(inEngine(expected).equals(mesh->getMeshBuffer(0)->getPosition(u32(v)), 1e-4f)) << "posed vertex " << v;
	}
}

// A mesh without a skin on a node below a joint follows the joint rigidly:
// at its node's global transform.
TEST_F(LoaderTest, AMeshWithoutASkinMovesWithItsNode)
{
	hand::Files files = hand::twoJointModel();
	replace(files.Json, "{\"name\": \"Arm\", ", "{\"name\": \"Arm\", \"children\": [4], ");
	replace(files.Json, "\"translation\": [50, 50, 50]}", "\"translation\": [50, 50, 50]},\n"
		"    {\"name\": \"Hat\", \"mesh\": 0, \"translation\": [0, 0.5, 0]}");
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("hat.gltf"));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(2u, mesh->getMeshBufferCount()) << "the body, then the hat";
	for (const float t : { 0.f, 0.5f })
	{
		mesh->animateMesh(t * 25.f, 1.f);
		mesh->skinMesh();
		const hand::Matrix hat = hand::multiply(specifiedGlobals("Wave", t)[1],
			hand::transform({ 0, 0.5f, 0 }, { 0, 0, 0, 1 }));
		for (u32 v = 0; v < 4; ++v)
		{
			const core::vector3df drawn = mesh->getMeshBuffer(1)->getPosition(v);
			EXPECT_TRUE(inEngine(hand::transformPoint(hat, hand::Positions[v])).equals(drawn, 1e-4f))
				<< "vertex " << v << " at " << t << " s";
		}
	}
}

// The engine draws with 16-bit indices: a primitive of more vertices is split
// into buffers of at most 65,535, each triangle whole in one of them.
TEST_F(LoaderTest, APrimitiveOfMoreThan65535VerticesIsSplit)
{
	const xfile::Model tube = figure::longTube(140, 3500, 20); // 70,000 vertices
	const xfile::Mesh& source = tube.Meshes.at(0);
	ASSERT_TRUE(gltf::write(tube, gltf::Options(), Directory.file("long.glb").string()));
	scene::ISkinnedMesh* mesh = load(Directory.file("long.glb"));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(2u, mesh->getMeshBufferCount());
	size_t triangles = 0;
	for (u32 b = 0; b < 2; ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		EXPECT_LE(buffer->getVertexCount(), 65535u);
		const u16* indices = buffer->getIndices();
		// Each triangle is the source's next one, its corners where they were
		// (the writer mirrors the model into glTF's space, the loader back).
		for (u32 i = 0; i < buffer->getIndexCount(); i += 3, ++triangles)
			for (u32 corner = 0; corner < 3; ++corner)
			{
				const xfile::Vector3& p = source.Positions[source.Triangles[triangles][corner]];
				ASSERT_TRUE(core::vector3df(p.X, p.Y, p.Z).equals(buffer->getPosition(indices[i + corner]), 1e-3f))
					<< "triangle " << triangles;
			}
	}
	EXPECT_EQ(source.Triangles.size(), triangles);
}

// What the engine cannot show is named in one line, and the rest loads.
TEST_F(LoaderTest, WhatCannotBeShownIsNamedInOneLine)
{
	hand::Files files = hand::twoJointModel();
	replace(files.Json, "\"scene\": 0,", "\"scene\": 0,\n"
		"  \"extensionsUsed\": [\"KHR_draco_mesh_compression\"],\n"
		"  \"materials\": [{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}],\n"
		"  \"textures\": [{\"source\": 0}], \"images\": [{\"uri\": \"gone.png\"}],");
	replace(files.Json, "\"indices\": 5}", "\"indices\": 5, \"material\": 0, \"targets\": [{\"TANGENT\": 0}]}");
	replace(files.Json, "\"POSITION\": 0, ", "\"POSITION\": 0, \"TEXCOORD_1\": 0, ");
	std::string errors;
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("more.gltf"), "", &errors);
	ASSERT_TRUE(mesh) << errors;
	EXPECT_EQ(4u, mesh->getMeshBuffer(0)->getVertexCount());
	EXPECT_EQ(nullptr, mesh->getMeshBuffer(0)->getMaterial().getTexture(0)) << "drawn without its image";
	const std::string line = "The character model \"" + Directory.file("more.gltf").string()
		+ "\" has what this program cannot show, which is left out: a second set of texture coordinates; "
		  "image 0 (\"gone.png\") is missing or cannot be decoded; morph targets' tangents.\n";
	EXPECT_EQ(line, errors);
}

// A URI is percent-decoded, '+' kept as itself, and may name any file in
// the model's folder or below.
TEST_F(LoaderTest, BufferUrisNameFilesInTheModelsFolder)
{
	const struct
	{
		const char* Uri;
		const char* File; // where the buffer is, in the model's folder
	} cases[] = {
		{ "two+one.bin", "two+one.bin" },
		{ "two%2Bone.bin", "two+one.bin" },
		{ "with%20space.bin", "with space.bin" },
		{ "sub/two.bin", "sub/two.bin" },
		{ "sub%2Ftwo.bin", "sub/two.bin" },
		{ "sub/../two.bin", "two.bin" },
	};
	fs::create_directory(Directory.file("sub"));
	for (const auto& c : cases)
	{
		const hand::Files files = hand::twoJointModel(c.Uri);
		writeFile(Directory.file("uri.gltf"), files.Json);
		writeFile(Directory.file(c.File), files.Buffer);
		std::string errors;
		scene::ISkinnedMesh* mesh = load(Directory.file("uri.gltf"), "", &errors);
		EXPECT_TRUE(mesh && mesh->getMeshBuffer(0)->getVertexCount() == 4) << c.Uri << ": " << errors;
		fs::remove(Directory.file(c.File));
		Device->getSceneManager()->getMeshCache()->clear();
	}
}

// A link in the model's folder is followed only where it stays inside: a
// model from a stranger reads no file elsewhere through one, and the
// message names the URI.
TEST_F(LoaderTest, LinksOutOfTheModelsFolderAreRefused)
{
	const struct
	{
		const char* Uri;
		const char* Link;   // in the model's folder
		std::string Target; // what it points to
		bool Admitted;
	} cases[] = {
		{ "link.bin", "link.bin", "sub/two.bin", true },
		{ "link.bin", "link.bin", "../secret.bin", false },
		{ "link.bin", "link.bin", Directory.file("secret.bin").string(), false },
		{ "up/secret.bin", "up", "..", false },
		{ "inside/two.bin", "inside", "sub", true },
	};
	const hand::Files two = hand::twoJointModel("two.bin");
	fs::create_directories(Directory.file("model/sub"));
	writeFile(Directory.file("model/sub/two.bin"), two.Buffer);
	writeFile(Directory.file("secret.bin"), two.Buffer);
	for (const auto& c : cases)
	{
		const fs::path link = Directory.file("model") / c.Link;
		fs::create_symlink(c.Target, link);
		writeFile(Directory.file("model/uri.gltf"), hand::twoJointModel(c.Uri).Json);
		std::string errors;
		scene::ISkinnedMesh* mesh = load(Directory.file("model/uri.gltf"), "", &errors);
		EXPECT_EQ(c.Admitted, mesh != nullptr) << c.Uri << " -> " << c.Target << ": " << errors;
		if (!c.Admitted)
		{
			EXPECT_NE(std::string::npos, errors.find("buffer 0's URI \"" + std::string(c.Uri)
				+ "\" leads outside the model's folder")) << errors;
		}
		fs::remove(link);
		Device->getSceneManager()->getMeshCache()->clear();
	}
}

// Only the images a material shows as its base colour are decoded: a normal
// map or an image no texture names takes nothing from the images' budget.
TEST(GltfDocument, DecodesOnlyTheImagesItDraws)
{
	const std::string png = "data:image/png;base64,"
		"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
	const std::string json = "{\"asset\": {\"version\": \"2.0\"}, \"images\": [{\"uri\": \"" + png + "\"}, {\"uri\": \""
		+ png + "\"}, {\"uri\": \"" + png + "\"}], \"textures\": [{\"source\": 0}, {\"source\": 1}], "
		"\"materials\": [{\"normalTexture\": {\"index\": 0}, \"pbrMetallicRoughness\": {\"baseColorTexture\": "
		"{\"index\": 1}}}, {\"pbrMetallicRoughness\": 7}, {\"pbrMetallicRoughness\": {\"baseColorTexture\": 3}}]}";
	tinygltf::Model model;
	std::string problem;
	std::vector<std::string> notes;
	ASSERT_TRUE(hwskin::readGltfDocument("images.gltf", std::vector<unsigned char>(json.begin(), json.end()), model,
		problem, notes)) << problem;
	ASSERT_EQ(3u, model.images.size());
	EXPECT_TRUE(model.images[0].image.empty()) << "the normal map";
	EXPECT_EQ(4u, model.images[1].image.size()) << "the base colour: one pixel, RGBA";
	EXPECT_TRUE(model.images[2].image.empty()) << "named by no texture";
	EXPECT_TRUE(notes.empty()) << notes.front();
}

// glTF's colours are linear, the engine's 8-bit ones sRGB-encoded: glTF's
// transfer function takes one to the other, after COLOR_0 has been
// multiplied by the material's base colour (both linear).
TEST_F(LoaderTest, ColoursAreEncodedWithTheSrgbTransferFunction)
{
	// The formula written out: 12.92 c below 0.0031308, else 1.055 c^(1/2.4) - 0.055.
	const auto srgb = [](double c) {
		c = std::min(c, 1.0);
		return u32(std::lround(255 * (c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055)));
	};
	const std::array<float, 4> base = { 0.8f, 0.2159f, 0.5f, 1 };
	const std::array<float, 4> colours[4] = { { 1, 1, 1, 1 }, { 0.5f, 0.5f, 0.5f, 1 }, { 0.002f, 1, 0.25f, 0.5f },
		{ 0, 0.01f, 2, 1 } };
	hand::Files files = hand::twoJointModel();
	const size_t offset = files.Buffer.size();
	for (const std::array<float, 4>& c : colours)
		files.Buffer.append(reinterpret_cast<const char*>(c.data()), sizeof c);
	replace(files.Json, "\"byteLength\": " + std::to_string(offset) + "}]",
		"\"byteLength\": " + std::to_string(files.Buffer.size()) + "}]");
	replace(files.Json, "\n  ],\n  \"buffers\"",
		",\n    {\"buffer\": 0, \"byteOffset\": " + std::to_string(offset) + ", \"byteLength\": 64}\n  ],\n  \"buffers\"");
	// COLOR_0: accessor and view 13, after the model's own.
	replace(files.Json, "\n  ],\n  \"bufferViews\"",
		",\n    {\"bufferView\": 13, \"componentType\": 5126, \"count\": 4, \"type\": \"VEC4\"}\n  ],\n  \"bufferViews\"");
	replace(files.Json, "\"POSITION\": 0, ", "\"POSITION\": 0, \"COLOR_0\": 13, ");
	replace(files.Json, "\"indices\": 5}", "\"indices\": 5, \"material\": 0}");
	replace(files.Json, "\"scene\": 0,", "\"scene\": 0, \"materials\": [{\"pbrMetallicRoughness\": {\"baseColorFactor\": [0.8, 0.2159, 0.5, 1]}}],");
	std::string errors;
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("colours.gltf"), "", &errors);
	ASSERT_TRUE(mesh) << errors;
	// Blender's default grey, 0.8, is 231; 0.2159 is 128, the middle.
	EXPECT_EQ(video::SColor(255, 231, 128, srgb(0.5)).color, mesh->getMeshBuffer(0)->getMaterial().DiffuseColor.color);
	const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
	for (u32 v = 0; v < 4; ++v)
	{
		const std::array<float, 4>& c = colours[v];
		const video::SColor expected(u32(std::lround(255 * c[3])), srgb(base[0] * c[0]), srgb(base[1] * c[1]),
			srgb(base[2] * c[2]));
		EXPECT_EQ(expected.color, vertices[v].Color.color) << "vertex " << v << std::hex << ": " << vertices[v].Color.color;
	}
}

// The writer's colours are linear, as glTF's are: the .x model's
// sRGB-encoded ones through the inverse of glTF's transfer function, read
// back from the JSON and buffer it writes.
TEST(GltfWriter, WritesLinearColours)
{
	TemporaryDirectory directory;
	xfile::Model model = figure::swayingTube(figure::Options());
	xfile::Mesh& mesh = model.Meshes.at(0);
	mesh.Materials.assign(1, xfile::Material());
	mesh.Materials[0].Diffuse = { 231 / 255.f, 0.5f, 0.02f, 0.75f };
	const xfile::Rgba colour = { 0.25f, 1, 0.03f, 0.5f };
	mesh.Colours.assign(mesh.Positions.size(), colour);
	gltf::Options options;
	options.Packing = gltf::Packing::Separate;
	ASSERT_TRUE(gltf::write(model, options, directory.file("colours.gltf").string()));

	// The formula written out: c / 12.92 up to 0.04045, else ((c + 0.055) / 1.055)^2.4.
	const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
	std::ifstream text(directory.file("colours.gltf"));
	const nlohmann::json document = nlohmann::json::parse(text);
	const nlohmann::json& factor = document["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"];
	EXPECT_NEAR(0.8, factor[0].get<double>(), 1e-3) << "231 is Blender's default grey, 0.8";
	EXPECT_NEAR(linear(0.5), factor[1].get<double>(), 1e-6);
	EXPECT_NEAR(linear(0.02), factor[2].get<double>(), 1e-6);
	EXPECT_NEAR(0.75, factor[3].get<double>(), 1e-6) << "alpha is linear";

	const nlohmann::json& accessor = document["accessors"][document["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"].get<size_t>()];
	const nlohmann::json& view = document["bufferViews"][accessor["bufferView"].get<size_t>()];
	std::ifstream buffer(directory.file("colours.gltf").parent_path() / document["buffers"][0]["uri"].get<std::string>(),
		std::ios::binary);
	buffer.seekg(std::streamoff(view.value("byteOffset", 0) + accessor.value("byteOffset", 0)));
	float first[4];
	ASSERT_TRUE(buffer.read(reinterpret_cast<char*>(first), sizeof first));
	EXPECT_NEAR(linear(colour.R), first[0], 1e-6);
	EXPECT_NEAR(linear(colour.G), first[1], 1e-6);
	EXPECT_NEAR(linear(colour.B), first[2], 1e-6);
	EXPECT_NEAR(colour.A, first[3], 1e-6);
}

// A base colour texture drawn with TEXCOORD_1 takes its coordinates from
// it (moved by its transform), its sampler's wrap modes are the engine's,
// and a primitive without positions is left out.
TEST_F(LoaderTest, TexturesKeepTheirSetAndWrapModes)
{
	// A 1x1 PNG.
	const std::string png = "data:image/png;base64,"
		"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
	hand::Files files = hand::twoJointModel();
	replace(files.Json, "\"scene\": 0,", "\"scene\": 0,\n"
		"  \"materials\": [{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0, \"texCoord\": 1,\n"
		"    \"extensions\": {\"KHR_texture_transform\": {\"scale\": [2, 2]}}}}}],\n"
		"  \"textures\": [{\"source\": 0, \"sampler\": 0}], \"images\": [{\"uri\": \"" + png + "\"}],\n"
		"  \"samplers\": [{\"wrapS\": 33071, \"wrapT\": 33648}],");
	// TEXCOORD_1 (accessor 13): the first eight numbers of view 11, (0, 0), (0, 1), (0, 0), (0, 4).
	replace(files.Json, "\n  ],\n  \"bufferViews\"",
		",\n    {\"bufferView\": 11, \"componentType\": 5126, \"count\": 4, \"type\": \"VEC2\"}\n  ],\n  \"bufferViews\"");
	replace(files.Json, "\"POSITION\": 0, ", "\"POSITION\": 0, \"TEXCOORD_1\": 13, ");
	replace(files.Json, "\"indices\": 5}", "\"indices\": 5, \"material\": 0}, {\"attributes\": {\"TEXCOORD_0\": 13}}");
	std::string errors;
	scene::ISkinnedMesh* mesh = loadHand(files, Directory.file("textured.gltf"), "", &errors);
	ASSERT_TRUE(mesh) << errors;
	ASSERT_EQ(1u, mesh->getMeshBufferCount()) << "the primitive without positions is left out";
	const video::SMaterial& material = mesh->getMeshBuffer(0)->getMaterial();
	EXPECT_NE(nullptr, material.getTexture(0));
	EXPECT_EQ(video::ETC_CLAMP_TO_EDGE, material.TextureLayer[0].TextureWrapU);
	EXPECT_EQ(video::ETC_MIRROR, material.TextureLayer[0].TextureWrapV);
	const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
	const core::vector2df uvs[4] = { { 0, 0 }, { 0, 2 }, { 0, 0 }, { 0, 8 } }; // scaled by 2
	for (u32 v = 0; v < 4; ++v)
		EXPECT_EQ(uvs[v], vertices[v].TCoords) << "vertex " << v;
	const std::string line = "The character model \"" + Directory.file("textured.gltf").string()
		+ "\" has what this program cannot show, which is left out: primitives without positions.\n";
	EXPECT_EQ(line, errors);
}

TEST_F(LoaderTest, SeveralAnimationsAreListedAndAnUnknownNameIsRefused)
{
	hand::writeTwoJointModel(Directory.path(), "two");
	const std::string file = Directory.file("two.gltf").string();
	std::string listing;
	EXPECT_TRUE(load(file, "Jump", nullptr, &listing));
	EXPECT_NE(std::string::npos, listing.find("has 2 animations: \"Wave\", \"Jump\"; it plays \"Jump\"")) << listing;

	// A fresh device, whose one glTF loader is asked for the animation.
	TearDown();
	SetUp();
	std::string errors;
	EXPECT_FALSE(load(file, "Run", &errors));
	EXPECT_NE(std::string::npos,
		errors.find("\"" + file + "\" cannot be loaded as glTF: it has no animation \"Run\" (it has \"Wave\", \"Jump\")"))
		<< errors;
}

TEST_F(LoaderTest, AGlbHoldsTheSameModelAsTheGltfWithItsBuffer)
{
	hand::writeTwoJointModel(Directory.path(), "two");
	writeFile(Directory.file("two.glb"), hand::twoJointGlb());
	scene::ISkinnedMesh* text = load(Directory.file("two.gltf"));
	scene::ISkinnedMesh* binary = load(Directory.file("two.glb"));
	ASSERT_TRUE(text && binary);
	ASSERT_EQ(4u, binary->getMeshBuffer(0)->getVertexCount());
	EXPECT_EQ(text->getJointCount(), binary->getJointCount());
	EXPECT_EQ(text->getFrameCount(), binary->getFrameCount());
	for (u32 v = 0; v < 4; ++v)
		EXPECT_EQ(text->getMeshBuffer(0)->getPosition(v), binary->getMeshBuffer(0)->getPosition(v));
}

namespace
{
// A point or direction of the engine's space back in glTF's: z mirrored.
hand::Vector inGltf(const core::vector3df& p)
{
	return { p.X, p.Y, -p.Z };
}

hand::Vector unit(const hand::Vector& v)
{
	const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
	return { v[0] / length, v[1] / length, v[2] / length };
}

hand::Vector cross(const hand::Vector& a, const hand::Vector& b)
{
	return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
}

hand::Vector minus(const hand::Vector& a, const hand::Vector& b)
{
	return { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
}

float dot(const hand::Vector& a, const hand::Vector& b)
{
	return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The vertices of a mesh buffer corner by corner of its triangles, each
// triangle's corners in glTF's order: the engine's front faces are
// clockwise where glTF's are counter-clockwise, so (a, b, c) is drawn as
// (a, c, b).
std::vector<video::S3DVertex> corners(const scene::IMeshBuffer* buffer)
{
	const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(buffer->getVertices());
	const u16* indices = buffer->getIndices();
	std::vector<video::S3DVertex> result;
	for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
		for (u32 corner : { 0, 2, 1 })
			result.push_back(vertices[indices[i + corner]]);
	return result;
}

// The same numbers, as a hand-written accessor's floats.
std::vector<float> flat(const std::vector<hand::Vector>& vectors)
{
	std::vector<float> numbers;
	for (const hand::Vector& v : vectors)
		numbers.insert(numbers.end(), v.begin(), v.end());
	return numbers;
}
} // namespace

// The shared model's normals are read, mirrored into the engine's space as
// its positions are.
TEST_F(LoaderTest, NormalsAreRead)
{
	hand::writeTwoJointModel(Directory.path(), "two");
	scene::ISkinnedMesh* mesh = load(Directory.file("two.gltf"));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(4u, mesh->getMeshBuffer(0)->getVertexCount());
	const video::S3DVertex* vertices = static_cast<const video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
	for (u32 v = 0; v < 4; ++v)
		EXPECT_TRUE(inEngine(hand::Normals[v]).equals(vertices[v].Normal, 1e-5f)) << "vertex " << v;
}

// Without NORMAL, glTF's normals are flat: each triangle's corners are
// vertices of their own with its face normal, (b - a) x (c - a) for a
// counter-clockwise front; a skinned model's split vertices keep their skin.
TEST_F(LoaderTest, MissingNormalsAreFlat)
{
	// A card folded along its diagonal (0, 2).
	const std::vector<hand::Vector> positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 1 } };
	hand::OneMesh card;
	card.Attributes = { { "POSITION", hand::accessor(flat(positions), 3) } };
	card.Indices = { 0, 1, 2, 0, 2, 3 };
	hand::writeOneMesh(Directory.file("folded.gltf"), card);
	scene::ISkinnedMesh* mesh = load(Directory.file("folded.gltf"));
	ASSERT_TRUE(mesh);
	ASSERT_EQ(6u, mesh->getMeshBuffer(0)->getVertexCount()) << "the diagonal's vertices split";
	const std::vector<video::S3DVertex> drawn = corners(mesh->getMeshBuffer(0));
	ASSERT_EQ(6u, drawn.size());
	for (size_t t = 0; t < 2; ++t)
	{
		const hand::Vector& a = positions[card.Indices[3 * t]];
		const hand::Vector face = unit(cross(minus(positions[card.Indices[3 * t + 1]], a),
			minus(positions[card.Indices[3 * t + 2]], a)));
		for (size_t corner = 3 * t; corner < 3 * t + 3; ++corner)
		{
			EXPECT_TRUE(inEngine(positions[card.Indices[corner]]).equals(drawn[corner].Pos, 1e-6f)) << corner;
			EXPECT_TRUE(inEngine(face).equals(drawn[corner].Normal, 1e-5f)) << "corner " << corner;
		}
	}

	hand::Files files = hand::twoJointModel();
	replace(files.Json, "\"NORMAL\": 12, ", "");
	scene::ISkinnedMesh* skinned = loadHand(files, Directory.file("flat.gltf"));
	ASSERT_TRUE(skinned);
	ASSERT_EQ(6u, skinned->getMeshBuffer(0)->getVertexCount());
	skinned->animateMesh(0.5f * 25.f, 1.f);
	skinned->skinMesh();
	const u32 triangles[6] = { 0, 1, 2, 0, 2, 3 };
	const std::vector<video::S3DVertex> posed = corners(skinned->getMeshBuffer(0));
	for (size_t corner = 0; corner < 6; ++corner)
		EXPECT_TRUE(inEngine(specifiedPosition(int(triangles[corner]), "Wave", 0.5f)).equals(posed[corner].Pos, 1e-4f))
			<< "corner " << corner;
}

// glTF's front faces are counter-clockwise; under a node of negative
// determinant, which mirrors the mesh, clockwise. Normals are transformed
// by the inverse transpose, (M^-1)^T n. The front face the engine draws
// points the way of that normal, as does each vertex's.
TEST_F(LoaderTest, MirroringNodesTurnTrianglesRound)
{
	const struct
	{
		const char* Name;
		hand::Vector Scale;
	} cases[] = {
		{ "NotScaled", { 1, 1, 1 } },
		{ "MirroredInX", { -1, 1, 1 } },
		{ "MirroredTwice", { 1, -1, -1 } },
		{ "MirroredAndStretched", { -2, 1, 0.25f } },
		{ "Stretched", { 3, 1, 0.5f } },
	};
	const std::vector<hand::Vector> positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 1 } };
	const hand::Vector normal = unit(cross(minus(positions[1], positions[0]), minus(positions[2], positions[0])));
	int made = 0;
	for (const auto& c : cases)
	{
		hand::OneMesh triangle;
		triangle.Attributes = { { "POSITION", hand::accessor(flat(positions), 3) },
			{ "NORMAL", hand::accessor(flat({ normal, normal, normal }), 3) } };
		char scale[100];
		snprintf(scale, sizeof scale, "\"scale\": [%g, %g, %g]", c.Scale[0], c.Scale[1], c.Scale[2]);
		triangle.Node = scale;
		const fs::path file = Directory.file(("scaled" + std::to_string(made++) + ".gltf").c_str());
		hand::writeOneMesh(file, triangle);
		scene::ISkinnedMesh* mesh = load(file);
		ASSERT_TRUE(mesh) << c.Name;
		const hand::Vector expected = unit({ normal[0] / c.Scale[0], normal[1] / c.Scale[1], normal[2] / c.Scale[2] });
		const std::vector<video::S3DVertex> drawn = corners(mesh->getMeshBuffer(0));
		ASSERT_EQ(3u, drawn.size()) << c.Name;
		// The engine's front faces are clockwise in its left-handed space:
		// (b - a) x (c - a) of the corners as drawn, (0, 2, 1) here, points
		// out of the front.
		const core::vector3df front = (drawn[2].Pos - drawn[0].Pos).crossProduct(drawn[1].Pos - drawn[0].Pos);
		EXPECT_GT(dot(unit(inGltf(front)), expected), 0.99f) << c.Name << ": the front face";
		for (const video::S3DVertex& vertex : drawn)
		{
			const hand::Vector at = inGltf(vertex.Pos);
			EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [&](const hand::Vector& p) {
				return std::fabs(p[0] * c.Scale[0] - at[0]) + std::fabs(p[1] * c.Scale[1] - at[1])
					+ std::fabs(p[2] * c.Scale[2] - at[2]) < 1e-5f;
			})) << c.Name << ": a corner where the node's scale puts one";
			EXPECT_TRUE(inEngine(expected).equals(vertex.Normal, 1e-5f))
				<< c.Name << ": " << vertex.Normal.X << " " << vertex.Normal.Y << " " << vertex.Normal.Z;
		}
	}
}

// KHR_mesh_quantization's integers, in the formats of its table, decoded
// by glTF's formulas: a normalized unsigned c is c / max, a signed one
// max(c / max, -1), a plain one c itself. Without the extension they are
// refused, except glTF's own normalized texture coordinates.
TEST_F(LoaderTest, QuantizedAttributesAreDecoded)
{
	const std::vector<int8_t> bytePositions = { -128, 0, 127, 100, -7, 0, 0, 1, -1 };
	const std::vector<uint8_t> ubytePositions = { 0, 255, 128, 255, 0, 7, 1, 1, 0 };
	const std::vector<int16_t> shortPositions = { -32768, 0, 32767, 1000, -7, 0, 0, 1, -1 };
	const std::vector<uint16_t> ushortPositions = { 0, 65535, 128, 300, 0, 7, 1, 1, 0 };
	const std::vector<int8_t> byteNormals = { 127, 0, 0, 0, -128, 0, 0, 0, 127 };
	const std::vector<int16_t> shortNormals = { 0, 32767, 0, -32767, 0, 0, 0, 0, -32768 };
	const std::vector<uint8_t> ubyteUvs = { 0, 255, 128, 3, 255, 0 };
	const std::vector<int16_t> shortUvs = { -32767, 32767, 0, 16384, 2, -3 };
	const std::vector<uint16_t> ushortUvs = { 0, 65535, 32768, 1, 65535, 0 };
	// glTF's formulas, written out.
	const auto decoded = [](const auto& values, bool normalized) {
		using T = typename std::decay_t<decltype(values)>::value_type;
		std::vector<float> numbers;
		for (T value : values)
			numbers.push_back(!normalized ? float(value)
				: std::is_signed<T>::value ? std::max(float(value) / float(std::numeric_limits<T>::max()), -1.f)
										   : float(value) / float(std::numeric_limits<T>::max()));
		return numbers;
	};
	const auto unitNormals = [](std::vector<float> numbers) {
		for (size_t v = 0; v < numbers.size(); v += 3)
		{
			const hand::Vector n = unit({ numbers[v], numbers[v + 1], numbers[v + 2] });
			std::copy(n.begin(), n.end(), numbers.begin() + std::ptrdiff_t(v));
		}
		return numbers;
	};
	const struct
	{
		const char* Name;
		const char* Extension; // the top-level properties that name it; empty: none
		hand::Accessor Positions, Normals, Uvs;
		std::vector<float> ExpectedPositions, ExpectedNormals, ExpectedUvs; // empty: the model is refused
	} cases[] = {
		{ "BytesUsed", "\"extensionsUsed\": [\"KHR_mesh_quantization\"],", hand::accessor(bytePositions, 3),
			hand::accessor(byteNormals, 3, true), hand::accessor(ubyteUvs, 2), decoded(bytePositions, false),
			unitNormals(decoded(byteNormals, true)), decoded(ubyteUvs, false) },
		{ "NormalizedBytesRequired",
			"\"extensionsUsed\": [\"KHR_mesh_quantization\"], \"extensionsRequired\": [\"KHR_mesh_quantization\"],",
			hand::accessor(bytePositions, 3, true), hand::accessor(shortNormals, 3, true),
			hand::accessor(shortUvs, 2, true), decoded(bytePositions, true), unitNormals(decoded(shortNormals, true)),
			decoded(shortUvs, true) },
		{ "UnsignedBytes", "\"extensionsRequired\": [\"KHR_mesh_quantization\"],",
			hand::accessor(ubytePositions, 3, true), hand::accessor(byteNormals, 3, true),
			hand::accessor(ushortUvs, 2), decoded(ubytePositions, true), unitNormals(decoded(byteNormals, true)),
			decoded(ushortUvs, false) },
		{ "Shorts", "\"extensionsUsed\": [\"KHR_mesh_quantization\"],", hand::accessor(shortPositions, 3),
			hand::accessor(shortNormals, 3, true), hand::accessor(ushortUvs, 2, true), decoded(shortPositions, false),
			unitNormals(decoded(shortNormals, true)), decoded(ushortUvs, true) },
		{ "UnsignedShorts", "\"extensionsUsed\": [\"KHR_mesh_quantization\"],", hand::accessor(ushortPositions, 3, true),
			hand::accessor(byteNormals, 3, true), hand::accessor(shortUvs, 2), decoded(ushortPositions, true),
			unitNormals(decoded(byteNormals, true)), decoded(shortUvs, false) },
		{ "GltfsOwnTexCoords", "", hand::accessor(flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), 3),
			hand::accessor(flat({ { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } }), 3), hand::accessor(ushortUvs, 2, true),
			flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), flat({ { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } }),
			decoded(ushortUvs, true) },
		{ "PositionsWithout", "", hand::accessor(shortPositions, 3), hand::accessor(shortNormals, 3, true),
			hand::accessor(ushortUvs, 2, true), {}, {}, {} },
		{ "NormalsWithout", "", hand::accessor(flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), 3),
			hand::accessor(byteNormals, 3, true), hand::accessor(ushortUvs, 2, true), {}, {}, {} },
		{ "PlainTexCoordsWithout", "", hand::accessor(flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), 3),
			hand::accessor(flat({ { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 1 } }), 3), hand::accessor(ubyteUvs, 2), {}, {}, {} },
		{ "NormalsNotNormalized", "\"extensionsUsed\": [\"KHR_mesh_quantization\"],", hand::accessor(bytePositions, 3),
			hand::accessor(byteNormals, 3), hand::accessor(ubyteUvs, 2), {}, {}, {} },
	};
	int made = 0;
	for (const auto& c : cases)
	{
		hand::OneMesh triangle;
		triangle.Attributes = { { "POSITION", c.Positions }, { "NORMAL", c.Normals }, { "TEXCOORD_0", c.Uvs } };
		triangle.Top = c.Extension;
		const fs::path file = Directory.file(("quantized" + std::to_string(made++) + ".gltf").c_str());
		hand::writeOneMesh(file, triangle);
		std::string errors;
		scene::ISkinnedMesh* mesh = load(file, "", &errors);
		if (c.ExpectedPositions.empty())
		{
			EXPECT_FALSE(mesh) << c.Name;
			EXPECT_NE(std::string::npos, errors.find("holds numbers of a type that does not fit its use")) << c.Name << ": " << errors;
			continue;
		}
		ASSERT_TRUE(mesh) << c.Name << ": " << errors;
		const std::vector<video::S3DVertex> drawn = corners(mesh->getMeshBuffer(0));
		ASSERT_EQ(3u, drawn.size()) << c.Name;
		for (size_t v = 0; v < 3; ++v)
		{
			const float* p = &c.ExpectedPositions[3 * v];
			const float* n = &c.ExpectedNormals[3 * v];
			EXPECT_TRUE(inEngine({ p[0], p[1], p[2] }).equals(drawn[v].Pos, 1e-6f)) << c.Name << ": vertex " << v;
			EXPECT_TRUE(inEngine({ n[0], n[1], n[2] }).equals(drawn[v].Normal, 1e-5f)) << c.Name << ": vertex " << v;
			EXPECT_EQ(core::vector2df(c.ExpectedUvs[2 * v], c.ExpectedUvs[2 * v + 1]), drawn[v].TCoords)
				<< c.Name << ": vertex " << v;
		}
	}
}

// glTF's alpha modes as the engine's materials, the alpha of the base colour
// factor times COLOR_0's in the vertex colours: OPAQUE solid, MASK by the
// engine's alpha test (at 0.5: another cutoff is named), BLEND by the
// texture's alpha channel or, without a texture, by the vertices' alpha.
TEST_F(LoaderTest, AlphaModesChooseTheEnginesMaterial)
{
	const std::string png = "data:image/png;base64,"
		"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
	const std::string texture = ", \"baseColorTexture\": {\"index\": 0}";
	const struct
	{
		const char* Name;
		std::string Material;
		float FactorAlpha;
		bool VertexAlpha; // COLOR_0 with alphas 1, 0.5 and 0.25
		video::E_MATERIAL_TYPE Type;
		bool Note;
	} cases[] = {
		{ "NoMode", "", 0.5f, false, video::EMT_SOLID, false },
		{ "Opaque", "\"alphaMode\": \"OPAQUE\"", 0.5f, true, video::EMT_SOLID, false },
		{ "MaskTextured", "\"alphaMode\": \"MASK\"", 1, false, video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, false },
		{ "MaskAtTheDefault", "\"alphaMode\": \"MASK\", \"alphaCutoff\": 0.5", 0.75f, true,
			video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, false },
		{ "MaskElsewhere", "\"alphaMode\": \"MASK\", \"alphaCutoff\": 0.3", 0.75f, false,
			video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF, true },
		{ "BlendTextured", "\"alphaMode\": \"BLEND\"", 1, false, video::EMT_TRANSPARENT_ALPHA_CHANNEL, false },
		{ "BlendByTheFactor", "\"alphaMode\": \"BLEND\"", 0.25f, false, video::EMT_TRANSPARENT_VERTEX_ALPHA, false },
		{ "BlendByFactorAndVertices", "\"alphaMode\": \"BLEND\"", 0.5f, true, video::EMT_TRANSPARENT_VERTEX_ALPHA,
			false },
	};
	const float vertexAlphas[3] = { 1, 0.5f, 0.25f };
	int made = 0;
	for (const auto& c : cases)
	{
		const bool textured = std::string(c.Name).find("Textured") != std::string::npos;
		hand::OneMesh card;
		card.Attributes = { { "POSITION", hand::accessor(flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), 3) },
			{ "TEXCOORD_0", hand::accessor(std::vector<float>{ 0, 0, 1, 0, 0, 1 }, 2) } };
		if (c.VertexAlpha)
			card.Attributes.push_back({ "COLOR_0",
				hand::accessor(std::vector<float>{ 1, 1, 1, vertexAlphas[0], 1, 1, 1, vertexAlphas[1], 1, 1, 1,
								   vertexAlphas[2] },
					4) });
		card.Material = "{" + c.Material + (c.Material.empty() ? "" : ", ")
			+ "\"pbrMetallicRoughness\": {\"baseColorFactor\": [1, 1, 1, " + std::to_string(c.FactorAlpha) + "]"
			+ (textured ? texture : "") + "}}";
		card.Top = "\"textures\": [{\"source\": 0}], \"images\": [{\"uri\": \"" + png + "\"}],";
		const fs::path file = Directory.file(("alpha" + std::to_string(made++) + ".gltf").c_str());
		hand::writeOneMesh(file, card);
		std::string errors;
		scene::ISkinnedMesh* mesh = load(file, "", &errors);
		ASSERT_TRUE(mesh) << c.Name << ": " << errors;
		const video::SMaterial& material = mesh->getMeshBuffer(0)->getMaterial();
		EXPECT_EQ(c.Type, material.MaterialType) << c.Name;
		EXPECT_EQ(textured, material.getTexture(0) != nullptr) << c.Name;
		EXPECT_EQ(c.Note, errors.find("an alpha cutoff other than 0.5 (the engine cuts at 0.5)") != std::string::npos)
			<< c.Name << ": " << errors;
		const std::vector<video::S3DVertex> drawn = corners(mesh->getMeshBuffer(0));
		ASSERT_EQ(3u, drawn.size()) << c.Name;
		for (size_t v = 0; v < 3; ++v)
			EXPECT_EQ(u32(std::lround(255 * c.FactorAlpha * (c.VertexAlpha ? vertexAlphas[v] : 1.f))),
				drawn[v].Color.getAlpha())
				<< c.Name << ": vertex " << v;
	}
}

// KHR_texture_transform moves the base colour texture's coordinates by the
// extension's own matrix, translation x rotation x scale (written out here
// as its definition writes them, column by column), and may name the set.
TEST_F(LoaderTest, TextureTransformsMoveTheTextureCoordinates)
{
	const std::string png = "data:image/png;base64,"
		"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
	using Matrix3 = std::array<double, 9>; // column by column
	const auto times = [](const Matrix3& a, const Matrix3& b) {
		Matrix3 product{};
		for (int column = 0; column < 3; ++column)
			for (int row = 0; row < 3; ++row)
				for (int k = 0; k < 3; ++k)
					product[3 * column + row] += a[3 * k + row] * b[3 * column + k];
		return product;
	};
	const std::vector<float> set0 = { 0, 0, 1, 0, 0.25f, 0.75f }, set1 = { 0.5f, 0.5f, 0.125f, 1, 1, 0.25f };
	const struct
	{
		const char* Name;
		std::string Extension; // the transform's JSON
		double Offset[2], Rotation, Scale[2];
		const std::vector<float>* Set;
	} cases[] = {
		{ "Whole", "{\"offset\": [0.5, -0.25], \"rotation\": 0.3, \"scale\": [2, 3]}", { 0.5, -0.25 }, 0.3, { 2, 3 }, &set0 },
		{ "RotationOnly", "{\"rotation\": 1.5707963}", { 0, 0 }, 1.5707963, { 1, 1 }, &set0 },
		{ "ItsOwnSet", "{\"scale\": [0.5, 0.5], \"texCoord\": 1}", { 0, 0 }, 0, { 0.5, 0.5 }, &set1 },
		{ "NotANumberIsNoTransform", "{\"rotation\": \"a lot\"}", { 0, 0 }, 0, { 1, 1 }, &set0 },
	};
	int made = 0;
	for (const auto& c : cases)
	{
		hand::OneMesh card;
		card.Attributes = { { "POSITION", hand::accessor(flat({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } }), 3) },
			{ "TEXCOORD_0", hand::accessor(set0, 2) }, { "TEXCOORD_1", hand::accessor(set1, 2) } };
		card.Material = "{\"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0, \"extensions\": "
			"{\"KHR_texture_transform\": " + c.Extension + "}}}}";
		card.Top = "\"extensionsRequired\": [\"KHR_texture_transform\"], \"textures\": [{\"source\": 0}], "
			"\"images\": [{\"uri\": \"" + png + "\"}],";
		const fs::path file = Directory.file(("transform" + std::to_string(made++) + ".gltf").c_str());
		hand::writeOneMesh(file, card);
		std::string errors;
		scene::ISkinnedMesh* mesh = load(file, "", &errors);
		ASSERT_TRUE(mesh) << c.Name << ": " << errors;
		EXPECT_EQ(std::string::npos, errors.find("texture transforms")) << c.Name << ": " << errors;
		const double cosine = std::cos(c.Rotation), sine = std::sin(c.Rotation);
		const Matrix3 translation = { 1, 0, 0, 0, 1, 0, c.Offset[0], c.Offset[1], 1 };
		const Matrix3 rotation = { cosine, sine, 0, -sine, cosine, 0, 0, 0, 1 };
		const Matrix3 scale = { c.Scale[0], 0, 0, 0, c.Scale[1], 0, 0, 0, 1 };
		const Matrix3 matrix = times(times(translation, rotation), scale);
		const std::vector<video::S3DVertex> drawn = corners(mesh->getMeshBuffer(0));
		ASSERT_EQ(3u, drawn.size()) << c.Name;
		for (size_t v = 0; v < 3; ++v)
		{
			const double u = (*c.Set)[2 * v], w = (*c.Set)[2 * v + 1];
			EXPECT_NEAR(matrix[0] * u + matrix[3] * w + matrix[6], drawn[v].TCoords.X, 1e-5) << c.Name << ": vertex " << v;
			EXPECT_NEAR(matrix[1] * u + matrix[4] * w + matrix[7], drawn[v].TCoords.Y, 1e-5) << c.Name << ": vertex " << v;
		}
	}
}

TEST(StrongestFour, KeepsTheStrongestAndScalesThemToOne)
{
	const struct
	{
		std::vector<Influence> Pulls;
		std::vector<std::pair<unsigned, float>> Kept;
	} cases[] = {
		{ {}, {} },
		{ { { 3, 2.f } }, { { 3, 1.f } } },
		{ { { 0, 0.1f }, { 1, 0.2f }, { 2, 0.3f }, { 3, 0.15f }, { 4, 0.25f } },
			{ { 2, 0.3f / 0.9f }, { 4, 0.25f / 0.9f }, { 1, 0.2f / 0.9f }, { 3, 0.15f / 0.9f } } },
		{ { { 5, 0.25f }, { 6, 0.25f }, { 5, 0.5f } }, { { 5, 0.75f }, { 6, 0.25f } } }, // a joint named twice
		{ { { 1, 0.2f }, { 2, 0.2f }, { 3, 0.2f }, { 4, 0.2f }, { 5, 0.2f } },
			{ { 1, 0.25f }, { 2, 0.25f }, { 3, 0.25f }, { 4, 0.25f } } }, // of equal ones, the earlier
	};
	for (const auto& c : cases)
	{
		const Influences kept = strongestFour(c.Pulls);
		for (size_t i = 0; i < 4; ++i)
		{
			const std::pair<unsigned, float> expected = i < c.Kept.size() ? c.Kept[i] : std::make_pair(0u, 0.f);
			EXPECT_NEAR(expected.second, kept[i].Weight, 1e-6f) << i;
			if (expected.second > 0)
			{
				EXPECT_EQ(expected.first, kept[i].Joint) << i;
			}
		}
	}
}

namespace
{
class DamagedModel : public LoaderTest, public ::testing::WithParamInterface<hand::Damaged>
{
};
} // namespace

TEST_P(DamagedModel, IsNamedWithWhatIsWrongAndGivesNoMesh)
{
	const fs::path file = Directory.file(GetParam().File);
	GetParam().Make(file);
	std::string errors;
	EXPECT_FALSE(load(file, "", &errors));
	const std::string named = "The character model \"" + file.string() + "\" " + GetParam().Message;
	EXPECT_NE(std::string::npos, errors.find(named)) << errors;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedModel, ::testing::ValuesIn(hand::damagedModels()), caseName<hand::Damaged>);

// The fuzzer's seeds (scripts/fuzz.sh), written where GLTF_SEED_DIR says
// (else in a temporary folder): small models that load, which between them
// hold every part the loader reads; Blender's faces bring morph targets.
TEST_F(LoaderTest, FuzzSeedsLoad)
{
	const char* given = getenv("GLTF_SEED_DIR");
	const fs::path seeds = given ? fs::path(given) : fs::path(Directory.path());
	writeFile(seeds / "two.glb", hand::twoJointGlb());
	const char* source = getenv("DEMO_SOURCE_DIR");
	ASSERT_TRUE(source);
	for (const char* face : { "face.glb", "face-unskinned.glb" })
		fs::copy_file(fs::path(source) / "tools" / "blender" / face, seeds / face);
	const struct
	{
		const char* File;
		gltf::Packing Packing;
		gltf::Keys Keys;
		int WeightBytes;
	} figures[] = {
		{ "figure-linear.glb", gltf::Packing::Binary, gltf::Keys::Linear, 0 },
		{ "figure-step.glb", gltf::Packing::Binary, gltf::Keys::Step, 1 },
		{ "figure-cubic.gltf", gltf::Packing::Embedded, gltf::Keys::CubicSpline, 2 },
	};
	for (const auto& f : figures)
	{
		gltf::Options options;
		options.Packing = f.Packing;
		options.Keys = f.Keys;
		options.WeightBytes = f.WeightBytes;
		ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), options, (seeds / f.File).string()));
	}
	size_t loaded = 0;
	for (const fs::directory_entry& seed : fs::directory_iterator(seeds))
	{
		EXPECT_TRUE(load(seed.path())) << seed.path();
		++loaded;
	}
	EXPECT_EQ(6u, loaded);
}

// Every input the fuzzer found to fail the loader, once fixed: each loads or
// is named with what is wrong, and none crashes.
TEST_F(LoaderTest, FuzzRegressionsLoadOrAreNamed)
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	ASSERT_TRUE(source);
	for (const fs::directory_entry& input : fs::directory_iterator(fs::path(source) / "fuzz" / "regressions"))
	{
		if (input.path().filename() == "README")
			continue;
		std::string errors;
		const bool loads = load(input.path(), "", &errors);
		EXPECT_TRUE(loads || errors.find(input.path().string() + "\" cannot be loaded as glTF: ") != std::string::npos)
			<< input.path() << ": " << errors;
	}
}
