// skincheck --resize with OpenGL: the screen of the same device resized
// while the character is shown, then back. Hardware skinning draws as its
// reference at the new size and as at first back at the window's size, no
// frame falls back to the engine, and the pictures take the new size with
// the character keeping its shape.

#include "Demo.h"
#include "Pixels.h"
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace irr;

namespace
{
struct ResizeCase : NamedCase
{
	const char* Arguments; // after the model's name
	core::dimension2du Size;
	const char* Reference; // the picture hardware skinning is judged against
};

class SkinCheckResize : public ::testing::TestWithParam<ResizeCase>
{
};

// The width over the height of the smallest box around the pixels that are
// not the clear colour; 0 when there are none.
double boxAspect(video::IImage* picture)
{
	core::rect<s32> box(INT_MAX, INT_MAX, -1, -1);
	const core::dimension2du size = picture->getDimension();
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
			if (channelDistance(picture->getPixel(x, y), ClearColour) > 8)
				box.addInternalPoint(s32(x), s32(y));
	return box.LowerRightCorner.X < 0 ? 0.0
									   : double(box.getWidth() + 1) / double(box.getHeight() + 1);
}

// A picture skincheck wrote under `out`; null, with a failure, when it did not.
video::IImage* picture(const TemporaryDirectory& directory, const std::string& out, const std::string& name)
{
	video::IImage* image = loadImage(directory.path() + "/" + out + "/" + name + ".png");
	EXPECT_TRUE(image) << out << "/" << name;
	return image;
}
} // namespace

TEST_P(SkinCheckResize, DrawsAsBeforeAtTheNewSizeAndBack)
{
	const ResizeCase& c = GetParam();
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2));
	const std::string size = std::to_string(c.Size.Width) + "x" + std::to_string(c.Size.Height);
	const Ended run = runIn(directory.path(), "skincheck",
		std::string("figure.x ") + c.Arguments + " --resize " + size + " --out pictures");
	EXPECT_EQ(0, run.ExitCode) << run.Output;
	EXPECT_NE(std::string::npos, run.Output.find("Frames after the resize that the engine skinned instead of the "
		"vertex program: 0\n")) << run.Output;

	video::IImage* first[] = { picture(directory, "pictures", "hardware"), picture(directory, "pictures", c.Reference) };
	video::IImage* resized[] = { picture(directory, "pictures/resized", "hardware"),
		picture(directory, "pictures/resized", c.Reference) };
	video::IImage* back[] = { picture(directory, "pictures/back", "hardware"),
		picture(directory, "pictures/back", c.Reference) };
	for (int i = 0; i < 2; ++i)
		ASSERT_TRUE(first[i] && resized[i] && back[i]);

	const double character = fractionNotColour(resized[1], ClearColour, 8);
	EXPECT_GT(character, 0.02) << "the figure is in the resized picture";
	EXPECT_LT(differingFraction(resized[0], resized[1], 8), 0.01 * character) << "hardware as its reference";
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(c.Size, resized[i]->getDimension());
		EXPECT_EQ(WindowSize, back[i]->getDimension());
		EXPECT_LT(differingFraction(back[i], first[i], 8), 0.001) << "back as at first";
		const double aspect = boxAspect(first[i]);
		EXPECT_NEAR(aspect, boxAspect(resized[i]), 0.05 * aspect) << "the figure is not stretched";
	}
	RecordProperty("CharacterShare", std::to_string(character));
	keepPicture(resized[0], std::string("resized-") + c.Name);
	for (video::IImage* image : { first[0], first[1], resized[0], resized[1], back[0], back[1] })
		image->drop();
}

// Another aspect, unlit; the window's aspect, lit; and the dual quaternion
// blend, against its reference skinned on the CPU.
INSTANTIATE_TEST_SUITE_P(Cases, SkinCheckResize, ::testing::Values(
	ResizeCase{ { "WiderUnlit" }, "", core::dimension2du(512, 256), "engine" },
	ResizeCase{ { "SmallerLit" }, "--lighting on", core::dimension2du(480, 360), "engine" },
	ResizeCase{ { "DualQuaternion" }, "--dual-quaternion", core::dimension2du(512, 256), "dual-quaternion" }),
	caseName<ResizeCase>);
