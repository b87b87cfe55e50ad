// The clip player: a clip it plays poses the character as glTF's formulas
// do, from the clip's frames on the mesh's timeline; a fade starts at the
// old clip's pose, ends at the new one's and halfway puts every joint at
// the halfway translation and rotation; a blend and a layer pose the joints
// as the same weights of glTF's poses do, and clips of different lengths
// blend in step; a clip played once ends and holds; a name the model lacks,
// or weights of nothing, say so. Hardware skinning draws a fading character
// as the engine's skinning does, and a layered one's shadow and picked
// triangles follow the layered pose.

#include "BackBuffer.h"
#include "support/DemoProcess.h"
#include "SkinningReference.h"
#include "support/HandPoses.h"
#include "support/Picking.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <hwskin/ClipPlayer.h>
#include <hwskin/GltfLoader.h>
#include <hwskin/Skinning.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
// A character model loaded on the device with its clips; null when it
// cannot be.
scene::IAnimatedMesh* loadCharacter(IrrlichtDevice* device, const std::string& file, hwskin::ClipList& clips)
{
	hwskin::registerGltfLoader(device->getSceneManager(), "", hwskin::GltfReport(),
		[&](const std::string&, const hwskin::ClipList& heard) { clips = heard; });
	return device->getSceneManager()->getMesh(file.c_str());
}

// The character Blender wrote with three clips (Idle, Walk, Wave).
std::string walkerFile()
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	return source ? (fs::path(source) / "tools" / "blender" / "walker.glb").string() : "";
}

// The dwarf with three clips (Walk, Run, Wave), whose skin bends between
// joints.
std::string actingDwarfFile()
{
	return buildDirectory() + "/dwarf-acting.glb";
}

// The hand-made model (two clips: Wave, then Jump) on a node with a player,
// on a device without a window.
class ClipPlayerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_NONE);
		hand::writeTwoJointModel(Directory.path(), "two");
		hwskin::registerGltfLoader(Device->getSceneManager(), "", hwskin::GltfReport(),
			[&](const std::string&, const hwskin::ClipList& clips) { Clips = clips; });
		scene::IAnimatedMesh* mesh = Device->getSceneManager()->getMesh(Directory.file("two.gltf").string().c_str());
		ASSERT_TRUE(mesh);
		ASSERT_EQ(2u, Clips.size());
		Node = Device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
		Player = hwskin::addClipPlayer(Node, Clips);
	}
	void TearDown() override { Device->drop(); }

	// Animates the node at `ms` (the player poses its joints) and then again
	// at the same time, when the node's mesh is posed and skinned from them.
	void animateAt(u32 ms)
	{
		Node->OnAnimate(ms);
		Node->OnAnimate(ms);
	}

	// Every vertex of the mesh is where `expected` puts it.
	void expectPose(const std::array<hand::Matrix, 2>& expected, f32 tolerance, const std::string& what)
	{
		scene::IMeshBuffer* buffer = Node->getMesh()->getMeshBuffer(0);
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		{
			const core::vector3df drawn = buffer->getPosition(v);
			EXPECT_TRUE(hand::inEngine(hand::skinnedPosition(int(v), expected)).equals(drawn, tolerance))
				<< what << ", vertex " << v << ": " << drawn.X << " " << drawn.Y << " " << drawn.Z;
		}
	}

	std::array<hand::Matrix, 2> specified(const std::string& clip, float seconds)
	{
		return hand::globalsOf(hand::specifiedLocals(clip, seconds));
	}

	IrrlichtDevice* Device = 0;
	TemporaryDirectory Directory;
	hwskin::ClipList Clips;
	scene::IAnimatedMeshSceneNode* Node = 0;
	hwskin::ClipPlayer* Player = 0;
};
} // namespace

// Jump, the second clip, from its own frames, looped: Wave's joints that Jump
// does not move stand at their own pose. (Jump's cubic spline is sampled:
// between samples it is followed within a few thousandths.)
TEST_F(ClipPlayerTest, PlaysAClipAsGltfsFormulasPoseIt)
{
	ASSERT_EQ(hwskin::PlayResult::Playing, Player->play("Jump"));
	for (const u32 ms : { 0u, 300u, 500u, 1300u, 2750u })
	{
		animateAt(ms);
		const float seconds = std::fmod(ms / 1000.f, 1.f);
		EXPECT_NEAR(seconds, Player->time(), 1e-4f) << ms << " ms";
		expectPose(specified("Jump", seconds), 5e-3f, std::to_string(ms) + " ms");
	}
	EXPECT_EQ("Jump", Player->clip()->Name);
	EXPECT_FALSE(Player->ended());
}

// Wave for 0.4 s, then a fade of 0.5 s into Jump, during which Wave plays on.
TEST_F(ClipPlayerTest, AFadeGoesFromTheOldClipsPoseToTheNewOnesAlongTheShortestRotation)
{
	Player->play("Wave");
	animateAt(0);
	animateAt(400);
	ASSERT_EQ(hwskin::PlayResult::Playing, Player->play("Jump", 0.5f));
	const struct
	{
		u32 Ms;
		float Weight; // Jump's share
	} steps[] = { { 400, 0.f }, { 525, 0.25f }, { 650, 0.5f }, { 900, 1.f }, { 1000, 1.f } };
	for (const auto& step : steps)
	{
		animateAt(step.Ms);
		const float since = (step.Ms - 400) / 1000.f;
		const hand::Locals wave = hand::specifiedLocals("Wave", 0.4f + since);
		const hand::Locals jump = hand::specifiedLocals("Jump", since);
		expectPose(hand::globalsOf(hand::blend(wave, jump, step.Weight)), 5e-3f,
			std::to_string(step.Ms) + " ms, Jump's share " + std::to_string(step.Weight));
	}
}

// A fade cut short by another goes on from the pose shown: the new fade
// starts from the first one's blend, which plays on as it fades out.
TEST_F(ClipPlayerTest, AFadeCutShortGoesOnFromThePoseShown)
{
	Player->play("Wave");
	animateAt(0);
	animateAt(400);
	ASSERT_EQ(hwskin::PlayResult::Playing, Player->play("Jump", 0.5f));
	animateAt(650);
	const auto first = [](float seconds) {
		// Jump's share of the first fade, begun at 0.4 s.
		const float share = std::min((seconds - 0.4f) / 0.5f, 1.f);
		return hand::blend(hand::specifiedLocals("Wave", seconds), hand::specifiedLocals("Jump", seconds - 0.4f), share);
	};
	expectPose(hand::globalsOf(first(0.65f)), 5e-3f, "halfway through the first fade");
	ASSERT_EQ(hwskin::PlayResult::Playing, Player->play("Wave", 0.5f));
	animateAt(650);
	expectPose(hand::globalsOf(first(0.65f)), 5e-3f, "the second fade begun");
	for (const u32 ms : { 775u, 900u })
	{
		const float since = (ms - 650) / 1000.f;
		animateAt(ms);
		expectPose(hand::globalsOf(hand::blend(first(ms / 1000.f), hand::specifiedLocals("Wave", since), since / 0.5f)),
			5e-3f, std::to_string(ms) + " ms");
	}
}

// A clip played once stops at its last frame and says so; played again, or
// another, it plays on.
TEST_F(ClipPlayerTest, AClipPlayedOnceEndsAndHoldsItsLastPose)
{
	Player->play("Wave", 0.f, false);
	animateAt(0);
	animateAt(600);
	EXPECT_FALSE(Player->ended());
	for (const u32 ms : { 1200u, 2500u })
	{
		animateAt(ms);
		EXPECT_TRUE(Player->ended()) << ms << " ms";
		EXPECT_FLOAT_EQ(1.f, Player->time()) << ms << " ms";
		expectPose(specified("Wave", 1.f), 1e-4f, std::to_string(ms) + " ms");
	}
	Player->play("Jump");
	animateAt(2800);
	EXPECT_FALSE(Player->ended());
	expectPose(specified("Jump", 0.3f), 5e-3f, "Jump after the end");
}

// A name the model does not have is refused, and the clip playing plays on;
// the speed scales the clip's time.
TEST_F(ClipPlayerTest, AnUnknownClipIsRefusedAndTheNodePlaysOn)
{
	Player->play("Wave");
	animateAt(0);
	animateAt(300);
	EXPECT_EQ(hwskin::PlayResult::UnknownClip, Player->play("Run", 0.2f));
	EXPECT_EQ("Wave", Player->clip()->Name);
	Player->setSpeed(0.5f);
	animateAt(700);
	EXPECT_NEAR(0.5f, Player->time(), 1e-4f);
	expectPose(specified("Wave", 0.5f), 1e-4f, "Wave at half speed");
}

// Two clips blended by weight, against the same weights of glTF's poses:
// translations linearly, rotations by slerp.
TEST_F(ClipPlayerTest, ABlendPosesEveryJointBetweenItsClipsByWeight)
{
	const struct
	{
		float Wave, Jump;
	} weights[] = { { 1, 1 }, { 1, 3 }, { 0.2f, 0 } };
	u32 ms = 0;
	for (const auto& w : weights)
	{
		// A blend of other clips than those playing starts at their start.
		Player->play("Wave");
		animateAt(ms);
		ASSERT_EQ(hwskin::PlayResult::Playing, Player->blend({ { "Wave", w.Wave }, { "Jump", w.Jump } }));
		const u32 start = ms;
		for (; ms < start + 700; ms += 350)
		{
			animateAt(ms);
			const float t = (ms - start) / 1000.f, share = w.Jump / (w.Wave + w.Jump);
			expectPose(hand::globalsOf(hand::blend(hand::specifiedLocals("Wave", t), hand::specifiedLocals("Jump", t),
				share)), 5e-3f, "Jump's share " + std::to_string(share) + " at " + std::to_string(t) + " s");
		}
	}
}

// Weights that add to nothing keep the bind pose, and say so.
TEST_F(ClipPlayerTest, ABlendOfNoWeightShowsTheBindPose)
{
	Player->play("Wave");
	animateAt(0);
	animateAt(500);
	EXPECT_EQ(hwskin::PlayResult::NoWeight, Player->blend({ { "Wave", 0 }, { "Jump", 0 } }));
	animateAt(700);
	expectPose(hand::globalsOf({ hand::HipsTranslation, hand::SpacerTranslation, { 0, 0, 0, 1 } }), 1e-4f,
		"the bind pose");
	EXPECT_EQ(hwskin::PlayResult::UnknownClip, Player->blend({ { "Wave", 1 }, { "Run", 1 } }));
}

// Wave on the arm over Jump: the arm's rotation Wave's (by the layer's
// weight), the rest Jump's; a joint the model lacks is refused.
TEST_F(ClipPlayerTest, ALayerPlaysItsClipOnTheJointsBelowItsJoint)
{
	EXPECT_EQ(hwskin::PlayResult::UnknownJoint, Player->layer("Wave", "Tail", 1));
	u32 start = 0;
	for (const float weight : { 1.f, 0.5f })
	{
		// Both clips from their start: a layer of weight 0 ends the one before.
		animateAt(start);
		Player->play("Jump");
		Player->layer("Wave", "Arm", 0);
		ASSERT_EQ(hwskin::PlayResult::Playing, Player->layer("Wave", "Arm", weight));
		for (const u32 ms : { 0u, 300u, 600u })
		{
			animateAt(start + ms);
			const float t = ms / 1000.f;
			hand::Locals expected = hand::specifiedLocals("Jump", t);
			expected.Arm = hand::slerp(expected.Arm, hand::specifiedLocals("Wave", t).Arm, weight);
			expectPose(hand::globalsOf(expected), 5e-3f, "weight " + std::to_string(weight) + " at " + std::to_string(t));
		}
		start += 1000;
	}
}

// The node's mesh set again while it plays (as an attach that splits the
// mesh does): the node's joints are made anew, and the player takes them.
TEST_F(ClipPlayerTest, KeepsPosingTheNodeWhenItsMeshIsSetAgain)
{
	Player->blend({ { "Wave", 1 }, { "Jump", 1 } });
	animateAt(0);
	animateAt(300);
	Node->setMesh(Node->getMesh());
	animateAt(600);
	expectPose(hand::globalsOf(hand::blend(hand::specifiedLocals("Wave", 0.6f), hand::specifiedLocals("Jump", 0.6f),
		0.5f)), 5e-3f, "the blend at 0.6 s");
}

namespace
{
// The walker as drawn, and its triangles as the scene's picking sees them.
struct DrawnWalker
{
	video::IImage* Frame = 0;
	std::vector<core::triangle3df> Triangles;
};

// The triangles of the node's mesh as the engine last skinned them.
std::vector<core::triangle3df> skinnedTriangles(scene::IAnimatedMeshSceneNode* node)
{
	std::vector<core::triangle3df> triangles;
	scene::IMesh* mesh = node->getMesh();
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		const u16* indices = buffer->getIndices();
		for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
			triangles.emplace_back(buffer->getPosition(indices[i]), buffer->getPosition(indices[i + 1]),
				buffer->getPosition(indices[i + 2]));
	}
	return triangles;
}

// Who skins the walker: the vertex program, blending the joints linearly or
// as dual quaternions, or the engine on the CPU, or the test, from the
// pose the engine was given, by the dual quaternions' formulas.
enum class Skin { Hardware, HardwareDualQuaternion, Engine, DualQuaternionReference };

// Where the character plays: a file of it, and whether it casts a stencil
// shadow on the ground, seen from above, or is seen from the side, from
// `Distance` times its height.
struct Stage
{
	std::string Model = walkerFile();
	bool Shadow = false;
	f32 Distance = 2.f;
};

// The character, playing Walk and then `act` from 301 ms, drawn at 501 ms
// by OpenGL as `skin` skins it (the vertex program attached once it plays).
// Its triangles are the hardware skinning's triangle selector's, or the
// engine's skinned mesh's. No frame without a display.
DrawnWalker drawWalker(Skin skin, const std::function<void(hwskin::ClipPlayer*)>& act, const Stage& stage = Stage())
{
	const bool shadow = stage.Shadow;
	const bool hardware = skin == Skin::Hardware || skin == Skin::HardwareDualQuaternion;
	DrawnWalker drawn;
	SIrrlichtCreationParameters parameters;
	parameters.DriverType = video::EDT_OPENGL;
	parameters.WindowSize = core::dimension2du(320, 240);
	parameters.Stencilbuffer = shadow;
	parameters.LoggingLevel = ELL_NONE;
	IrrlichtDevice* device = createDeviceEx(parameters);
	if (!device)
		return drawn;
	scene::ISceneManager* smgr = device->getSceneManager();
	hwskin::ClipList clips;
	scene::IAnimatedMesh* mesh = loadCharacter(device, stage.Model, clips);
	EXPECT_TRUE(mesh);
	if (mesh)
	{
		const core::aabbox3df box = mesh->getBoundingBox();
		scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
		node->setMaterialFlag(video::EMF_LIGHTING, false);
		// The frames follow each other within milliseconds: the pose is read
		// for each, not at most every 17 ms.
		hwskin::SkinningOptions options;
		options.UpdateInterval = 0;
		if (skin == Skin::HardwareDualQuaternion)
			options.Blending = hwskin::Blend::DualQuaternion;
		hwskin::Skinning* skinning = hwskin::createSkinning(device, options);
		hwskin::ClipPlayer* player = hwskin::addClipPlayer(node, clips);
		const f32 height = box.getExtent().Y;
		// Shadowed, seen from above, where the ground shows the arm's shadow.
		const core::vector3df eye = shadow ? core::vector3df(0.3f, 1.4f, -1.5f)
										   : core::vector3df(0.9f, 0.5f, -1.8f).normalize() * stage.Distance;
		smgr->addCameraSceneNode(0, box.getCenter() + eye * height, box.getCenter());
		if (shadow)
		{
			// The light high on the arm's side, so that the arm's shadow falls
			// on the ground apart from the body's.
			smgr->addLightSceneNode(0, box.getCenter() + core::vector3df(1.5f, 2.5f, -0.3f) * height);
			scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh(
				core::dimension2df(3 * height, 3 * height), core::dimension2du(4, 4), 0, core::dimension2df(1, 1));
			smgr->getMeshManipulator()->setVertexColors(plane, video::SColor(255, 120, 130, 110));
			scene::IMeshSceneNode* ground = smgr->addMeshSceneNode(plane, 0, -1, core::vector3df(0, box.MinEdge.Y, 0));
			plane->drop();
			ground->setMaterialFlag(video::EMF_LIGHTING, false);
			smgr->setShadowColor(video::SColor(200, 0, 0, 0));
			EXPECT_TRUE(node->addShadowVolumeSceneNode());
		}
		video::IVideoDriver* driver = device->getVideoDriver();
		device->getTimer()->stop();
		const auto drawAt = [&](u32 ms, bool keep) {
			device->getTimer()->setTime(ms);
			driver->beginScene(true, true, video::SColor(255, 20, 30, 60));
			smgr->drawAll();
			if (keep)
				drawn.Frame = readBackBuffer(driver);
			driver->endScene();
		};
		EXPECT_EQ(hwskin::PlayResult::Playing, player->play("Walk"));
		drawAt(1, false);
		// Attached while it plays: the attach sets the node's mesh again.
		if (hardware)
		{
			EXPECT_TRUE(skinning->attach(node).hardware());
		}
		drawAt(301, false);
		act(player);
		if (skin == Skin::DualQuaternionReference)
		{
			// The engine took the player's pose to the mesh's joints to draw it.
			drawAt(501, false);
			scene::ISkinnedMesh* model = static_cast<scene::ISkinnedMesh*>(mesh);
			JointMatrices joints;
			for (u32 j = 0; j < model->getAllJoints().size(); ++j)
				joints.push_back(model->getAllJoints()[j]->GlobalAnimatedMatrix * model->getAllJoints()[j]->GlobalInversedMatrix);
			scene::SMesh* skinned = meshWithVertices(model, skinDualQuaternion(bindPoseOf(model), joints));
			scene::SAnimatedMesh* still = new scene::SAnimatedMesh(skinned);
			skinned->drop();
			node->setMesh(still);
			node->setMaterialFlag(video::EMF_LIGHTING, false);
			still->drop();
		}
		drawAt(501, true);
		if (hardware)
		{
			scene::ITriangleSelector* selector = skinning->createTriangleSelector(node);
			drawn.Triangles = selectedTriangles(selector);
			selector->drop();
		}
		else
			drawn.Triangles = skinnedTriangles(node);
		skinning->drop();
	}
	device->closeDevice();
	device->run();
	device->drop();
	return drawn;
}
} // namespace

TEST(ClipPlayerPictures, HardwareSkinningDrawsAFadeAsTheEngineDoes)
{
	const auto fade = [](hwskin::ClipPlayer* player) {
		EXPECT_EQ(hwskin::PlayResult::Playing, player->play("Wave", 0.4f));
	};
	DrawnWalker engine = drawWalker(Skin::Engine, fade);
	DrawnWalker hardware = drawWalker(Skin::Hardware, fade);
	ASSERT_TRUE(engine.Frame && hardware.Frame) << "no OpenGL display";
	keepPicture(engine.Frame, "clip-fade-engine");
	keepPicture(hardware.Frame, "clip-fade-hardware");
	EXPECT_GT(fractionNotColour(engine.Frame, video::SColor(255, 20, 30, 60), 8), 0.02)
		<< "the character is in the picture";
	EXPECT_LT(differingFraction(engine.Frame, hardware.Frame, 24), 0.001);
	engine.Frame->drop();
	hardware.Frame->drop();
}

// Blending the joints as dual quaternions, the vertex program draws the
// acting dwarf's fade as the dual quaternions' formulas skin its pose.
TEST(ClipPlayerPictures, DualQuaternionSkinningDrawsAFadeAsItsFormulasDo)
{
	const auto fade = [](hwskin::ClipPlayer* player) {
		EXPECT_EQ(hwskin::PlayResult::Playing, player->play("Run", 0.4f));
	};
	Stage close;
	close.Model = actingDwarfFile();
	close.Distance = 0.9f;
	DrawnWalker reference = drawWalker(Skin::DualQuaternionReference, fade, close);
	DrawnWalker hardware = drawWalker(Skin::HardwareDualQuaternion, fade, close);
	DrawnWalker linear = drawWalker(Skin::Hardware, fade, close);
	ASSERT_TRUE(reference.Frame && hardware.Frame && linear.Frame) << "no OpenGL display";
	keepPicture(reference.Frame, "clip-fade-dual-quaternion-reference");
	keepPicture(hardware.Frame, "clip-fade-dual-quaternion-hardware");
	// The blends bend the dwarf's skin apart at a few hundred pixels: the
	// same picture is one within a few.
	EXPECT_LT(differingFraction(reference.Frame, hardware.Frame, 8), 0.0002);
	EXPECT_GT(differingFraction(reference.Frame, linear.Frame, 8), 0.0006) << "the blends bend the skin apart";
	for (DrawnWalker* drawn : { &reference, &hardware, &linear })
		drawn->Frame->drop();
}

// The wave on the arm over the walk is a pose of no frame of the timeline:
// the hardware-skinned walker's shadow and the triangles picking sees are
// those of the pose drawn, as under the engine's skinning.
TEST(ClipPlayerPictures, ShadowsAndPickingFollowALayerAsUnderTheEngine)
{
	const auto layer = [](hwskin::ClipPlayer* player) {
		EXPECT_EQ(hwskin::PlayResult::Playing, player->layer("Wave", "Arm", 1));
	};
	Stage shadowed;
	shadowed.Shadow = true;
	DrawnWalker engine = drawWalker(Skin::Engine, layer, shadowed);
	DrawnWalker hardware = drawWalker(Skin::Hardware, layer, shadowed);
	ASSERT_TRUE(engine.Frame && hardware.Frame) << "no OpenGL display";
	keepPicture(engine.Frame, "clip-layer-shadow-engine");
	keepPicture(hardware.Frame, "clip-layer-shadow-hardware");
	EXPECT_LT(differingFraction(engine.Frame, hardware.Frame, 24), 0.002);

	ASSERT_FALSE(engine.Triangles.empty());
	ASSERT_EQ(engine.Triangles.size(), hardware.Triangles.size());
	core::aabbox3df box(engine.Triangles[0].pointA);
	for (const core::triangle3df& t : engine.Triangles)
		box.addInternalPoint(t.pointA);
	EXPECT_LT(farthestApart(hardware.Triangles, engine.Triangles), 1e-3f * box.getExtent().Y);
	engine.Frame->drop();
	hardware.Frame->drop();
}

namespace
{
// The walker on a device without a window, for a crowd of it.
class WalkerCrowd : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_NONE);
		Smgr = Device->getSceneManager();
		Mesh = loadCharacter(Device, walkerFile(), Clips);
		ASSERT_TRUE(Mesh);
	}
	void TearDown() override { Device->drop(); }

	IrrlichtDevice* Device = 0;
	scene::ISceneManager* Smgr = 0;
	hwskin::ClipList Clips;
	scene::IAnimatedMesh* Mesh = 0;
};
} // namespace

// Walk and Wave, of different lengths, blended: each at the same share of
// its length, which moves by the seconds over the weighted mean length; new
// weights for the same Clips keep the phase.
TEST_F(WalkerCrowd, ClipsOfDifferentLengthsBlendedKeepInStep)
{
	const hwskin::Clip* walk = hwskin::findClip(Clips, "Walk");
	const hwskin::Clip* wave = hwskin::findClip(Clips, "Wave");
	ASSERT_TRUE(walk && wave);
	const float walkLength = (walk->Last - walk->First) / walk->FramesPerSecond;
	const float waveLength = (wave->Last - wave->First) / wave->FramesPerSecond;
	ASSERT_GT(std::fabs(walkLength - waveLength), 0.1f);

	scene::IAnimatedMeshSceneNode* node = Smgr->addAnimatedMeshSceneNode(Mesh);
	hwskin::ClipPlayer* player = hwskin::addClipPlayer(node, Clips);
	ASSERT_EQ(hwskin::PlayResult::Playing, player->blend({ { "Walk", 1 }, { "Wave", 1 } }));
	node->OnAnimate(1);
	node->OnAnimate(401);
	float phase = 0.4f / (0.5f * walkLength + 0.5f * waveLength);
	EXPECT_NEAR(phase, player->timeOf("Walk") / walkLength, 1e-4f);
	EXPECT_NEAR(phase, player->timeOf("Wave") / waveLength, 1e-4f);
	EXPECT_EQ(-1.f, player->timeOf("Idle"));

	ASSERT_EQ(hwskin::PlayResult::Playing, player->blend({ { "Walk", 1 }, { "Wave", 3 } }));
	EXPECT_NEAR(phase, player->timeOf("Walk") / walkLength, 1e-4f) << "the phase goes on";
	node->OnAnimate(601);
	phase = std::fmod(phase + 0.2f / (0.25f * walkLength + 0.75f * waveLength), 1.f);
	EXPECT_NEAR(phase, player->timeOf("Walk") / walkLength, 1e-4f);
	EXPECT_NEAR(phase, player->timeOf("Wave") / waveLength, 1e-4f);
}

// A crowd whose players share their poses: in step, one pose a frame for
// them all, drawn as a character alone draws it; out of step, or blending
// two Clips out of step, one each.
TEST_F(WalkerCrowd, SharingPosesInStepComputesOnePoseAFrame)
{
	const u32 crowd = 200;
	const struct
	{
		const char* Name;
		bool InStep, Blend;
		u32 PosesAFrame;
	} cases[] = { { "InStep", true, false, 1 }, { "OutOfStep", false, false, crowd },
		{ "OutOfStepBlending", false, true, crowd } };
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.Name);
		hwskin::SharedPoses* shared = hwskin::createSharedPoses();
		std::vector<scene::IAnimatedMeshSceneNode*> nodes;
		for (u32 n = 0; n < crowd; ++n)
		{
			nodes.push_back(Smgr->addAnimatedMeshSceneNode(Mesh));
			hwskin::ClipPlayer* player = hwskin::addClipPlayer(nodes.back(), Clips, shared);
			if (c.Blend)
				player->blend({ { "Walk", 1 }, { "Wave", 1 } });
			else
				player->play("Walk");
			if (!c.InStep)
				player->setSpeed(1 + 0.001f * f32(n));
		}
		for (const u32 ms : { 1u, 101u, 201u })
			for (scene::IAnimatedMeshSceneNode* node : nodes)
				node->OnAnimate(ms);
		// Two frames after the first, which moves nothing: the same pose.
		EXPECT_EQ(c.InStep ? 3u : 2 * crowd + 1, shared->computed());
		EXPECT_EQ(3 * crowd - shared->computed(), shared->reused());

		// The last character, posed from the shared pose, against one alone.
		scene::IAnimatedMeshSceneNode* alone = Smgr->addAnimatedMeshSceneNode(Mesh);
		hwskin::ClipPlayer* player = hwskin::addClipPlayer(alone, Clips);
		player->play("Walk");
		player->setSpeed(c.InStep ? 1 : 1 + 0.001f * f32(crowd - 1));
		if (c.Blend)
			player->blend({ { "Walk", 1 }, { "Wave", 1 } });
		for (const u32 ms : { 1u, 101u, 201u })
			alone->OnAnimate(ms);
		alone->OnAnimate(201);
		std::vector<core::vector3df> expected;
		for (u32 v = 0; v < Mesh->getMeshBuffer(0)->getVertexCount(); ++v)
			expected.push_back(Mesh->getMeshBuffer(0)->getPosition(v));
		nodes.back()->OnAnimate(201);
		for (u32 v = 0; v < expected.size(); ++v)
			ASSERT_TRUE(expected[v].equals(Mesh->getMeshBuffer(0)->getPosition(v), 1e-5f)) << "vertex " << v;
		for (scene::IAnimatedMeshSceneNode* node : nodes)
			node->remove();
		alone->remove();
		shared->drop();
	}
}
