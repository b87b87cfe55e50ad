// The twisted tube in the crowd's still frame, skinned on the CPU and drawn
// as meshes whose vertices the test set: the dual quaternion blend keeps the
// tube's silhouette, the linear blend pinches it. The linear reference draws
// what the engine's own (linear) skinning draws, which shows the reference's
// pictures are made as the demo's are.

#include "Demo.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/SkinningReference.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

using namespace irr;

namespace
{
// Of the pixels `expected` shows the tube in, the fraction where the tube's
// presence differs in `actual`.
double silhouetteDifference(video::IImage* expected, video::IImage* actual)
{
	const core::dimension2du size = expected->getDimension();
	u32 tube = 0, differing = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
		{
			const bool inExpected = expected->getPixel(x, y) != ClearColour;
			tube += inExpected;
			differing += inExpected != (actual->getPixel(x, y) != ClearColour);
		}
	return tube ? double(differing) / tube : 1.0;
}

struct LightingCase : NamedCase
{
	char LightingKey;
};

class TwistedTubePictures : public ::testing::TestWithParam<LightingCase>
{
protected:
	void TearDown() override
	{
		for (video::IImage* image : Images)
			image->drop();
	}

	// A frame of the crowd of tubes twisted by twistDegrees, skinned by the
	// engine, or by `reference` when one is given; saved as
	// /tmp/twisted-tube-<case>-<name>.png.
	video::IImage* render(float twistDegrees, const char* name, SkinningBlend reference = nullptr)
	{
		WorkingCopy copy;
		writeFile(copy.file("dwarf.x"), xfile::toText(twistedTube(twistDegrees)));
		unsigned error = GL_NO_ERROR;
		video::IImage* frame = 0;
		printedBy([&] {
			frame = renderCrowd(RunOptions{ '2', reference ? '3' : '2', GetParam().LightingKey, false }, &error,
				copy.path(), [&](IrrlichtDevice* device) {
					if (reference)
						showSkinnedByReference(device->getSceneManager(), reference);
				});
		});
		EXPECT_EQ(GLenum(GL_NO_ERROR), error) << name;
		if (frame)
		{
			Images.push_back(frame);
			saveImage(frame, std::string("/tmp/twisted-tube-") + GetParam().Name + "-" + name + ".png");
		}
		return frame;
	}

	std::vector<video::IImage*> Images;
};

TEST_P(TwistedTubePictures, TheLinearReferenceDrawsWhatTheEngineDraws)
{
	video::IImage* engine = render(150, "engine");
	video::IImage* linear = render(150, "linear");
	ASSERT_TRUE(engine && linear) << "no OpenGL display";
	EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.02) << "the crowd is drawn";
	const double difference = differingFraction(engine, linear, 8);
	printf("%s: engine vs linear reference %.4f of the picture\n", GetParam().Name, difference);
	RecordProperty("EngineVsLinearReference", std::to_string(difference));
	EXPECT_LT(difference, 0.01);
}

TEST_P(TwistedTubePictures, TheDualQuaternionBlendKeepsTheSilhouetteTheLinearBlendPinches)
{
	video::IImage* straight = render(0, "untwisted");
	video::IImage* blended = render(150, "dual-quaternion", skinDualQuaternion);
	video::IImage* linear = render(150, "linear", skinLinear);
	ASSERT_TRUE(straight && blended && linear) << "no OpenGL display";
	EXPECT_GT(fractionNotColour(straight, ClearColour, 8), 0.02) << "the crowd is drawn";

	const double blendedDifference = silhouetteDifference(straight, blended);
	const double linearDifference = silhouetteDifference(straight, linear);
	printf("%s: silhouette against the untwisted tube's: dual quaternion %.4f, linear %.4f of the tube's pixels\n",
		GetParam().Name, blendedDifference, linearDifference);
	RecordProperty("DualQuaternionSilhouette", std::to_string(blendedDifference));
	RecordProperty("LinearSilhouette", std::to_string(linearDifference));
	EXPECT_LT(blendedDifference, 0.03);
	EXPECT_GT(linearDifference, 0.06);
}

const LightingCase Lighting[] = { { { "Unlit" }, '2' }, { { "Lit" }, '1' } };

INSTANTIATE_TEST_SUITE_P(Lighting, TwistedTubePictures, ::testing::ValuesIn(Lighting), caseName<LightingCase>);
} // namespace
