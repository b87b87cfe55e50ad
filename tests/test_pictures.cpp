// The crowd as it is drawn: frames of the three skinning modes at one fixed
// animation time and camera position, read back from the OpenGL driver.
// The vertex program must draw the same crowd as the engine's own skinning,
// and both must differ from the undeformed bind pose: for our dwarf, and for
// models made like a user's, with smooth unequal weights and colours of
// their own; and for the dwarf's crowd out of step, where every character
// has its own pose.

#include "Demo.h"
#include <hwskin/HWSkinCB.h>
#include "XFile.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace irr;
using namespace hwskin;

namespace
{
struct PictureCase : NamedCase
{
	xfile::Model (*Model)(); // null: our dwarf
	char LightingKey;
	bool OutOfStep;
	// Joints a palette holds at most (0: as many as OpenGL allows); fewer
	// draw the model in more chunks.
	u32 PaletteLimit = 0;
};

// Renders the three modes of one model and lighting, and keeps the frames.
class Pictures : public ::testing::TestWithParam<PictureCase>
{
protected:
	void SetUp() override
	{
		if (GetParam().Model)
			writeFile(Copy.file("dwarf.x"), xfile::toText(GetParam().Model()));
		HWSkinCB::instance()->limitPalette(GetParam().PaletteLimit);
		HardwareErrors = errorsOf([&] { Hardware = renderMode('1', &HardwareOutput); });
		HWSkinCB::instance()->limitPalette(0);
		Engine = renderMode('2');
		BindPose = renderMode('3');
		ASSERT_TRUE(Hardware && Engine && BindPose) << "no OpenGL display";
		const std::string prefix = std::string("crowd-") + GetParam().Name;
		keepPicture(Hardware, prefix + "-hardware");
		keepPicture(Engine, prefix + "-engine");
		keepPicture(BindPose, prefix + "-bindpose");
	}

	void TearDown() override
	{
		for (video::IImage* image : { Hardware, Engine, BindPose })
			if (image)
				image->drop();
	}

	// A frame of the crowd with the OpenGL error state clean after it; null
	// when there is no OpenGL. The caller drops it.
	video::IImage* renderMode(char skinning, std::string* printed = 0)
	{
		return render(skinning, GetParam().OutOfStep, printed);
	}

	video::IImage* render(char skinning, bool outOfStep, std::string* printed = 0)
	{
		GLenum error = GL_NO_ERROR;
		video::IImage* frame = 0;
		const std::string text = printedBy([&] {
			frame = renderCrowd(RunOptions{ '2', skinning, GetParam().LightingKey, outOfStep }, &error, Copy.path());
		});
		if (printed)
			*printed = text;
		EXPECT_EQ(GLenum(GL_NO_ERROR), error) << "skinning '" << skinning << "'";
		return frame;
	}

	WorkingCopy Copy;
	video::IImage* Hardware = 0;
	video::IImage* Engine = 0;
	video::IImage* BindPose = 0;
	std::string HardwareOutput;
	std::string HardwareErrors;
};
} // namespace

TEST_P(Pictures, HardwareSkinningDrawsWhatTheEngineDraws)
{
	EXPECT_NE(std::string::npos, HardwareOutput.find("Joint Num: ")) << "hardware skinning was set up";
	EXPECT_EQ(std::string::npos, HardwareErrors.find("pull nothing")) << HardwareErrors;
	EXPECT_GT(fractionNotColour(Hardware, ClearColour, 8), 0.05) << "the crowd is drawn";

	const double hardwareVsEngine = differingFraction(Hardware, Engine, 8);
	const double bindVsEngine = differingFraction(BindPose, Engine, 8);
	const double bindVsHardware = differingFraction(BindPose, Hardware, 8);
	RecordProperty("HardwareVsEngine", std::to_string(hardwareVsEngine));
	RecordProperty("BindPoseVsEngine", std::to_string(bindVsEngine));
	printf("%s: hardware vs engine %.4f, bind pose vs engine %.4f, bind pose vs hardware %.4f\n",
		GetParam().Name, hardwareVsEngine, bindVsEngine, bindVsHardware);

	// Lit, the vertex program's lighting rounds differently from the
	// fixed-function pipeline's, by at most a few levels, so within the
	// tolerance of 8 the frames still match; 1% leaves room for edges.
	EXPECT_LT(hardwareVsEngine, 0.01);
	EXPECT_GT(bindVsEngine, 0.03);
	EXPECT_GT(bindVsHardware, 0.03);
}

// A model coloured by its material is drawn in that colour, not white,
// unlit and lit.
class ColouredModelPictures : public Pictures
{
};

TEST_P(ColouredModelPictures, TheModelsOwnColourIsDrawn)
{
	const core::dimension2du size = Hardware->getDimension();
	u32 orange = 0, white = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
		{
			const video::SColor pixel = Hardware->getPixel(x, y);
			orange += pixel.getRed() > pixel.getGreen() + 20 && pixel.getGreen() > pixel.getBlue();
			white += pixel.getRed() > 200 && pixel.getGreen() > 200 && pixel.getBlue() > 200;
		}
	EXPECT_GT(orange, size.Width * size.Height / 50);
	EXPECT_EQ(0u, white);
}

const PictureCase Dwarf[] = { { "DwarfUnlit", 0, '2', false }, { "DwarfLit", 0, '1', false } };
const PictureCase Tube[] = { { "TubeUnlit", bendingTube, '2', false }, { "TubeLit", bendingTube, '1', false } };
const PictureCase OutOfStep[] = { { "OutOfStepUnlit", 0, '2', true }, { "OutOfStepLit", 0, '1', true } };

// 156 joints: more than Direct3D 9's palette, within OpenGL's here.
const PictureCase Tentacles[] = { { "TentaclesUnlit", tentacles, '2', false },
	{ "TentaclesLit", tentacles, '1', false } };
// Six joints a palette: every tentacle spans several chunks of the one mesh
// buffer, and the triangles where two chunks meet need joints of both, which
// the chunk that draws them holds.
const PictureCase TentacleChunks[] = { { "TentacleChunksUnlit", tentacles, '2', false, 6 },
	{ "TentacleChunksLit", tentacles, '1', false, 6 }, { "TentacleChunksOutOfStepLit", tentacles, '1', true, 6 } };

INSTANTIATE_TEST_SUITE_P(Tentacles, Pictures, ::testing::ValuesIn(Tentacles), caseName<PictureCase>);
INSTANTIATE_TEST_SUITE_P(TentacleChunks, Pictures, ::testing::ValuesIn(TentacleChunks), caseName<PictureCase>);
INSTANTIATE_TEST_SUITE_P(Dwarf, Pictures, ::testing::ValuesIn(Dwarf), caseName<PictureCase>);
INSTANTIATE_TEST_SUITE_P(Tube, Pictures, ::testing::ValuesIn(Tube), caseName<PictureCase>);
INSTANTIATE_TEST_SUITE_P(OutOfStep, Pictures, ::testing::ValuesIn(OutOfStep), caseName<PictureCase>);
INSTANTIATE_TEST_SUITE_P(Tube, ColouredModelPictures, ::testing::ValuesIn(Tube), caseName<PictureCase>);

// Out of step, the same crowd drawn in step is another picture: the option
// really gives every character a pose of its own.
class CrowdOutOfStep : public Pictures
{
};

TEST_P(CrowdOutOfStep, DiffersFromTheCrowdInStep)
{
	video::IImage* inStep = render('2', false);
	ASSERT_TRUE(inStep);
	keepPicture(inStep, std::string("crowd-") + GetParam().Name + "-engine-in-step");
	const double inStepVsOutOfStep = differingFraction(inStep, Engine, 8);
	printf("%s: in step vs out of step %.4f\n", GetParam().Name, inStepVsOutOfStep);
	EXPECT_GT(inStepVsOutOfStep, 0.03);
	inStep->drop();
}

INSTANTIATE_TEST_SUITE_P(OutOfStep, CrowdOutOfStep, ::testing::ValuesIn(OutOfStep), caseName<PictureCase>);
