// The clean copy of a model the user names: the child writes it, the engine
// reads it back into the very mesh it loaded from the original, and the
// crowd of the copy is the crowd of the original, pixel for pixel; what no
// copy may hold is refused with a message; the copy's folder goes away.

#include "B3dWriter.h"
#include "ChildProcess.h"
#include "CleanCopy.h"
#include "Demo.h"
#include "DwarfModel.h"
#include "Figure.h"
#include <hwskin/SafeLoad.h>
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <filesystem>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// The child of the demo writes the clean copy of `file` as `copy`.
ChildResult copyWithDemo(const std::string& file, const std::string& copy)
{
	return runChild({ buildDirectory() + "/hwskinning", hwskin::ProbeOption, file, copy }, hwskin::ProbeSeconds);
}

template <typename T>
bool sameBits(const T& a, const T& b)
{
	return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every number of two loaded meshes that skinning and drawing read, compared
// bit for bit; empty when they are the same, or what differs.
struct Has
{
	bool Normals, TextureCoords;
	bool XMaterial; // a material a .x file holds in full
};

std::string differences(scene::IAnimatedMesh* original, scene::IAnimatedMesh* copy, Has has)
{
	if (original->getMeshBufferCount() != copy->getMeshBufferCount())
		return "buffer count";
	for (u32 b = 0; b < original->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* o = original->getMeshBuffer(b);
		const scene::IMeshBuffer* c = copy->getMeshBuffer(b);
		const std::string where = "buffer " + std::to_string(b) + ": ";
		if (o->getVertexType() != c->getVertexType() || o->getVertexCount() != c->getVertexCount()
			|| o->getIndexCount() != c->getIndexCount() || o->getIndexType() != c->getIndexType())
			return where + "vertex or index count or type";
		// Normals and texture coordinates only where the file has them.
		for (u32 v = 0; v < o->getVertexCount(); ++v)
		{
			const video::S3DVertex& a = static_cast<const video::S3DVertex*>(o->getVertices())[v];
			const video::S3DVertex& z = static_cast<const video::S3DVertex*>(c->getVertices())[v];
			if (!sameBits(a.Pos, z.Pos) || !sameBits(a.Color, z.Color) || (has.Normals && !sameBits(a.Normal, z.Normal))
				|| (has.TextureCoords && !sameBits(a.TCoords, z.TCoords)))
				return where + "vertex " + std::to_string(v);
		}
		if (std::memcmp(o->getIndices(), c->getIndices(), o->getIndexCount() * sizeof(u16)) != 0)
			return where + "indices";
		video::SMaterial om = o->getMaterial(), cm = c->getMaterial();
		if ((om.getTexture(0) == 0) != (cm.getTexture(0) == 0))
			return where + "texture";
		om.setTexture(0, 0);
		cm.setTexture(0, 0);
		if (!has.XMaterial)
		{
			// What a .x material cannot hold: an ambient colour, a colour
			// that vertices do not follow, an emissive colour's alpha.
			om.AmbientColor = cm.AmbientColor;
			om.ColorMaterial = cm.ColorMaterial;
			om.EmissiveColor.setAlpha(cm.EmissiveColor.getAlpha());
		}
		if (om != cm)
			return where + "material";
	}
	if (!sameBits(original->getBoundingBox(), copy->getBoundingBox()) || original->getFrameCount() != copy->getFrameCount())
		return "bounding box or frame count";
	if (original->getMeshType() != scene::EAMT_SKINNED)
		return copy->getMeshType() == scene::EAMT_SKINNED ? "" : "mesh type";
	const auto& oj = static_cast<scene::ISkinnedMesh*>(original)->getAllJoints();
	const auto& cj = static_cast<scene::ISkinnedMesh*>(copy)->getAllJoints();
	if (oj.size() != cj.size())
		return "joint count";
	for (u32 j = 0; j < oj.size(); ++j)
	{
		const std::string where = "joint " + std::to_string(j) + ": ";
		if (oj[j]->Name != cj[j]->Name || oj[j]->Children.size() != cj[j]->Children.size())
			return where + "name or children";
		if (!sameBits(oj[j]->LocalMatrix, cj[j]->LocalMatrix) || !sameBits(oj[j]->GlobalInversedMatrix, cj[j]->GlobalInversedMatrix))
			return where + "matrices";
		if (oj[j]->Weights.size() != cj[j]->Weights.size())
			return where + "weight count";
		for (u32 w = 0; w < oj[j]->Weights.size(); ++w)
			if (oj[j]->Weights[w].buffer_id != cj[j]->Weights[w].buffer_id || oj[j]->Weights[w].vertex_id != cj[j]->Weights[w].vertex_id
				|| !sameBits(oj[j]->Weights[w].strength, cj[j]->Weights[w].strength))
				return where + "weight " + std::to_string(w);
		if (oj[j]->PositionKeys.size() != cj[j]->PositionKeys.size() || oj[j]->ScaleKeys.size() != cj[j]->ScaleKeys.size()
			|| oj[j]->RotationKeys.size() != cj[j]->RotationKeys.size())
			return where + "key count";
		for (u32 k = 0; k < oj[j]->PositionKeys.size(); ++k)
			if (!sameBits(oj[j]->PositionKeys[k], cj[j]->PositionKeys[k]))
				return where + "position key " + std::to_string(k);
		for (u32 k = 0; k < oj[j]->ScaleKeys.size(); ++k)
			if (!sameBits(oj[j]->ScaleKeys[k], cj[j]->ScaleKeys[k]))
				return where + "scale key " + std::to_string(k);
		for (u32 k = 0; k < oj[j]->RotationKeys.size(); ++k)
			if (!sameBits(oj[j]->RotationKeys[k], cj[j]->RotationKeys[k]))
				return where + "rotation key " + std::to_string(k);
	}
	return "";
}

// Writes a picture of a few colours (TGA or PNG, by its name).
void writePicture(const fs::path& file)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	video::IImage* image = device->getVideoDriver()->createImage(video::ECF_R8G8B8, core::dimension2du(16, 16));
	for (u32 y = 0; y < 16; ++y)
		for (u32 x = 0; x < 16; ++x)
			image->setPixel(x, y, video::SColor(255, 40 + 12 * x, 200 - 10 * y, (x ^ y) * 15));
	saveImage(image, file.string());
	image->drop();
	device->drop();
}

struct WellFormed : NamedCase
{
	void (*Make)(const TemporaryDirectory& directory); // writes model.x or model.b3d and what it needs
};

void makeDwarf(const TemporaryDirectory& directory)
{
	fs::copy_file(buildDirectory() + "/dwarf.x", directory.file("model.x"));
	fs::copy_file(buildDirectory() + "/dwarf.tga", directory.file("dwarf.tga"));
}
void makeFigure(const TemporaryDirectory& directory) { writeFile(directory.file("model.x"), figureModel(60)); }
void makeTexturedFigure(const TemporaryDirectory& directory)
{
	writeFile(directory.file("model.x"), figureModel(2, "paint.png"));
	writePicture(directory.file("paint.png"));
}
void makeGlowingFigure(const TemporaryDirectory& directory) { writeFile(directory.file("model.x"), glowingFigureModel()); }
void makeBendingTube(const TemporaryDirectory& directory) { writeFile(directory.file("model.x"), xfile::toText(bendingTube())); }
void makeTwistedTube(const TemporaryDirectory& directory)
{
	writeFile(directory.file("model.x"), xfile::toText(figure::twistedTube(90, 1.3f)));
}
void makeDwarfB3d(const TemporaryDirectory& directory)
{
	writeFile(directory.file("model.b3d"), b3d::toB3d(describeDwarf()));
	fs::copy_file(buildDirectory() + "/dwarf.tga", directory.file("dwarf.tga"));
}
void makeFigureB3d(const TemporaryDirectory& directory)
{
	writeFile(directory.file("model.b3d"), b3d::toB3d(figure::swayingTube(figure::Options())));
}
void makeBendingTubeB3d(const TemporaryDirectory& directory) { writeFile(directory.file("model.b3d"), b3d::toB3d(bendingTube())); }
void makeSixJointBox(const TemporaryDirectory& directory) { writeFile(directory.file("model.x"), sixJointBoxModel()); }
void makeStatic(const TemporaryDirectory& directory) { writeFile(directory.file("model.x"), staticModel()); }

const WellFormed WellFormedModels[] = {
	{ { "Dwarf" }, makeDwarf },
	{ { "Figure" }, makeFigure },
	{ { "TexturedFigure" }, makeTexturedFigure },
	{ { "GlowingFigure" }, makeGlowingFigure },
	{ { "BendingTube" }, makeBendingTube },
	{ { "TwistedTube" }, makeTwistedTube },
	{ { "SixJointBox" }, makeSixJointBox },
	{ { "Static" }, makeStatic },
};

const WellFormed B3dModels[] = {
	{ { "Dwarf" }, makeDwarfB3d },
	{ { "Figure" }, makeFigureB3d },
	{ { "BendingTube" }, makeBendingTubeB3d },
};

class CleanCopy : public ::testing::TestWithParam<WellFormed>
{
protected:
	void SetUp() override
	{
		GetParam().Make(Directory);
		const ChildResult child = copyWithDemo(original(), copy());
		ASSERT_EQ(ChildResult::Exited, child.End) << child.Output;
		ASSERT_EQ(0, child.Code) << child.Output;
		EXPECT_EQ("", child.Output) << "nothing to say of a well-formed model";
	}

	std::string original() const
	{
		const fs::path b3d = Directory.file("model.b3d");
		return (fs::exists(b3d) ? b3d : Directory.file("model.x")).string();
	}
	// Normals and texture coordinates that a .x file leaves out are whatever
	// the engine's memory held, different on every load; the .b3d loader
	// makes them.
	Has has() const
	{
		if (fs::path(original()).extension() == ".b3d")
			return { true, true, false };
		const std::string text = readFile(original());
		return { text.find("MeshNormals") != std::string::npos, text.find("MeshTextureCoords") != std::string::npos, true };
	}
	std::string copy() const { return Copies.file("model.x").string(); }
	void expectReadBackAsLoaded() const;

	TemporaryDirectory Directory, Copies;
};
} // namespace

void CleanCopy::expectReadBackAsLoaded() const
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::IAnimatedMesh* loaded = device->getSceneManager()->getMesh(original().c_str());
	scene::IAnimatedMesh* copied = device->getSceneManager()->getMesh(copy().c_str());
	ASSERT_TRUE(loaded && copied);
	restoreNumbers(copied, copy());
	EXPECT_EQ("", differences(loaded, copied, has()));
	// A texture is copied pixel for pixel.
	video::ITexture* originalTexture = loaded->getMeshBuffer(0)->getMaterial().getTexture(0);
	video::ITexture* copiedTexture = copied->getMeshBuffer(0)->getMaterial().getTexture(0);
	if (originalTexture && copiedTexture)
	{
		EXPECT_NE(originalTexture->getName().getPath(), copiedTexture->getName().getPath());
		video::IImage* a = device->getVideoDriver()->createImageFromFile(originalTexture->getName().getPath());
		video::IImage* b = device->getVideoDriver()->createImageFromFile(copiedTexture->getName().getPath());
		ASSERT_TRUE(a && b);
		EXPECT_EQ(0.0, differingFraction(a, b, 0));
		a->drop();
		b->drop();
	}
	device->drop();
}

TEST_P(CleanCopy, ReadsBackAsTheMeshTheEngineLoaded)
{
	expectReadBackAsLoaded();
}

// The crowd out of step shows 42 frames of the walk at once.
TEST_P(CleanCopy, DrawsTheOriginalsCrowdInEveryModeLitAndUnlit)
{
	for (char skinning : { '1', '2', '3' })
	{
		for (char lighting : { '1', '2' })
		{
			if (lighting == '1' && !has().Normals)
				continue; // lit by what the engine's memory held
			RunOptions options{ '2', skinning, lighting, true, { original() } };
			unsigned glError = 0;
			video::IImage* fromOriginal = renderCrowd(options, &glError);
			options.Models = { copy() };
			video::IImage* fromCopy = renderCrowd(options, &glError);
			ASSERT_TRUE(fromOriginal && fromCopy);
			EXPECT_GT(fractionNotColour(fromOriginal, ClearColour, 8), 0.01) << "the crowd is drawn";
			EXPECT_EQ(0.0, differingFraction(fromOriginal, fromCopy, 0))
				<< "skinning " << skinning << ", lighting " << lighting;
			fromOriginal->drop();
			fromCopy->drop();
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Models, CleanCopy, ::testing::ValuesIn(WellFormedModels), caseName<WellFormed>);

// A .b3d model's copy reads back as the mesh the engine loaded, rotation
// keys and all. Its crowd is not drawn from the copy again: the program would
// copy the copy, and the .x loader scales the keys of that to length 1,
// where the .b3d loader kept them as its file held them. (test_b3d draws
// these models against their .x files.)
using CleanCopyOfB3d = CleanCopy;

TEST_P(CleanCopyOfB3d, ReadsBackAsTheMeshTheEngineLoaded)
{
	expectReadBackAsLoaded();
}

INSTANTIATE_TEST_SUITE_P(Models, CleanCopyOfB3d, ::testing::ValuesIn(B3dModels), caseName<WellFormed>);


// --- The private folder of the copies, and the textures.

namespace
{
bool isEmpty(const TemporaryDirectory& directory)
{
	return fs::is_empty(directory.path());
}

// A program of the build directory run in `directory` with TMPDIR, where
// the copies go, set to `temporary`.
ChildResult runWithTemporary(const std::string& directory, const std::string& temporary,
	const std::vector<std::string>& command)
{
	std::vector<std::string> shell = { "/bin/sh", "-c", "cd \"$0\" && export TMPDIR=\"$1\" && shift && exec \"$@\"",
		directory, temporary };
	shell.insert(shell.end(), command.begin(), command.end());
	return runChild(shell, 120);
}
} // namespace

TEST(CopyFolder, IsGoneWhenTheProgramEndsWhateverTheEnd)
{
	TemporaryDirectory directory, temporary;
	writeFile(directory.file("figure.x"), figureModel(2));
	writeFile(directory.file("weight.x"), weightInfiniteFigure());

	// skincheck ends by itself, once with the copy drawn, once refused.
	const ChildResult drawn = runWithTemporary(directory.path(), temporary.path(),
		{ buildDirectory() + "/skincheck", "figure.x" });
	EXPECT_EQ(0, drawn.Code) << drawn.Output;
	EXPECT_TRUE(isEmpty(temporary));
	const ChildResult refused = runWithTemporary(directory.path(), temporary.path(),
		{ buildDirectory() + "/skincheck", "weight.x" });
	EXPECT_EQ(2, refused.Code) << refused.Output;
	EXPECT_TRUE(isEmpty(temporary));

	// The demo, while it runs, holds its copy in a folder of its own; its
	// window closed, or the demo ended by a signal, the folder is gone.
	for (bool signalled : { false, true })
	{
		DemoProcess demo("2\n1\n2\n", directory.path(), "TMPDIR=" + temporary.path(), { "--model", "figure.x" });
		const unsigned long window = demo.findWindow();
		ASSERT_NE(0u, window) << demo.errors();
		ASSERT_FALSE(isEmpty(temporary));
		const fs::path folder = fs::directory_iterator(temporary.path())->path();
		EXPECT_EQ(fs::perms::owner_all, fs::status(folder).permissions()) << "readable by its owner alone";
		if (signalled)
			kill(demo.pid(), SIGTERM);
		else
			demo.close(window);
		demo.wait(30);
		EXPECT_TRUE(isEmpty(temporary)) << (signalled ? "after SIGTERM" : "after the window closed");
	}
}

TEST(ModelTexture, ThatCannotBeReadIsNamedAndTheModelDrawnWithoutIt)
{
	TemporaryDirectory directory;
	writeFile(directory.file("figure.x"), figureModel(2, "paint.png"));
	writeFile(directory.file("paint.png"), "\x89PNG\r\n\x1a\n but not a picture");
	writeFile(directory.file("bare.x"), figureModel(2, "missing.png"));
	for (const char* model : { "figure.x", "bare.x" })
	{
		const ChildResult run = runWithTemporary(directory.path(), directory.path(),
			{ buildDirectory() + "/skincheck", model, "--out", "out" });
		EXPECT_EQ(ChildResult::Exited, run.End);
		EXPECT_EQ(0, run.Code) << run.Output;
		const std::string message = std::string(model) == "figure.x"
			? "The texture \"paint.png\" of the character model \"figure.x\" could not be read: "
				"the model is drawn without it."
			: "The texture \"missing.png\" of the character model \"bare.x\" could not be found: "
				"the model is drawn without it.";
		EXPECT_NE(std::string::npos, run.Output.find(message)) << run.Output;
	}
}

// Joint names that the binary .x form would read as numbers (a glTF or .b3d
// node may be called "0" or "1Hip") are replaced by made-up ones, and the
// copy still holds every joint and weight.
TEST(CopiedJointNames, ThatStartWithADigitAreMadeUp)
{
	xfile::Model model = bendingTube();
	auto numbered = [](const std::string& name) { return std::to_string(name.size()) + name; };
	for (xfile::Frame& frame : model.Frames)
		frame.Name = numbered(frame.Name);
	for (xfile::SkinWeights& skin : model.Meshes[0].Skin)
		skin.Joint = numbered(skin.Joint);
	for (xfile::Animation& animation : model.Animation.Animations)
		animation.Frame = numbered(animation.Frame);
	TemporaryDirectory folder, copies;
	writeFile(folder.file("model.b3d"), b3d::toB3d(model));
	const ChildResult child = copyWithDemo(folder.file("model.b3d").string(), copies.file("model.x").string());
	ASSERT_EQ(ChildResult::Exited, child.End);
	ASSERT_EQ(0, child.Code) << child.Output;

	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	auto* loaded = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(folder.file("model.b3d").c_str()));
	auto* copied = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(copies.file("model.x").c_str()));
	ASSERT_TRUE(loaded && copied);
	ASSERT_EQ(loaded->getJointCount(), copied->getJointCount());
	for (u32 j = 0; j < loaded->getJointCount(); ++j)
	{
		const scene::ISkinnedMesh::SJoint* a = loaded->getAllJoints()[j];
		const scene::ISkinnedMesh::SJoint* b = copied->getAllJoints()[j];
		const bool digit = isdigit(static_cast<unsigned char>(a->Name[0]));
		EXPECT_EQ(digit ? "Joint" + std::to_string(j) : std::string(a->Name.c_str()), b->Name.c_str());
		EXPECT_EQ(a->Weights.size(), b->Weights.size()) << a->Name.c_str();
		EXPECT_EQ(a->RotationKeys.size(), b->RotationKeys.size()) << a->Name.c_str();
	}
	device->drop();
}
