// The crowd drawn at levels of detail: each character at its own level, the
// nearest at full detail, the crowd as it is at full detail but for a few
// silhouette pixels, and hardware skinning as the engine's.
#include <hwskin/LevelOfDetail.h>

#include "Demo.h"
#include "StillFrame.h"
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace irr;

namespace
{
struct CrowdFrame
{
	video::IImage* Frame = nullptr;
	// The characters' levels by their distance from the camera.
	std::multimap<f32, u32> Levels;
	u32 Triangles = 0;
	// Each buffer of the mesh: how the renderer keeps its vertices and
	// indices, and whether its vertices changed while the frame was drawn.
	std::vector<scene::E_HARDWARE_MAPPING> VertexMappings, IndexMappings;
	u32 VertexChanges = 0;
};

// The demo's crowd, out of step, held still halfway through the walk.
CrowdFrame drawCrowd(char skinningKey, bool levelsOfDetail)
{
	CrowdFrame drawn;
	if (!holdDisplay())
		return drawn;
	RunOptions options;
	options.SkinningKey = skinningKey;
	options.OutOfStep = true;
	options.LevelsOfDetail = levelsOfDetail;
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return drawn;
	device->getTimer()->setTime(0);
	device->getTimer()->stop();
	if (!demo.buildScene())
		return drawn;
	scene::ISceneManager* smgr = device->getSceneManager();
	core::array<scene::ISceneNode*> characters;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	const scene::IMesh* mesh = static_cast<scene::IAnimatedMeshSceneNode*>(characters[0])->getMesh();
	std::vector<u32> changes;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		changes.push_back(mesh->getMeshBuffer(b)->getChangedID_Vertex());
	drawn.Frame = drawStill(device, 0, true);
	drawn.Triangles = device->getVideoDriver()->getPrimitiveCountDrawn();
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		drawn.VertexMappings.push_back(buffer->getHardwareMappingHint_Vertex());
		drawn.IndexMappings.push_back(buffer->getHardwareMappingHint_Index());
		drawn.VertexChanges += buffer->getChangedID_Vertex() != changes[b];
	}
	const core::vector3df eye = smgr->getActiveCamera()->getAbsolutePosition();
	for (u32 i = 0; i < characters.size(); ++i)
		drawn.Levels.emplace(characters[i]->getTransformedBoundingBox().getCenter().getDistanceFrom(eye),
			hwskin::levelChosen(static_cast<scene::IAnimatedMeshSceneNode*>(characters[i])));
	return drawn;
}

// The share of the pixels that either picture's crowd covers where the two
// differ.
double shareOfTheCrowd(video::IImage* a, video::IImage* b)
{
	const double differing = differingFraction(a, b, 24);
	const double crowd = std::max(fractionNotColour(a, ClearColour, 8), fractionNotColour(b, ClearColour, 8));
	return differing / crowd;
}
} // namespace

struct ModeCase : NamedCase
{
	char Key;
};

class LevelsOfDetailPictures : public ::testing::TestWithParam<ModeCase>
{
};

// Each mode draws the crowd at levels of detail nearly as at full detail,
// with fewer triangles; the nearest row (the seven nearest characters) is
// drawn at full detail and the farthest characters at coarser levels.
TEST_P(LevelsOfDetailPictures, DrawTheCrowdAsFullDetailDoes)
{
	const CrowdFrame full = drawCrowd(GetParam().Key, false);
	const CrowdFrame levelled = drawCrowd(GetParam().Key, true);
	ASSERT_TRUE(full.Frame && levelled.Frame) << "no OpenGL display";
	keepPicture(full.Frame, std::string("lod-off-") + GetParam().Name);
	keepPicture(levelled.Frame, std::string("lod-on-") + GetParam().Name);
	const double share = shareOfTheCrowd(full.Frame, levelled.Frame);
	printf("%s: %u triangles instead of %u, the crowd's pixels differ on %.2f%%; levels by distance:",
		GetParam().Name, levelled.Triangles, full.Triangles, 100 * share);
	for (const auto& level : levelled.Levels)
		printf(" %u", level.second);
	printf("\n");
	EXPECT_LE(share, 0.02);
	EXPECT_LT(levelled.Triangles, full.Triangles);
	ASSERT_EQ(42u, levelled.Levels.size());
	auto nearest = levelled.Levels.begin();
	for (int i = 0; i < 7; ++i, ++nearest)
		EXPECT_EQ(0u, nearest->second) << "character " << i << " from the camera, at " << nearest->first;
	EXPECT_LT(0u, levelled.Levels.rbegin()->second) << "the farthest character";
	full.Frame->drop();
	levelled.Frame->drop();
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelsOfDetailPictures,
	::testing::Values(ModeCase{ { "hardware" }, '1' }, ModeCase{ { "engine" }, '2' }, ModeCase{ { "none" }, '3' }),
	caseName<ModeCase>);

// With levels of detail, hardware skinning draws the crowd as the engine's
// skinning does, from the same buffer objects of vertices, which no level
// changes: only a level's indices come from memory. (A character where two levels meet may take the other: the
// boxes differ, the animation's under hardware skinning, the frame's under
// the engine's.)
TEST(LevelsOfDetailPicturesAcrossModes, HardwareDrawsAsTheEngine)
{
	const CrowdFrame hardware = drawCrowd('1', true);
	const CrowdFrame engine = drawCrowd('2', true);
	ASSERT_TRUE(hardware.Frame && engine.Frame) << "no OpenGL display";
	keepPicture(hardware.Frame, "lod-hardware");
	keepPicture(engine.Frame, "lod-engine");
	const double share = shareOfTheCrowd(hardware.Frame, engine.Frame);
	printf("hardware against engine with levels of detail: %.3f%% of the crowd's pixels\n", 100 * share);
	EXPECT_LE(share, 0.01);
	const CrowdFrame full = drawCrowd('1', false);
	ASSERT_TRUE(full.Frame);
	full.Frame->drop();
	EXPECT_EQ(full.VertexMappings, hardware.VertexMappings);
	EXPECT_EQ(std::vector<scene::E_HARDWARE_MAPPING>(hardware.IndexMappings.size(), scene::EHM_NEVER),
		hardware.IndexMappings);
	EXPECT_EQ(0u, hardware.VertexChanges);
	hardware.Frame->drop();
	engine.Frame->drop();
}
