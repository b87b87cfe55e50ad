// Pictures of the dual quaternion blend, in the crowd's still frame, unlit
// and lit. On the twisted tube: the vertex program draws what the CPU
// reference of each blend draws (the reference drawn as meshes whose vertices
// the test set); the dual quaternion blend keeps the tube's silhouette, the
// linear blend pinches it; a tube whose joint scales is blended linearly. On
// our dwarf, whose limbs bend but hardly twist, the two blends draw nearly
// the same crowd.

#include "Demo.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "SkinningReference.h"
#include "StillFrame.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

using namespace irr;
using namespace hwskin;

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

// How a crowd is skinned: a mode of the demo, or (unskinned, Reference
// given) the CPU reference's vertices.
struct Skinning
{
	const char* Name;
	char SkinningKey;
	bool DualQuaternion;
	SkinningBlend Reference;
};

const Skinning Engine{ "engine", '2', false, nullptr };
const Skinning HardwareLinear{ "hardware-linear", '1', false, nullptr };
const Skinning HardwareDualQuaternion{ "hardware-dual-quaternion", '1', true, nullptr };
const Skinning ReferenceLinear{ "reference-linear", '3', false, skinLinear };
const Skinning ReferenceDualQuaternion{ "reference-dual-quaternion", '3', false, skinDualQuaternion };

struct LightingCase : NamedCase
{
	char LightingKey;
};

class DualQuaternionPictures : public ::testing::TestWithParam<LightingCase>
{
protected:
	void TearDown() override
	{
		for (video::IImage* image : Images)
			image->drop();
	}

	// A frame of the crowd of `model` (null: our dwarf), skinned as `how`
	// says; kept (keepPicture) as <picture>-<case>-<how>. What the demo prints
	// goes to `printed` and `errors` when given.
	video::IImage* render(const xfile::Model* model, const char* picture, const Skinning& how,
		std::string* printed = nullptr, std::string* errors = nullptr)
	{
		WorkingCopy copy;
		if (model)
			writeFile(copy.file("dwarf.x"), xfile::toText(*model));
		unsigned error = GL_NO_ERROR;
		video::IImage* frame = 0;
		RunOptions options{ '2', how.SkinningKey, GetParam().LightingKey, false };
		options.DualQuaternion = how.DualQuaternion;
		std::string out;
		const std::string err = errorsOf([&] {
			out = printedBy([&] {
				frame = renderCrowd(options, &error, copy.path(), [&](IrrlichtDevice* device) {
					if (how.Reference)
						showSkinnedByReference(device->getSceneManager(), how.Reference);
				});
			});
		});
		if (printed)
			*printed = out;
		if (errors)
			*errors = err;
		EXPECT_EQ(GLenum(GL_NO_ERROR), error) << how.Name;
		if (frame)
		{
			Images.push_back(frame);
			keepPicture(frame, std::string(picture) + "-" + GetParam().Name + "-" + how.Name);
		}
		return frame;
	}

	video::IImage* renderTube(float twistDegrees, const Skinning& how, std::string* printed = nullptr,
		std::string* errors = nullptr)
	{
		const xfile::Model tube = figure::twistedTube(twistDegrees);
		return render(&tube, twistDegrees == 0 ? "untwisted-tube" : "twisted-tube", how, printed, errors);
	}

	std::vector<video::IImage*> Images;
};
} // namespace

TEST_P(DualQuaternionPictures, TheLinearReferenceDrawsWhatTheEngineDraws)
{
	video::IImage* engine = renderTube(150, Engine);
	video::IImage* linear = renderTube(150, ReferenceLinear);
	ASSERT_TRUE(engine && linear) << "no OpenGL display";
	EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.02) << "the crowd is drawn";
	const double difference = differingFraction(engine, linear, 8);
	printf("%s: engine vs linear reference %.4f of the picture\n", GetParam().Name, difference);
	RecordProperty("EngineVsLinearReference", std::to_string(difference));
	EXPECT_LT(difference, 0.01);
}

TEST_P(DualQuaternionPictures, TheVertexProgramDrawsWhatTheReferenceDrawsInEitherBlend)
{
	const std::pair<const Skinning*, const Skinning*> blends[] = { { &HardwareDualQuaternion, &ReferenceDualQuaternion },
		{ &HardwareLinear, &ReferenceLinear } };
	for (const auto& blend : blends)
	{
		SCOPED_TRACE(blend.first->Name);
		std::string printed;
		video::IImage* hardware = renderTube(150, *blend.first, &printed);
		video::IImage* reference = renderTube(150, *blend.second);
		ASSERT_TRUE(hardware && reference) << "no OpenGL display";
		EXPECT_NE(std::string::npos, printed.find(blend.first->DualQuaternion ? "blends the joints as dual quaternions."
			: "blends the joints linearly.")) << printed;
		EXPECT_GT(fractionNotColour(hardware, ClearColour, 8), 0.02) << "the crowd is drawn";
		const double difference = differingFraction(hardware, reference, 8);
		printf("%s: %s vs %s %.4f of the picture\n", GetParam().Name, blend.first->Name, blend.second->Name, difference);
		RecordProperty(std::string(blend.first->Name) + "VsReference", std::to_string(difference));
		EXPECT_LT(difference, 0.01);
	}
}

TEST_P(DualQuaternionPictures, TheDualQuaternionBlendKeepsTheSilhouetteTheLinearBlendPinches)
{
	video::IImage* straight = renderTube(0, Engine);
	video::IImage* blended = renderTube(150, HardwareDualQuaternion);
	video::IImage* linear = renderTube(150, HardwareLinear);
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

TEST_P(DualQuaternionPictures, ATubeWhoseJointScalesIsBlendedLinearly)
{
	const xfile::Model bulging = figure::twistedTube(150, 1.5f);
	std::string printed, errors;
	video::IImage* asked = render(&bulging, "bulging-tube", HardwareDualQuaternion, &printed, &errors);
	video::IImage* linear = render(&bulging, "bulging-tube", HardwareLinear);
	video::IImage* engine = render(&bulging, "bulging-tube", Engine);
	ASSERT_TRUE(asked && linear && engine) << "no OpenGL display";
	EXPECT_NE(std::string::npos, errors.find("Some joints of the model \"dwarf.x\" scale or shear, which a dual "
		"quaternion cannot hold: hardware skinning blends this model linearly.\n")) << errors;
	EXPECT_NE(std::string::npos, printed.find("Hardware skinning blends the joints linearly.\n")) << printed;
	EXPECT_EQ(0.0, differingFraction(asked, linear, 0));
	EXPECT_LT(differingFraction(asked, engine, 8), 0.01);
}

TEST_P(DualQuaternionPictures, OurDwarfLooksAsItDoesLinearlyApartFromTheBends)
{
	video::IImage* linear = render(nullptr, "dwarf", HardwareLinear);
	std::string printed;
	video::IImage* blended = render(nullptr, "dwarf", HardwareDualQuaternion, &printed);
	video::IImage* unskinned = render(nullptr, "dwarf", Skinning{ "bind-pose", '3', false, nullptr });
	ASSERT_TRUE(linear && blended && unskinned) << "no OpenGL display";
	EXPECT_NE(std::string::npos, printed.find("blends the joints as dual quaternions.")) << printed;
	EXPECT_GT(fractionNotColour(blended, ClearColour, 8), 0.05) << "the crowd is drawn";

	const double blendVsLinear = differingFraction(blended, linear, 8);
	const double bindPoseVsLinear = differingFraction(unskinned, linear, 8);
	printf("%s: dwarf, dual quaternion vs linear %.4f, bind pose vs linear %.4f of the picture\n", GetParam().Name,
		blendVsLinear, bindPoseVsLinear);
	RecordProperty("DualQuaternionVsLinear", std::to_string(blendVsLinear));
	// The blends part only where joints turn far apart: a small share of
	// what the walk moves.
	EXPECT_LT(blendVsLinear, 0.02);
	EXPECT_LT(blendVsLinear, 0.25 * bindPoseVsLinear);
}

const LightingCase Lighting[] = { { { "Unlit" }, '2' }, { { "Lit" }, '1' } };

INSTANTIATE_TEST_SUITE_P(Lighting, DualQuaternionPictures, ::testing::ValuesIn(Lighting), caseName<LightingCase>);
