// The library as a game uses it: what attach reports, read from its result
// (the library prints nothing), what a node's status says after a refusal
// while drawing, forgetting a model, and a Skinning object per device that
// lets its meshes go with the device.

#include "JointPalette.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/Fixtures.h"
#include "support/SkinningFixture.h"
#include "support/TemporaryDirectory.h"

#include <hwskin/Skinning.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace irr;
using namespace hwskin;

namespace
{
enum class Mesh { Cube, NoJoints, OneJoint, FiveJointTriangle, ScaledJoint };

struct AttachCase : NamedCase
{
	Mesh Model;
	hwskin::SkinningOptions Options;
	s32 MaterialType; // what the driver answers for both programs; -1: it refuses them
	hwskin::AttachStatus Status;
	hwskin::Blend Blending;
	u32 Joints;
	u32 Rows; // of a joint in the palette (0: no palette was chosen)
	std::vector<const char*> Notes; // a part of each note, in order
	video::E_MATERIAL_TYPE Before = video::EMT_SOLID; // the node's material type before the attach
};

hwskin::SkinningOptions blending(hwskin::Blend blend, u32 paletteLimit = 0)
{
	hwskin::SkinningOptions options;
	options.Blending = blend;
	options.PaletteLimit = paletteLimit;
	return options;
}

class Attach : public SkinningTest, public ::testing::WithParamInterface<AttachCase>
{
protected:
	scene::IAnimatedMeshSceneNode* make(Mesh model)
	{
		switch (model)
		{
		case Mesh::Cube:
		{
			scene::IMesh* cube = Real->getSceneManager()->getGeometryCreator()->createCubeMesh();
			scene::SAnimatedMesh* animated = new scene::SAnimatedMesh(cube);
			cube->drop();
			scene::IAnimatedMeshSceneNode* node = Real->getSceneManager()->addAnimatedMeshSceneNode(animated);
			animated->drop();
			return node;
		}
		case Mesh::NoJoints:
			return makeNode(0, {});
		case Mesh::OneJoint:
			return makeNode(1, { { 0, 0, 0 } });
		case Mesh::FiveJointTriangle:
			return makeNode(5, { { 0, 0, 0, 0.5f }, { 1, 0, 0, 0.5f }, { 2, 0, 1, 0.5f }, { 3, 0, 1, 0.5f }, { 4, 0, 2 } });
		case Mesh::ScaledJoint:
		{
			scene::IAnimatedMeshSceneNode* node = makeNode(2, { { 0, 0, 0 }, { 1, 0, 1 } });
			skinnedMesh(node)->getAllJoints()[1]->GlobalAnimatedMatrix.setScale(core::vector3df(1, 1.1f, 1));
			return node;
		}
		}
		return 0;
	}
};
} // namespace

TEST_P(Attach, ReportsWhoDrawsTheNodeAndWhyInItsResult)
{
	const AttachCase& c = GetParam();
	Device->Driver.Gpu.MaterialType = c.MaterialType;
	Device->Driver.Gpu.AssemblyMaterialType = c.MaterialType;
	scene::IAnimatedMeshSceneNode* node = make(c.Model);
	node->setMaterialType(c.Before);
	const video::E_MATERIAL_TYPE before = node->getMaterial(0).MaterialType;
	hwskin::Skinning* skinning = hwskin::createSkinning(Device, c.Options);
	hwskin::AttachResult result;
	const std::string printed = printedBy([&] {
		EXPECT_EQ("", errorsOf([&] { result = skinning->attach(node); })) << "the library prints nothing";
	});
	EXPECT_EQ("", printed) << "the library prints nothing";

	EXPECT_EQ(c.Status, result.Status);
	EXPECT_EQ(c.Status == hwskin::AttachStatus::Hardware, result.hardware());
	EXPECT_EQ(result.hardware(), result.Prepared);
	EXPECT_EQ(c.Joints, result.Joints);
	const u32 paletteSize = c.Rows == 0 ? 0 : c.Options.PaletteLimit ? c.Options.PaletteLimit : direct3D9PaletteSize(c.Rows);
	EXPECT_EQ(paletteSize, result.PaletteSize);
	if (result.hardware())
	{
		EXPECT_EQ(c.Blending, result.Blending);
	}
	ASSERT_EQ(c.Notes.size(), result.Notes.size());
	for (size_t n = 0; n < c.Notes.size(); ++n)
		EXPECT_NE(std::string::npos, result.Notes[n].find(c.Notes[n])) << result.Notes[n];

	// The node wears what the result says, and its status says the same.
	EXPECT_EQ(result.hardware() ? video::E_MATERIAL_TYPE(c.MaterialType) : before, node->getMaterial(0).MaterialType);
	const hwskin::AttachResult status = skinning->status(node);
	EXPECT_EQ(result.hardware() ? c.Status : hwskin::AttachStatus::NotAttached, status.Status);
	EXPECT_FALSE(status.Prepared) << "only the attach that prepares the model says so";
	skinning->drop();
}

INSTANTIATE_TEST_SUITE_P(Cases, Attach, ::testing::Values(
	AttachCase{ { "Linear" }, Mesh::OneJoint, blending(hwskin::Blend::Linear), 30, hwskin::AttachStatus::Hardware,
		hwskin::Blend::Linear, 1, AffineJointRows, {} },
	AttachCase{ { "DualQuaternion" }, Mesh::OneJoint, blending(hwskin::Blend::DualQuaternion), 30,
		hwskin::AttachStatus::Hardware, hwskin::Blend::DualQuaternion, 1, DualQuaternionJointRows, {} },
	AttachCase{ { "NotASkinnedMesh" }, Mesh::Cube, blending(hwskin::Blend::Linear), 30,
		hwskin::AttachStatus::NotSkinnedMesh, hwskin::Blend::Linear, 0, 0, { "is not a skinned mesh" } },
	AttachCase{ { "NoJoints" }, Mesh::NoJoints, blending(hwskin::Blend::Linear), 30, hwskin::AttachStatus::NoJoints,
		hwskin::Blend::Linear, 0, 0, { "has no joints" } },
	AttachCase{ { "TriangleNeedsMoreJointsThanAPalette" }, Mesh::FiveJointTriangle,
		blending(hwskin::Blend::Linear, 3), 30, hwskin::AttachStatus::TriangleNeedsMoreJoints, hwskin::Blend::Linear,
		5, AffineJointRows, { "needs 5 joints, more than the 3 one draw holds" } },
	AttachCase{ { "ProgramsRefusedByTheDriver" }, Mesh::OneJoint, blending(hwskin::Blend::Linear), -1,
		hwskin::AttachStatus::ProgramNotBuilt, hwskin::Blend::Linear, 1, AffineJointRows,
		{ "\"HWSkin.hlsl\" could not be built: its vs.2.0 assembly twin", "\"HWSkin.vsh\" could not be built" } },
	AttachCase{ { "DualQuaternionOnAJointThatScales" }, Mesh::ScaledJoint, blending(hwskin::Blend::DualQuaternion),
		30, hwskin::AttachStatus::Hardware, hwskin::Blend::Linear, 2, AffineJointRows, { "scale or shear" } },
	AttachCase{ { "VertexAlphaMaterial" }, Mesh::OneJoint, blending(hwskin::Blend::Linear), 30,
		hwskin::AttachStatus::Hardware, hwskin::Blend::Linear, 1, AffineJointRows, {},
		video::EMT_TRANSPARENT_VERTEX_ALPHA }),
	caseName<AttachCase>);

// A vertex program that refuses a constant while drawing hands its model
// back to the engine: the game hears it through its report, and the node's
// status says so.
TEST_F(SkinningTest, ARefusalWhileDrawingIsReportedAndShowsInTheStatus)
{
	std::vector<std::string> reported;
	hwskin::SkinningOptions options;
	options.Report = [&](const std::string& message) { reported.push_back(message); };
	hwskin::Skinning* skinning = hwskin::createSkinning(Device, options);
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } });
	ASSERT_TRUE(skinning->attach(node).hardware());

	RecordingServices services(&Device->Driver);
	services.Refused.insert("JointTransform");
	Device->Timer.RealTime = 1000;
	EXPECT_EQ("", errorsOf([&] { skinning->OnSetConstants(&services, 0); }));
	ASSERT_EQ(1u, reported.size());
	EXPECT_NE(std::string::npos, reported[0].find("refused its constant \"JointTransform\"")) << reported[0];
	EXPECT_EQ(hwskin::AttachStatus::ConstantRefused, skinning->status(node).Status);
	EXPECT_EQ(hwskin::AttachStatus::ConstantRefused, skinning->attach(node).Status) << "not prepared again";
	EXPECT_EQ(video::EMT_SOLID, node->getMaterial(0).MaterialType);
	skinning->drop();
}

// Forgetting a model gives its nodes back to the engine, as loaded, and lets
// the mesh go.
TEST_F(SkinningTest, AForgottenModelIsTheEnginesAgainAndItsMeshIsReleased)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } }, 4, 1, video::SColor(255, 204, 102, 51));
	scene::IAnimatedMeshSceneNode* clone = static_cast<scene::IAnimatedMeshSceneNode*>(node->clone());
	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	const s32 held = mesh->getReferenceCount();
	ASSERT_TRUE(skinning->attach(node).hardware());
	EXPECT_EQ(held + 1, mesh->getReferenceCount()) << "the library holds the mesh";

	EXPECT_TRUE(skinning->forget(mesh));
	EXPECT_EQ(held, mesh->getReferenceCount()) << "and lets it go";
	for (scene::IAnimatedMeshSceneNode* shown : { node, clone })
	{
		EXPECT_EQ(video::EMT_SOLID, shown->getMaterial(0).MaterialType);
		EXPECT_EQ(hwskin::AttachStatus::NotAttached, skinning->status(shown).Status);
	}
	EXPECT_EQ(video::SColor(255, 204, 102, 51).color, colour(node, 0)) << "the vertices' own colour is back";
	EXPECT_FALSE(uploadsPalette(draw(100))) << "its material draws nothing of the library's";
	EXPECT_FALSE(skinning->forget(mesh)) << "once";
	const std::vector<const scene::IMeshBuffer*>& letGo = Device->Driver.BuffersLetGo;
	EXPECT_NE(letGo.end(), std::find(letGo.begin(), letGo.end(), mesh->getMeshBuffer(0)))
		<< "the driver's copy of its buffers, which holds the mesh, goes too";
	skinning->drop();
}

// A game forgets models and loads them again as its levels change, and the
// engine keeps every program it is given until the device goes: a model
// draws with the programs of a forgotten one of the same palette and setup,
// never with those of a model still attached.
TEST_F(SkinningTest, AModelLoadedAgainDrawsWithTheProgramsOfTheOneForgotten)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	const std::vector<RecordingGpuServices::Registration>& built = Device->Driver.Gpu.Registrations;
	const auto attachNew = [&](u32 joints) {
		scene::IAnimatedMeshSceneNode* node = makeNode(joints, { { joints - 1, 0, 0 } });
		const hwskin::AttachResult result = skinning->attach(node);
		EXPECT_TRUE(result.hardware() && result.Prepared);
		return node;
	};
	scene::IAnimatedMeshSceneNode* first = attachNew(1);
	ASSERT_EQ(1u, built.size());
	ASSERT_TRUE(skinning->forget(first->getMesh()));
	first->remove();

	scene::IAnimatedMeshSceneNode* loadedAgain = attachNew(1);
	EXPECT_EQ(1u, built.size()) << "no program built again";
	EXPECT_TRUE(uploadsPalette(draw(100, built[0].UserData, skinning)))
		<< "the forgotten model's programs draw the new one";

	attachNew(1);
	ASSERT_EQ(2u, built.size()) << "a model attached beside it has programs of its own";
	EXPECT_NE(built[0].UserData, built[1].UserData);
	ASSERT_TRUE(skinning->forget(loadedAgain->getMesh()));
	attachNew(2);
	EXPECT_EQ(3u, built.size()) << "nor does a palette of another size take a forgotten model's";
	skinning->drop();
}

// What a game may get wrong: each gets a clear result, and what was drawn
// is drawn on.
TEST_F(SkinningTest, AttachedTwiceANodeIsPreparedOnce)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } });
	ASSERT_TRUE(skinning->attach(node).hardware());
	const s32 type = node->getMaterial(0).MaterialType;
	const hwskin::AttachResult again = skinning->attach(node);
	EXPECT_TRUE(again.hardware());
	EXPECT_FALSE(again.Prepared);
	EXPECT_TRUE(again.Notes.empty());
	EXPECT_EQ(type, s32(node->getMaterial(0).MaterialType));
	EXPECT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	EXPECT_EQ(1u, node->getAnimators().size()) << "one animator keeps its materials";
	skinning->drop();
}

TEST_F(SkinningTest, ANodeOfAnotherDeviceIsLeftToItsEngine)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	IrrlichtDevice* other = createDevice(video::EDT_NULL);
	scene::IAnimatedMeshSceneNode* ours = makeNode(1, { { 0, 0, 0 } });
	scene::IAnimatedMeshSceneNode* theirs = other->getSceneManager()->addAnimatedMeshSceneNode(ours->getMesh());
	const hwskin::AttachResult result = skinning->attach(theirs);
	EXPECT_EQ(hwskin::AttachStatus::NotAttached, result.Status);
	ASSERT_EQ(1u, result.Notes.size());
	EXPECT_NE(std::string::npos, result.Notes[0].find("another device")) << result.Notes[0];
	EXPECT_EQ(video::EMT_SOLID, theirs->getMaterial(0).MaterialType);
	EXPECT_EQ(video::EVT_STANDARD, skinnedMesh(ours)->getMeshBuffers()[0]->getVertexType()) << "the mesh untouched";
	EXPECT_TRUE(Device->Driver.Gpu.Registrations.empty());
	other->drop();
	skinning->drop();
}

// The library holds the mesh: a game that lets go of it (the mesh cache
// too) while its nodes show it finds them drawn on, and forget releases it.
TEST_F(SkinningTest, AMeshLetGoWhileAttachedIsDrawnOnUntilForgotten)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } });
	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	scene::IMeshCache* cache = Real->getSceneManager()->getMeshCache();
	cache->addMesh("level.x", mesh);
	ASSERT_TRUE(skinning->attach(node).hardware());
	cache->removeMesh(mesh);
	mesh->grab(); // to see it released
	EXPECT_EQ(hwskin::AttachStatus::Hardware, skinning->status(node).Status);
	EXPECT_TRUE(uploadsPalette(draw(100, 0, skinning)));
	node->remove();
	EXPECT_EQ(2, mesh->getReferenceCount()) << "the library and this test hold it";
	EXPECT_TRUE(skinning->forget(mesh));
	EXPECT_EQ(1, mesh->getReferenceCount());
	mesh->drop();
	skinning->drop();
}

// A model forgotten and attached again is packed once: its buffers are
// those of the first attach, drawn by the programs built then.
TEST_F(SkinningTest, AModelAttachedAgainAfterForgetIsPackedOnce)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* node =
		makeNode(3, { { 0, 0, 0, 0.5f }, { 1, 0, 0, 0.5f }, { 1, 0, 1 }, { 2, 0, 2 }, { 2, 0, 3 } });
	const auto vertices = [&] {
		const core::array<video::S3DVertexTangents>& packed = skinnedMesh(node)->getMeshBuffers()[0]->Vertices_Tangents;
		return std::vector<video::S3DVertexTangents>(packed.const_pointer(), packed.const_pointer() + packed.size());
	};
	ASSERT_TRUE(skinning->attach(node).hardware());
	const std::vector<video::S3DVertexTangents> first = vertices();
	ASSERT_TRUE(skinning->forget(node->getMesh()));

	const hwskin::AttachResult again = skinning->attach(node);
	EXPECT_TRUE(again.hardware() && again.Prepared);
	EXPECT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	const std::vector<video::S3DVertexTangents> second = vertices();
	ASSERT_EQ(first.size(), second.size()) << "packed once";
	for (size_t v = 0; v < first.size(); ++v)
	{
		SCOPED_TRACE(v);
		EXPECT_EQ(first[v].Pos, second[v].Pos);
		EXPECT_EQ(first[v].Tangent, second[v].Tangent) << "its joints' slots";
		EXPECT_EQ(first[v].Binormal, second[v].Binormal) << "its weights and colour";
	}
	EXPECT_TRUE(uploadsPalette(draw(200, 0, skinning)));
	skinning->drop();
}

// A node away from the scene when its model was forgotten kept the model's
// programs; back in the scene, it gets the engine's materials before it is
// drawn, not the palette of the model that took the programs meanwhile.
TEST_F(SkinningTest, ANodeAwayWhenItsModelWasForgottenGetsTheEnginesMaterialsBack)
{
	hwskin::Skinning* skinning = hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* away = makeNode(1, { { 0, 0, 0 } });
	ASSERT_TRUE(skinning->attach(away).hardware());
	away->grab();
	away->remove();
	ASSERT_TRUE(skinning->forget(away->getMesh()));
	ASSERT_TRUE(skinning->attach(makeNode(1, { { 0, 0, 0 } })).hardware());
	ASSERT_EQ(1u, Device->Driver.Gpu.Registrations.size()) << "the other model took the programs";

	Real->getSceneManager()->getRootSceneNode()->addChild(away);
	away->OnAnimate(300);
	EXPECT_EQ(video::EMT_SOLID, away->getMaterial(0).MaterialType);
	away->drop();
	skinning->drop();
}

// A game that makes and drops its device, as games do to change renderer or
// window, keeps nothing of the last device's: the Skinning object goes with
// the device, and the meshes it held with it.
TEST(SkinningPerDevice, LetsItsMeshesGoWithTheDevice)
{
	TemporaryDirectory directory;
	const std::string file = directory.file("tube.x").string();
	writeFile(file, xfile::toText(bendingTube()));
	for (int cycle = 0; cycle < 3; ++cycle)
	{
		IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(64, 64));
		ASSERT_TRUE(device) << "no OpenGL display";
		device->getLogger()->setLogLevel(ELL_NONE);
		scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(file.c_str());
		ASSERT_TRUE(mesh);
		mesh->grab();
		scene::IAnimatedMeshSceneNode* node = device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
		hwskin::Skinning* skinning = hwskin::createSkinning(device);
		ASSERT_TRUE(skinning->attach(node).hardware());
		skinning->drop();
		device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
		device->getSceneManager()->drawAll();
		device->getVideoDriver()->endScene();
		device->closeDevice();
		device->run();
		device->drop();
		EXPECT_EQ(1, mesh->getReferenceCount()) << "cycle " << cycle << ": only the test holds the mesh";
		mesh->drop();
	}
}

// A device the demo makes after dropping the last may come at the same
// address: the demo's callback object lets the gone device's models go, and
// numbers the new device's programs from the first, as for any new device.
TEST_F(SkinningTest, TheDemosCallbackStartsAnewOnADeviceAtTheAddressOfTheLast)
{
	scene::IAnimatedMeshSceneNode* gone = makeNode(1, { { 0, 0, 0 } });
	scene::ISkinnedMesh* goneMesh = skinnedMesh(gone);
	goneMesh->grab();
	attachQuietly(gone);
	ASSERT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	EXPECT_EQ(3, goneMesh->getReferenceCount()) << "held by its node, the library and the test";

	// The next device, at the same address, with a scene of its own.
	IrrlichtDevice* next = createDevice(video::EDT_NULL);
	ASSERT_TRUE(next);
	Device->~StandInDevice();
	new (Device) StandInDevice(next);
	std::swap(Real, next);
	next->drop();
	EXPECT_EQ(2, goneMesh->getReferenceCount()) << "the gone scene let its node go, the library has not yet";
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } });
	attachQuietly(node);

	const std::vector<RecordingGpuServices::Registration>& registrations = Device->Driver.Gpu.Registrations;
	ASSERT_EQ(1u, registrations.size()) << "the new driver builds the program";
	EXPECT_EQ(0, registrations[0].UserData) << "the first model of the new device";
	EXPECT_EQ(1, goneMesh->getReferenceCount()) << "the gone device's model is let go";
	EXPECT_EQ(hwskin::AttachStatus::Hardware, Callback->status(node).Status);
	goneMesh->drop();
}

// Every public call of the demo's callback object, which serves no device
// until its first attachToNode, and of a game's Skinning object gives a
// clear answer before any attach and after the model is forgotten.
namespace
{
struct LifetimeCase : NamedCase
{
	bool Demo;   // HWSkinCB made without a device; otherwise createSkinning(device)
	bool Forgot; // a node attached and its model forgotten first
};

class EveryCall : public SkinningTest, public ::testing::WithParamInterface<LifetimeCase>
{
};
} // namespace

TEST_P(EveryCall, AnswersBeforeAnyAttachAndAfterForget)
{
	const LifetimeCase& c = GetParam();
	hwskin::Skinning* skinning = c.Demo ? Callback : hwskin::createSkinning(Device);
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } }, 4, 1, video::SColor(0xffffffff), { 0, 1, 2, 1, 2, 3 });
	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	if (c.Forgot)
	{
		if (c.Demo)
			attachQuietly(node);
		else
			ASSERT_TRUE(skinning->attach(node).hardware());
		ASSERT_TRUE(skinning->forget(mesh));
	}
	const bool hasDevice = !c.Demo || c.Forgot;
	scene::ITriangleSelector* engines = Real->getSceneManager()->createTriangleSelector(node);
	const s32 engineTriangles = engines->getTriangleCount();
	engines->drop();

	const struct
	{
		const char* Call;
		std::function<void()> Check;
	} calls[] = {
		{ "status", [&] { EXPECT_EQ(hwskin::AttachStatus::NotAttached, skinning->status(node).Status); } },
		{ "status of no node", [&] { EXPECT_EQ(hwskin::AttachStatus::NotAttached, skinning->status(0).Status); } },
		{ "createTriangleSelector",
			[&] {
				scene::ITriangleSelector* selector = skinning->createTriangleSelector(node);
				ASSERT_TRUE(selector) << "the engine's own";
				EXPECT_EQ(engineTriangles, selector->getTriangleCount());
				selector->drop();
			} },
		{ "createTriangleSelector of no node", [&] { EXPECT_EQ(nullptr, skinning->createTriangleSelector(0)); } },
		{ "forget", [&] { EXPECT_FALSE(skinning->forget(mesh)); } },
		{ "forget no mesh", [&] { EXPECT_FALSE(skinning->forget(0)); } },
		{ "OnSetConstants",
			[&] {
				skinning->OnSetMaterial(node->getMaterial(0));
				for (s32 model : { -1, 0, 1 })
				{
					RecordingServices services(&Device->Driver);
					skinning->OnSetConstants(&services, model);
					EXPECT_TRUE(services.Constants.empty()) << "model " << model;
				}
			} },
		{ "attach no node",
			[&] {
				const hwskin::AttachResult result = skinning->attach(0);
				EXPECT_EQ(hwskin::AttachStatus::NotAttached, result.Status);
				EXPECT_EQ(1u, result.Notes.size());
			} },
		// Last: it attaches where there is a device.
		{ "attach",
			[&] {
				const hwskin::AttachResult result = skinning->attach(node);
				EXPECT_EQ(hasDevice ? hwskin::AttachStatus::Hardware : hwskin::AttachStatus::NotAttached, result.Status);
				if (!hasDevice)
				{
					ASSERT_EQ(1u, result.Notes.size());
					EXPECT_NE(std::string::npos, result.Notes[0].find("serves no device")) << result.Notes[0];
					EXPECT_EQ(video::EMT_SOLID, node->getMaterial(0).MaterialType) << "the engine's material";
				}
				EXPECT_EQ(result.Status, skinning->status(node).Status);
			} },
	};
	for (const auto& call : calls)
	{
		SCOPED_TRACE(call.Call);
		EXPECT_EQ("", printedBy([&] { EXPECT_EQ("", errorsOf(call.Check)); })) << "the library prints nothing";
	}
	if (c.Demo)
	{
		// The demo's own call with no device says why on the console.
		const std::string said = errorsOf([&] { printedBy([&] { Callback->attachToNode(0, node, 17); }); });
		EXPECT_NE(std::string::npos, said.find("serves no device")) << said;
		EXPECT_FALSE(Callback->blendsDualQuaternions());
	}
	if (!c.Demo)
		skinning->drop();
}

INSTANTIATE_TEST_SUITE_P(Objects, EveryCall, ::testing::Values(
	LifetimeCase{ { "DemoBeforeAnyAttach" }, true, false }, LifetimeCase{ { "DemoAfterForget" }, true, true },
	LifetimeCase{ { "GameBeforeAnyAttach" }, false, false }, LifetimeCase{ { "GameAfterForget" }, false, true }),
	caseName<LifetimeCase>);
// The engine writes no depth for its own blending materials, whatever their
// flag: a node whose material blends is drawn so under the vertex program
// too, gets its depth writes back when it is made opaque again, and hands
// its flag back as it found it when the model goes back to the engine.
TEST(DepthWrites, FollowTheMaterialAsTheEnginesBlendingDoes)
{
	TemporaryDirectory directory;
	const std::string file = directory.file("tube.x").string();
	writeFile(file, xfile::toText(bendingTube()));
	IrrlichtDevice* device = createDevice(video::EDT_OPENGL, core::dimension2du(64, 64));
	ASSERT_TRUE(device) << "no OpenGL display";
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::ISceneManager* smgr = device->getSceneManager();
	scene::IAnimatedMesh* mesh = smgr->getMesh(file.c_str());
	ASSERT_TRUE(mesh);
	scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
	node->setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
	hwskin::Skinning* skinning = hwskin::createSkinning(device);
	ASSERT_TRUE(skinning->attach(node).hardware());
	scene::IAnimatedMeshSceneNode* clone = static_cast<scene::IAnimatedMeshSceneNode*>(node->clone());
	const auto depthWrites = [&](const char* when, bool expected) {
		smgr->drawAll(); // the nodes' animators follow their materials
		for (scene::IAnimatedMeshSceneNode* shown : { node, clone })
			for (u32 i = 0; i < shown->getMaterialCount(); ++i)
				EXPECT_EQ(expected, shown->getMaterial(i).ZWriteEnable) << when << ", material " << i;
	};
	depthWrites("blending from the attach", false);
	smgr->getParameters()->setAttribute(scene::ALLOW_ZWRITE_ON_TRANSPARENT, true);
	depthWrites("blending where the scene lets blending write depth", true);
	smgr->getParameters()->setAttribute(scene::ALLOW_ZWRITE_ON_TRANSPARENT, false);
	depthWrites("blending again", false);
	node->setMaterialType(video::EMT_SOLID);
	clone->setMaterialType(video::EMT_SOLID);
	depthWrites("made opaque", true);
	node->setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
	clone->setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
	depthWrites("blending once more", false);
	ASSERT_TRUE(skinning->forget(mesh));
	depthWrites("the engine's again", true);
	skinning->drop();
	device->closeDevice();
	device->run();
	device->drop();
}
