// A cast of different models in one scene, drawn by OpenGL at a fixed frame:
// hardware skinning must draw every model as the engine's skinning does,
// however they differ in joints, chunks, lighting and blend, in step and out
// of step; and a model that jumps out of its bind pose's box must not be
// culled while the engine shows it.

#include "Demo.h"
#include <hwskin/HWSkinCB.h>
#include "StillFrame.h"
#include "XFile.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/FixtureModels.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace irr;
using namespace hwskin;

namespace
{
// Twisted a little, where the two blends draw nearly alike; and with a middle joint
// that scales, which a dual quaternion cannot hold: blended linearly though
// the cast is asked for dual quaternions.
xfile::Model twistedTube() { return figure::twistedTube(45); }
xfile::Model scalingTube() { return figure::twistedTube(45, 1.4f); }

struct Member
{
	xfile::Model (*Model)(); // null: our dwarf
	bool Lighting;
	u32 PaletteLimit; // 0: as many joints as OpenGL holds
};

struct CastCase : NamedCase
{
	std::vector<Member> Members;
	bool DualQuaternion;
	bool OutOfStep;
	const char* Blends; // each member's, as hardware skinning reports it
};

// Each member stands in a column of three, scaled to the dwarf's height, the
// columns side by side; one white light above. Clones come after the
// attach, as they should.
// `blends` receives each member's blend under hardware skinning.
video::IImage* renderCast(const WorkingCopy& copy, const CastCase& cast, char skinning, std::string* errors,
	std::string* blends)
{
	DemoDevice demo(RunOptions{ '2', skinning, '2' });
	IrrlichtDevice* device = demo.device();
	if (!device)
		return 0;
	io::IFileSystem* files = device->getFileSystem();
	const io::path start = files->getWorkingDirectory();
	files->changeWorkingDirectoryTo(copy.path().c_str());
	device->getTimer()->setTime(0);
	device->getTimer()->stop();
	scene::ISceneManager* smgr = device->getSceneManager();
	HWSkinCB* callback = HWSkinCB::instance();
	const f32 Spacing = 70.f;
	*errors += errorsOf([&] {
		printedBy([&] {
			for (u32 m = 0; m < cast.Members.size(); ++m)
			{
				const Member& member = cast.Members[m];
				const std::string file = member.Model ? "member" + std::to_string(m) + ".x" : "dwarf.x";
				scene::IAnimatedMesh* mesh = smgr->getMesh(file.c_str());
				ASSERT_TRUE(mesh) << file;
				scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
				const f32 scale = 60.f / mesh->getBoundingBox().getExtent().Y;
				node->setScale(core::vector3df(scale, scale, scale));
				node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, true);
				node->setMaterialFlag(video::EMF_LIGHTING, member.Lighting);
				node->setPosition(core::vector3df(Spacing * m, 0, 0));
				if (skinning == '1')
				{
					callback->limitPalette(member.PaletteLimit);
					callback->blendDualQuaternions(cast.DualQuaternion);
					callback->attachToNode(device, node, PaletteInterval);
					*blends += callback->blendsDualQuaternions() ? "dq " : "linear ";
				}
				else if (skinning == '3')
					static_cast<scene::ISkinnedMesh*>(mesh)->setHardwareSkinning(true);
				for (int row = 1; row < 3; ++row)
					node->clone()->setPosition(core::vector3df(Spacing * m, 0, Spacing * row));
			}
		});
	});
	callback->limitPalette(0);
	callback->blendDualQuaternions(false);
	scene::ILightSceneNode* light = smgr->addLightSceneNode(0, core::vector3df(0, 300, -100),
		video::SColorf(1, 1, 1), 1000.f);
	light->getLightData().Attenuation = core::vector3df(1, 0, 0);
	const f32 middle = 0.5f * Spacing * (cast.Members.size() - 1);
	smgr->addCameraSceneNode(0, core::vector3df(middle, 90, -100), core::vector3df(middle, 25, Spacing));
	video::IImage* frame = drawStill(device, 0, cast.OutOfStep);
	files->changeWorkingDirectoryTo(start);
	return frame;
}

class CastPictures : public ::testing::TestWithParam<CastCase>
{
};
} // namespace

TEST_P(CastPictures, HardwareSkinningDrawsEveryModelAsTheEngineDoes)
{
	const CastCase& cast = GetParam();
	WorkingCopy copy;
	for (u32 m = 0; m < cast.Members.size(); ++m)
		if (cast.Members[m].Model)
			writeFile(copy.file(("member" + std::to_string(m) + ".x").c_str()),
				xfile::toText(cast.Members[m].Model()));
	std::string errors, blends, ignored;
	video::IImage* hardware = renderCast(copy, cast, '1', &errors, &blends);
	video::IImage* engine = renderCast(copy, cast, '2', &ignored, &ignored);
	video::IImage* bindPose = renderCast(copy, cast, '3', &ignored, &ignored);
	ASSERT_TRUE(hardware && engine && bindPose) << "no OpenGL display";
	const std::string prefix = copy.path() + "/" + cast.Name;
	saveImage(hardware, prefix + "-hardware.png");
	saveImage(engine, prefix + "-engine.png");
	saveImage(bindPose, prefix + "-bindpose.png");
	if (getenv("CAST_PICTURES"))
		for (const char* mode : { "hardware", "engine", "bindpose" })
			saveImage(mode[0] == 'h' ? hardware : mode[0] == 'e' ? engine : bindPose,
				std::string(getenv("CAST_PICTURES")) + "/" + cast.Name + "-" + mode + ".png");

	EXPECT_EQ(cast.Blends, blends) << errors;
	EXPECT_EQ(std::string::npos, errors.find("engine")) << "every model hardware-skinned: " << errors;
	EXPECT_EQ(std::string::npos, errors.find("pull nothing")) << errors;
	EXPECT_GT(fractionNotColour(hardware, ClearColour, 8), 0.05) << "the cast is drawn";
	const double hardwareVsEngine = differingFraction(hardware, engine, 8);
	const double bindVsEngine = differingFraction(bindPose, engine, 8);
	printf("%s: hardware vs engine %.4f, bind pose vs engine %.4f\n", cast.Name, hardwareVsEngine, bindVsEngine);
	EXPECT_LT(hardwareVsEngine, 0.01);
	EXPECT_GT(bindVsEngine, 0.03);
	for (video::IImage* image : { hardware, engine, bindPose })
		image->drop();
}

// Different joint counts (24, 5, 156); the tentacles in chunks of 20 joints;
// lit and unlit side by side; dual quaternions (the twisted tube, the dwarf)
// beside a model blended linearly because its joints scale.
const std::vector<Member> TwoModels = { { 0, false, 0 }, { bendingTube, false, 0 } };
const std::vector<Member> ThreeWithChunks = { { 0, false, 0 }, { tentacles, false, 20 }, { bendingTube, false, 0 } };
const std::vector<Member> LitAndUnlit = { { bendingTube, true, 0 }, { 0, false, 0 }, { tentacles, true, 20 } };
const std::vector<Member> Blends = { { twistedTube, false, 0 }, { scalingTube, true, 0 }, { 0, false, 0 } };
const CastCase Casts[] = {
	{ "TwoModels", TwoModels, false, false, "linear linear " },
	{ "TwoModelsOutOfStep", TwoModels, false, true, "linear linear " },
	{ "ThreeWithChunks", ThreeWithChunks, false, false, "linear linear linear " },
	{ "ThreeWithChunksOutOfStep", ThreeWithChunks, false, true, "linear linear linear " },
	{ "LitAndUnlit", LitAndUnlit, false, false, "linear linear linear " },
	{ "LitAndUnlitOutOfStep", LitAndUnlit, false, true, "linear linear linear " },
	{ "DualQuaternionAndLinear", Blends, true, false, "dq linear dq " },
	{ "DualQuaternionAndLinearOutOfStep", Blends, true, true, "dq linear dq " },
};

INSTANTIATE_TEST_SUITE_P(Scenes, CastPictures, ::testing::ValuesIn(Casts), caseName<CastCase>);

namespace
{
struct CullingCase : NamedCase
{
	scene::E_CULLING_TYPE Culling;
};

class JumpCulling : public ::testing::TestWithParam<CullingCase>
{
protected:
	// The jumping tube near the top of its jump, seen by a narrow camera
	// aimed well above the box of its bind pose. Its far plane is near, so
	// that the box around its view (EAC_BOX) leaves that box out too.
	video::IImage* render(char skinning)
	{
		DemoDevice demo(RunOptions{ '2', skinning, '2' });
		IrrlichtDevice* device = demo.device();
		if (!device)
			return 0;
		device->getTimer()->setTime(0);
		device->getTimer()->stop();
		scene::ISceneManager* smgr = device->getSceneManager();
		scene::IAnimatedMesh* mesh = smgr->getMesh((Copy.path() + "/jumper.x").c_str());
		if (!mesh)
			return 0;
		scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
		node->setMaterialFlag(video::EMF_LIGHTING, false);
		node->setAutomaticCulling(GetParam().Culling);
		if (skinning == '1')
			errorsOf([&] { printedBy([&] { HWSkinCB::instance()->attachToNode(device, node, PaletteInterval); }); });
		scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(0, core::vector3df(0, JumpHeight + 6, -30),
			core::vector3df(0, JumpHeight + 6, 0));
		camera->setFOV(0.3f);
		camera->setFarValue(60.f);
		video::IImage* frame = drawStill(device, 0, false);
		return frame;
	}

	WorkingCopy Copy;
};
} // namespace

TEST_P(JumpCulling, AJumpOutOfTheBindPosesBoxIsNotCulled)
{
	writeFile(Copy.file("jumper.x"), xfile::toText(jumpingTube()));
	video::IImage* engine = render('2');
	video::IImage* hardware = render('1');
	ASSERT_TRUE(hardware && engine) << "no OpenGL display";
	if (getenv("CAST_PICTURES"))
	{
		saveImage(hardware, std::string(getenv("CAST_PICTURES")) + "/" + GetParam().Name + "-hardware.png");
		saveImage(engine, std::string(getenv("CAST_PICTURES")) + "/" + GetParam().Name + "-engine.png");
	}
	const double drawn = fractionNotColour(engine, ClearColour, 8);
	const double hardwareVsEngine = differingFraction(hardware, engine, 8);
	printf("%s: engine draws %.4f of the picture, hardware vs engine %.4f\n", GetParam().Name, drawn,
		hardwareVsEngine);
	EXPECT_GT(drawn, 0.1) << "the engine shows the tube in mid-air";
	EXPECT_LT(hardwareVsEngine, 0.01);
	for (video::IImage* image : { hardware, engine })
		image->drop();
}

INSTANTIATE_TEST_SUITE_P(Culling, JumpCulling, ::testing::Values(CullingCase{ "Box", scene::EAC_BOX },
	CullingCase{ "FrustumBox", scene::EAC_FRUSTUM_BOX }), caseName<CullingCase>);

namespace
{
struct DemoCastCase : NamedCase
{
	char LightingKey;
	bool OutOfStep;
};

class DemoCast : public ::testing::TestWithParam<DemoCastCase>
{
};
} // namespace

// The demo's crowd of two models, the second a figure 2 units tall: the
// columns take them in turn, the figure scaled to the dwarf's height, and
// every mode draws the crowd the engine's skinning draws.
TEST_P(DemoCast, ColumnsTakeTheModelsInTurnScaledToTheFirst)
{
	WorkingCopy copy;
	writeFile(copy.file("figure.x"), figureModel(2.f));
	RunOptions options{ '2', '1', GetParam().LightingKey, GetParam().OutOfStep, { "dwarf.x", "figure.x" } };
	std::map<char, video::IImage*> frames;
	std::string printed;
	for (char skinning : { '1', '2', '3' })
	{
		options.SkinningKey = skinning;
		unsigned error = 0;
		printed += printedBy([&] { frames[skinning] = renderCrowd(options, &error, copy.path()); });
		ASSERT_TRUE(frames[skinning]) << "no OpenGL display";
		if (getenv("CAST_PICTURES"))
			saveImage(frames[skinning], std::string(getenv("CAST_PICTURES")) + "/" + GetParam().Name + "-"
				+ skinning + ".png");
	}
	EXPECT_NE(std::string::npos, printed.find("The model \"dwarf.x\" stands in the crowd at 1 times its size.\n"));
	const std::regex figureLine("The model \"figure.x\" stands in the crowd at 3[01](\\.[0-9]+)? times its size\\.\n");
	EXPECT_TRUE(std::regex_search(printed, figureLine)) << printed;
	EXPECT_NE(std::string::npos, printed.find("Joint Num: 24,")) << printed;
	EXPECT_NE(std::string::npos, printed.find("Joint Num: 3,")) << printed;

	const double hardwareVsEngine = differingFraction(frames['1'], frames['2'], 8);
	const double bindVsEngine = differingFraction(frames['3'], frames['2'], 8);
	printf("%s: hardware vs engine %.4f, bind pose vs engine %.4f\n", GetParam().Name, hardwareVsEngine, bindVsEngine);
	EXPECT_LT(hardwareVsEngine, 0.01);
	EXPECT_GT(bindVsEngine, 0.03);
	for (const auto& frame : frames)
		frame.second->drop();
}

INSTANTIATE_TEST_SUITE_P(Crowds, DemoCast, ::testing::Values(DemoCastCase{ "Unlit", '2', false },
	DemoCastCase{ "Lit", '1', false }, DemoCastCase{ "LitOutOfStep", '1', true }), caseName<DemoCastCase>);
