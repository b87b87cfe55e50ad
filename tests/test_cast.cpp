// A cast of models in one scene: each model keeps its own palette, chunks,
// blend and lighting; a model is prepared once however many nodes show it;
// nodes cloned before the attach are not left with the engine's materials;
// a program that refuses a constant hands its model to the engine; and a
// model's box holds every pose of its animation.

#include "Direct3D9Constants.h"
#include "support/Cases.h"
#include "support/SkinningFixture.h"

#include <gtest/gtest.h>

using namespace irr;
using namespace hwskin;

namespace
{
class Cast : public SkinningTest
{
protected:
	// Two joints, vertex v pulled by joint v % 2.
	scene::IAnimatedMeshSceneNode* twoJointNode()
	{
		return makeNode(2, { { 0, 0, 0, 1.f }, { 1, 0, 1, 1.f }, { 0, 0, 2, 1.f } });
	}

	// Five joints, vertex v pulled by joint v: with a palette of three, two
	// chunks (see the chunk tests).
	scene::IAnimatedMeshSceneNode* fiveJointNode()
	{
		std::vector<WeightRecord> weights;
		for (u32 v = 0; v < 5; ++v)
			weights.push_back({ v, 0, v, 1.f });
		return makeNode(5, weights, 5, 1, video::SColor(0xffffffff), { 0, 1, 2, 2, 3, 4 });
	}

	static void moveJoints(scene::IAnimatedMeshSceneNode* node, f32 shift)
	{
		const core::array<scene::ISkinnedMesh::SJoint*>& joints =
			static_cast<scene::ISkinnedMesh*>(node->getMesh())->getAllJoints();
		for (u32 j = 0; j < joints.size(); ++j)
			joints[j]->GlobalAnimatedMatrix.setTranslation(core::vector3df(shift + j, 0, 0));
	}

	// The x translation of every joint in an uploaded linear palette.
	static std::vector<f32> shifts(const RecordingServices& services)
	{
		std::vector<f32> result;
		const std::vector<f32>& floats = services.Constants.back().Floats;
		for (size_t row = 0; row < floats.size(); row += 12)
			result.push_back(floats[row + 3]);
		return result;
	}
};
} // namespace

// One model chunked and lit, the other in one piece, unlit, as dual
// quaternions: each program is built for its own model, and each draw hands
// the program its own model's palette.
TEST_F(Cast, EveryModelKeepsItsOwnPaletteChunksBlendAndLighting)
{
	Device->Driver.Type = video::EDT_OPENGL;
	scene::IAnimatedMeshSceneNode* chunked = fiveJointNode();
	chunked->setMaterialFlag(video::EMF_LIGHTING, true);
	Callback->limitPalette(3);
	attachQuietly(chunked);
	Callback->limitPalette(0);
	EXPECT_FALSE(Callback->blendsDualQuaternions());

	scene::IAnimatedMeshSceneNode* rigid = twoJointNode();
	rigid->setMaterialFlag(video::EMF_LIGHTING, false);
	Callback->blendDualQuaternions(true);
	attachQuietly(rigid);
	EXPECT_TRUE(Callback->blendsDualQuaternions());

	const std::vector<RecordingGpuServices::Registration>& registrations = Device->Driver.Gpu.Registrations;
	ASSERT_EQ(2u, registrations.size());
	EXPECT_EQ("HWSkinV_lights.glsl", registrations[0].File);
	EXPECT_EQ(0, registrations[0].UserData);
	EXPECT_NE(std::string::npos, registrations[0].Program.find("#define MaxJoints 3\n#define Lighting 1\n#line"));
	EXPECT_EQ("HWSkinV.glsl", registrations[1].File);
	EXPECT_EQ(1, registrations[1].UserData);
	EXPECT_NE(std::string::npos, registrations[1].Program.find("#define MaxJoints 2\n#define DualQuaternion 1\n#line"));
	EXPECT_EQ(2u, chunked->getMaterialCount()) << "the first model's chunks";
	EXPECT_EQ(1u, rigid->getMaterialCount());

	moveJoints(chunked, 10);
	moveJoints(rigid, 20);
	Device->Timer.Time = 100;
	// Drawn in turn, as the engine draws a scene: the first model's second
	// chunk, the second model, the first model's first chunk.
	Callback->OnSetMaterial(chunked->getMaterial(1));
	EXPECT_EQ((std::vector<f32>{ 12, 13, 14 }), shifts(draw(100, 0)));
	Callback->OnSetMaterial(rigid->getMaterial(0));
	const std::vector<f32> dualQuaternions = draw(101, 1).Constants.at(0).Floats;
	ASSERT_EQ(16u, dualQuaternions.size()) << "two joints of two rows";
	EXPECT_FLOAT_EQ(10.5f, dualQuaternions[12]) << "half the second joint's translation, 21, in its dual part";
	Callback->OnSetMaterial(chunked->getMaterial(0));
	EXPECT_EQ((std::vector<f32>{ 10, 11, 12 }), shifts(draw(102, 0)));

	// In step, each model's palette stays loaded until its interval is up.
	Callback->OnSetMaterial(rigid->getMaterial(0));
	EXPECT_FALSE(uploadsPalette(draw(110, 1)));
	EXPECT_TRUE(uploadsPalette(draw(118, 1)));
}

TEST_F(Cast, AModelShownByTwoNodesIsPreparedOnce)
{
	Device->Driver.Type = video::EDT_OPENGL;
	Callback->limitPalette(3);
	scene::IAnimatedMeshSceneNode* first = fiveJointNode();
	attachQuietly(first);
	scene::IAnimatedMeshSceneNode* second = Real->getSceneManager()->addAnimatedMeshSceneNode(first->getMesh());
	std::string errors;
	const std::string printed = printedBy([&] { errors = errorsOf([&] { Callback->attachToNode(Device, second, 17); }); });
	EXPECT_EQ("", printed) << "no second Joint Num line";
	EXPECT_EQ("", errors);
	EXPECT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	EXPECT_EQ(2u, skinnedMesh(first)->getMeshBufferCount()) << "packed once";
	ASSERT_EQ(2u, second->getMaterialCount());
	for (u32 m = 0; m < 2; ++m)
	{
		EXPECT_EQ(30, second->getMaterial(m).MaterialType) << "material " << m;
		EXPECT_EQ(f32(m), second->getMaterial(m).MaterialTypeParam2) << "material " << m;
	}
}

// A node cloned before the attach would draw the packed chunks with the
// engine's materials, one material short: it gets the model's materials,
// with its own frame, and a message.
TEST_F(Cast, ClonesMadeBeforeTheAttachAreGivenTheModelAndTold)
{
	Device->Driver.Type = video::EDT_OPENGL;
	Callback->limitPalette(3);
	scene::IAnimatedMeshSceneNode* node = fiveJointNode();
	node->setMaterialFlag(video::EMF_LIGHTING, true);
	scene::IAnimatedMeshSceneNode* clone = static_cast<scene::IAnimatedMeshSceneNode*>(node->clone());
	clone->setFrameLoop(0, 0);
	clone->setAnimationSpeed(7.f);

	const std::string errors = errorsOf([&] { attachQuietly(node); });
	EXPECT_EQ("1 other node showed the model \"(unnamed)\" before it was attached: it is drawn by its vertex "
		"program too. Attach a node before cloning it.\n", errors);
	ASSERT_EQ(2u, clone->getMaterialCount());
	for (u32 m = 0; m < 2; ++m)
	{
		EXPECT_EQ(30, clone->getMaterial(m).MaterialType) << "material " << m;
		EXPECT_EQ(f32(m), clone->getMaterial(m).MaterialTypeParam2) << "material " << m;
		EXPECT_TRUE(clone->getMaterial(m).Lighting) << "material " << m;
	}
	EXPECT_FLOAT_EQ(7.f, clone->getAnimationSpeed());
	EXPECT_EQ(1u, Device->Driver.Gpu.Registrations.size());
}

struct RefusalCase : NamedCase
{
	video::E_DRIVER_TYPE Driver;
	bool Lighting;
	std::vector<std::string> Refused;
	const char* Named; // in the message
};

class Refusal : public Cast, public ::testing::WithParamInterface<RefusalCase>
{
};

// A constant the program refuses would leave a stale palette: the model goes
// back to the engine's materials and skinning, with its colour, said once;
// the other model is not touched.
TEST_P(Refusal, HandsTheModelToTheEngineOnce)
{
	const RefusalCase& c = GetParam();
	Device->Driver.Type = c.Driver;
	scene::IAnimatedMeshSceneNode* refusing = makeNode(1, { { 0, 0, 0, 1.f } }, 4, 1, video::SColor(255, 204, 102, 51));
	refusing->setMaterialFlag(video::EMF_LIGHTING, c.Lighting);
	attachQuietly(refusing);
	scene::IAnimatedMeshSceneNode* other = twoJointNode();
	attachQuietly(other);

	RecordingServices services(&Device->Driver);
	for (const std::string& name : c.Refused)
		services.Refused.insert(name);
	Device->Timer.RealTime = 1000;
	const std::string errors = errorsOf([&] { Callback->OnSetConstants(&services, 0); });
	EXPECT_EQ(std::string("The vertex program of the model \"(unnamed)\" refused its constant \"") + c.Named
		+ "\": the engine skins the model instead.\n", errors);
	EXPECT_EQ(video::EMT_SOLID, refusing->getMaterial(0).MaterialType);
	EXPECT_EQ(video::SColor(255, 204, 102, 51).color, colour(refusing, 0)) << "the colour is back";

	RecordingServices later(&Device->Driver);
	Device->Timer.RealTime = 2000;
	EXPECT_EQ("", errorsOf([&] { Callback->OnSetConstants(&later, 0); })) << "said once";
	EXPECT_TRUE(later.Constants.empty()) << "nothing more is handed to the program";
	EXPECT_EQ(30, other->getMaterial(0).MaterialType);
	EXPECT_TRUE(uploadsPalette(draw(3000, 1))) << "the other model keeps its program";

}

INSTANTIATE_TEST_SUITE_P(Constants, Refusal, ::testing::Values(
	RefusalCase{ "OpenGLPaletteByNeitherName", video::EDT_OPENGL, false, { "JointTransform", "JointTransform[0]" },
		"JointTransform" },
	RefusalCase{ "HlslPalette", video::EDT_DIRECT3D9, false, { "JointTransform" }, "JointTransform" },
	RefusalCase{ "HlslTransform", video::EDT_DIRECT3D9, false, { "mWorldViewProj" }, "mWorldViewProj" },
	RefusalCase{ "HlslLight", video::EDT_DIRECT3D9, true, { "lightAmbientArray" }, "lightAmbientArray" }),
	caseName<RefusalCase>);

// Direct3D 9 has one set of constant registers for every program: a model
// drawn after another gets its palette again, though its pose is the same.
TEST_F(Cast, Direct3D9ReloadsAPaletteAnotherModelOverwrote)
{
	Device->Driver.Type = video::EDT_DIRECT3D9;
	scene::IAnimatedMeshSceneNode* first = twoJointNode();
	attachQuietly(first);
	scene::IAnimatedMeshSceneNode* second = fiveJointNode();
	attachQuietly(second);
	Device->Timer.Time = 100;
	EXPECT_TRUE(uploadsPalette(draw(100, 0)));
	EXPECT_FALSE(uploadsPalette(draw(101, 0))) << "still loaded";
	EXPECT_TRUE(uploadsPalette(draw(102, 1)));
	EXPECT_TRUE(uploadsPalette(draw(103, 0))) << "the second model's palette took the registers";

}

struct NewFrameCase : NamedCase
{
	video::E_DRIVER_TYPE Driver;
	bool Uploads; // the palette again in the next frame
};

class NewFrame : public Cast, public ::testing::WithParamInterface<NewFrameCase>
{
};

// A reset of the Direct3D 9 device (a resized window, a device lost) empties
// its registers between two frames: in every frame the palette is loaded
// again, though the pose is the same and still within the palette interval.
// OpenGL's programs keep theirs.
TEST_P(NewFrame, LoadsThePaletteAgainWhereRegistersDoNotOutliveAFrame)
{
	Device->Driver.Type = GetParam().Driver;
	scene::IAnimatedMeshSceneNode* node = twoJointNode();
	attachQuietly(node);
	EXPECT_TRUE(uploadsPalette(draw(100)));
	EXPECT_FALSE(uploadsPalette(draw(101))) << "loaded in this frame";
	node->OnAnimate(0);
	EXPECT_EQ(GetParam().Uploads, uploadsPalette(draw(102))) << "the next frame";
	EXPECT_FALSE(uploadsPalette(draw(103))) << "loaded in that frame";
}

INSTANTIATE_TEST_SUITE_P(Drivers, NewFrame, ::testing::Values(
	NewFrameCase{ { "Direct3D9" }, video::EDT_DIRECT3D9, true },
	NewFrameCase{ { "OpenGL" }, video::EDT_OPENGL, false }),
	caseName<NewFrameCase>);

// A joint lifting its vertices 30 units at frame 10: the mesh's box, and the
// box the node is culled by, reach up there though the vertex program moves
// the vertices and the engine does not.
TEST_F(Cast, TheBoxHoldsEveryPoseOfTheAnimation)
{
	Device->Driver.Type = video::EDT_OPENGL;
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0, 1.f }, { 0, 0, 1, 1.f } }, 4, 1,
		video::SColor(0xffffffff), { 0, 1, 2 }, [](scene::ISkinnedMesh* mesh) {
			scene::ISkinnedMesh::SJoint* joint = mesh->getAllJoints()[0];
			for (const std::pair<f32, f32>& key : { std::pair<f32, f32>(0, 0), { 10, 30 }, { 20, 0 } })
			{
				scene::ISkinnedMesh::SPositionKey* position = mesh->addPositionKey(joint);
				position->frame = key.first;
				position->position = core::vector3df(0, key.second, 0);
			}
		});
	const core::aabbox3df bindPose = node->getMesh()->getBoundingBox();
	EXPECT_FLOAT_EQ(0.f, bindPose.MaxEdge.Y);
	attachQuietly(node);

	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	for (const core::aabbox3df& box : { mesh->getBoundingBox(), mesh->getMeshBuffers()[0]->getBoundingBox() })
	{
		EXPECT_FLOAT_EQ(30.f, box.MaxEdge.Y);
		EXPECT_FLOAT_EQ(0.f, box.MinEdge.Y);
		EXPECT_FLOAT_EQ(0.f, box.MinEdge.X);
		EXPECT_FLOAT_EQ(3.f, box.MaxEdge.X) << "the unweighted vertex 3 stays in the box";
	}
	// Animated, as the scene animates it, the node keeps the whole box.
	node->setCurrentFrame(3);
	node->OnAnimate(1000);
	EXPECT_FLOAT_EQ(30.f, node->getBoundingBox().MaxEdge.Y);
	EXPECT_EQ(video::EVT_TANGENTS, mesh->getMeshBuffers()[0]->getVertexType());
	EXPECT_FLOAT_EQ(0.f, mesh->getMeshBuffers()[0]->getPosition(0).Y) << "the vertices stay in the bind pose";
}
