// glTF models drawn: the same figure written as .x and as glTF (binary,
// embedded and separate buffers; linear, step and cubic-spline keys) looks
// the same under the engine's skinning, lit and unlit, at several frames;
// hardware skinning draws the glTF figure as the engine does; the demo draws
// a crowd of it in every mode, and skincheck checks it; a textured glTF
// figure keeps its texture through the safe loader's copy.

#include "Demo.h"
#include "Figure.h"
#include "GltfWriter.h"
#include "StillFrame.h"
#include "support/Cases.h"
#include "support/HandGltf.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace irr;
using namespace hwskin;

namespace
{
// Pixels further apart than this in a channel differ (rasterising the same
// triangles from numbers written with six decimals in the .x).
const u32 Tolerance = 24;

// The figure alone, framed by its box, at `frame` of its animation (0 to
// 39), drawn by OpenGL with the skinning and lighting keys; null without a
// display. The caller drops the image.
video::IImage* drawFigure(const std::string& model, char skinningKey, char lightingKey, f32 frame)
{
	return renderLoneFigure(RunOptions{ '2', skinningKey, lightingKey, false, { model }, false }, frame);
}

// The textured figure's texture: stripes of four colours.
void writeTexture(const std::string& file)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	video::IImage* image = device->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
	const video::SColor colours[] = { 0xffe03030, 0xff30e030, 0xfff0f0f0, 0xffe0c020 };
	for (u32 y = 0; y < 64; ++y)
		for (u32 x = 0; x < 64; ++x)
			image->setPixel(x, y, colours[(x / 8 + y / 16) % 4]);
	device->getVideoDriver()->writeImageToFile(image, file.c_str());
	image->drop();
	device->drop();
}

struct FigureCase : NamedCase
{
	gltf::Packing Packing;
	gltf::Keys Keys;
	bool Textured;
	int WeightBytes; // 0: float weights
	std::vector<f32> Frames;
};

class FigureAsGltf : public ::testing::TestWithParam<FigureCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(holdDisplay());
		const FigureCase& c = GetParam();
		figure::Options options;
		if (c.Textured)
		{
			options.TextureFile = "stripes.png";
			writeTexture(Directory.file("stripes.png").string());
		}
		const xfile::Model model = figure::swayingTube(options);
		writeFile(Directory.file("figure.x"), xfile::toText(model));
		gltf::Options written;
		written.Packing = c.Packing;
		written.Keys = c.Keys;
		written.WeightBytes = c.WeightBytes;
		written.ByteJoints = c.WeightBytes != 2;
		written.TextureDirectory = Directory.path();
		written.SkinnedNodeOffset = { 40, 0, 0 }; // which glTF ignores
		Gltf = Directory.file(c.Packing == gltf::Packing::Binary ? "figure.glb" : "figure.gltf").string();
		ASSERT_TRUE(gltf::write(model, written, Gltf));
	}

	TemporaryDirectory Directory;
	std::string Gltf;
};
} // namespace

TEST_P(FigureAsGltf, EngineSkinsItAsItSkinsTheSameFigureFromX)
{
	for (const char lighting : { '2', '1' })
		for (f32 frame : GetParam().Frames)
		{
			video::IImage* fromX = drawFigure(Directory.file("figure.x").string(), '2', lighting, frame);
			video::IImage* fromGltf = drawFigure(Gltf, '2', lighting, frame);
			ASSERT_TRUE(fromX && fromGltf);
			const std::string name = std::string(GetParam().Name) + "-frame" + std::to_string(int(frame))
				+ (lighting == '1' ? "-lit" : "-unlit");
			EXPECT_GT(fractionNotColour(fromGltf, ClearColour, 8), 0.03) << name << ": the figure is drawn";
			EXPECT_LT(differingFraction(fromX, fromGltf, Tolerance), 0.002) << name;
			if (HasFailure())
			{
				saveImage(fromX, "/tmp/gltf-" + name + "-x.png");
				saveImage(fromGltf, "/tmp/gltf-" + name + "-gltf.png");
			}
			fromX->drop();
			fromGltf->drop();
		}
}

// Hardware skinning needs nothing new for a glTF model.
TEST_P(FigureAsGltf, HardwareSkinningDrawsItAsTheEngineDoes)
{
	for (const char lighting : { '2', '1' })
	{
		const f32 frame = GetParam().Frames.back();
		video::IImage* hardware = drawFigure(Gltf, '1', lighting, frame);
		video::IImage* engine = drawFigure(Gltf, '2', lighting, frame);
		video::IImage* none = drawFigure(Gltf, '3', lighting, frame);
		ASSERT_TRUE(hardware && engine && none);
		EXPECT_LT(differingFraction(hardware, engine, Tolerance), 0.002) << (lighting == '1' ? "lit" : "unlit");
		EXPECT_GT(differingFraction(none, engine, Tolerance), 0.01) << "the figure sways away from its bind pose";
		for (video::IImage* image : { hardware, engine, none })
			image->drop();
	}
}

// STEP keys hold until the next key, which the .x's linear keys reach only at
// the keys themselves (every fifth frame).
INSTANTIATE_TEST_SUITE_P(Packings, FigureAsGltf, ::testing::Values(
	FigureCase{ { "BinaryLinear" }, gltf::Packing::Binary, gltf::Keys::Linear, false, 0, { 3, 13, 27 } },
	FigureCase{ { "EmbeddedCubicSpline" }, gltf::Packing::Embedded, gltf::Keys::CubicSpline, false, 1, { 7, 13, 31 } },
	FigureCase{ { "SeparateStep" }, gltf::Packing::Separate, gltf::Keys::Step, false, 2, { 5, 20, 35 } },
	FigureCase{ { "BinaryTextured" }, gltf::Packing::Binary, gltf::Keys::Linear, true, 0, { 13 } },
	FigureCase{ { "EmbeddedTextured" }, gltf::Packing::Embedded, gltf::Keys::Linear, true, 0, { 22 } },
	FigureCase{ { "SeparateTextured" }, gltf::Packing::Separate, gltf::Keys::Linear, true, 0, { 31 } }),
	caseName<FigureCase>);

class TexturedFigureAsGltf : public FigureAsGltf
{
};

// A textured glTF model loaded through the safe loader's copy keeps its
// texture, which its loader decodes from the file's image: skincheck, which
// loads the copy, draws it as it draws the same figure from .x, whose
// texture the engine reads from its file. (The copy once lost it.)
TEST_P(TexturedFigureAsGltf, KeepsItsTextureThroughTheSafeLoadersCopy)
{
	const std::string folder = Directory.path(), frame = " --frame " + std::to_string(int(GetParam().Frames[0]));
	const Ended fromX = runIn(folder, "skincheck", "figure.x --out x" + frame);
	const Ended fromGltf = runIn(folder, "skincheck", Gltf + " --out gltf" + frame);
	ASSERT_EQ(0, fromX.ExitCode) << fromX.Output;
	ASSERT_EQ(0, fromGltf.ExitCode) << fromGltf.Output;
	video::IImage* x = loadImage(folder + "/x/engine.png");
	video::IImage* gltf = loadImage(folder + "/gltf/engine.png");
	ASSERT_TRUE(x && gltf);
	EXPECT_LT(differingFraction(x, gltf, Tolerance), 0.002) << fromGltf.Output;
	x->drop();
	gltf->drop();
}

INSTANTIATE_TEST_SUITE_P(Packings, TexturedFigureAsGltf, ::testing::Values(
	FigureCase{ { "Binary" }, gltf::Packing::Binary, gltf::Keys::Linear, true, 0, { 13 } },
	FigureCase{ { "Embedded" }, gltf::Packing::Embedded, gltf::Keys::Linear, true, 0, { 22 } },
	FigureCase{ { "Separate" }, gltf::Packing::Separate, gltf::Keys::Linear, true, 0, { 31 } }),
	caseName<FigureCase>);

// A card under glTF's MASK alpha mode, its texture's left half of alpha 0,
// is cut out there: the engine draws about half the pixels it draws of the
// same card OPAQUE, and where it cuts, the background shows.
TEST(GltfAlpha, AMaskedCardIsSeeThroughWhereItsTextureIsCutOut)
{
	ASSERT_TRUE(holdDisplay());
	TemporaryDirectory directory;
	IrrlichtDevice* null = createDevice(video::EDT_NULL);
	video::IImage* image = null->getVideoDriver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
	for (u32 y = 0; y < 64; ++y)
		for (u32 x = 0; x < 64; ++x)
			image->setPixel(x, y, x < 32 ? 0x00e0c020 : 0xffe0c020);
	null->getVideoDriver()->writeImageToFile(image, directory.file("cut.png").string().c_str());
	image->drop();
	null->drop();

	double drawn[2] = {};
	const char* const modes[2] = { "OPAQUE", "MASK" };
	for (int m = 0; m < 2; ++m)
	{
		hand::OneMesh card;
		card.Attributes = { { "POSITION", hand::accessor(std::vector<float>{ -1, 0, 0, 1, 0, 0, 1, 2, 0, -1, 2, 0 }, 3) },
			{ "TEXCOORD_0", hand::accessor(std::vector<float>{ 0, 1, 1, 1, 1, 0, 0, 0 }, 2) } };
		card.Indices = { 0, 1, 2, 0, 2, 3 };
		card.Material = std::string("{\"alphaMode\": \"") + modes[m]
			+ "\", \"doubleSided\": true, \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0}}}";
		card.Top = "\"textures\": [{\"source\": 0}], \"images\": [{\"uri\": \"cut.png\"}],";
		const std::string file = directory.file((std::string(modes[m]) + ".gltf").c_str()).string();
		hand::writeOneMesh(file, card);
		video::IImage* picture = drawFigure(file, '2', '2', 0);
		ASSERT_TRUE(picture) << modes[m];
		drawn[m] = fractionNotColour(picture, ClearColour, 8);
		if (HasFailure() || drawn[m] == 0)
			saveImage(picture, std::string("/tmp/gltf-card-") + modes[m] + ".png");
		picture->drop();
	}
	EXPECT_GT(drawn[0], 0.02) << "the opaque card is drawn";
	EXPECT_GT(drawn[1], 0.35 * drawn[0]) << "the masked card's opaque half is drawn";
	EXPECT_LT(drawn[1], 0.65 * drawn[0]) << "the masked card's cut-out half is not";
}
