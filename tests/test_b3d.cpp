// The .b3d writer, read by the engine's own .b3d loader: each character
// written as .b3d poses every joint as its .x file does through the
// animation, frames turned and scaled at rest are placed alike, and the
// crowd of it looks the same.

#include "B3dWriter.h"
#include "CleanCopy.h"
#include "support/DemoProcess.h"
#include "support/Fixtures.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// The character written as model.x and model.b3d (with the dwarf's texture);
// the .x file in its binary form, whose floats are the model's own.
void writeBoth(const Character& character, const TemporaryDirectory& folder)
{
	writeFile(folder.file("model.x"), copyBytes(character.Model));
	writeFile(folder.file("model.b3d"), b3d::toB3d(character.Model));
	fs::copy_file(buildDirectory() + "/dwarf.tga", folder.file("dwarf.tga"));
}

// How far apart two matrices are, element by element, relative to their size.
float apart(const core::matrix4& a, const core::matrix4& b)
{
	float worst = 0;
	for (int i = 0; i < 16; ++i)
		worst = std::max(worst, std::abs(a[i] - b[i]) / (1 + std::abs(a[i])));
	return worst;
}
} // namespace

TEST(B3dFile, PosesEveryJointAsTheXFileDoesThroughTheAnimation)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	for (const Character& character : projectCharacters())
	{
		TemporaryDirectory folder;
		writeBoth(character, folder);
		auto* x = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(folder.file("model.x").c_str()));
		auto* b3d = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(folder.file("model.b3d").c_str()));
		ASSERT_TRUE(x && b3d) << character.Name;
		ASSERT_EQ(scene::EAMT_SKINNED, b3d->getMeshType());
		EXPECT_EQ(x->getFrameCount(), b3d->getFrameCount()) << character.Name;
		EXPECT_EQ(x->getJointCount() + 1, b3d->getJointCount()) << "the joints and the root node, for " << character.Name;
		const u32 last = x->getFrameCount() - 1;
		for (u32 frame : { 0u, last / 3, last / 2, last })
		{
			for (scene::ISkinnedMesh* mesh : { x, b3d })
			{
				mesh->animateMesh(f32(frame), 1);
				mesh->skinMesh(); // places the joints in the model
			}
			for (u32 j = 0; j < x->getJointCount(); ++j)
			{
				const scene::ISkinnedMesh::SJoint* a = x->getAllJoints()[j];
				const s32 found = b3d->getJointNumber(a->Name.c_str());
				ASSERT_GE(found, 0) << a->Name.c_str();
				const scene::ISkinnedMesh::SJoint* b = b3d->getAllJoints()[found];
				EXPECT_LT(apart(a->GlobalAnimatedMatrix, b->GlobalAnimatedMatrix), 1e-4f)
					<< character.Name << ", joint " << a->Name.c_str() << ", frame " << frame;
				EXPECT_LT(apart(a->GlobalInversedMatrix, b->GlobalInversedMatrix), 1e-4f)
					<< character.Name << ", joint " << a->Name.c_str() << ": the bind pose";
			}
		}
		device->getSceneManager()->getMeshCache()->clear();
	}
	device->drop();
}

// The engine builds a .b3d joint's place from a translation, a turn and a
// scale; the writer finds them in the frame's matrix. Turns near half a turn
// about each axis need their own arithmetic.
TEST(B3dFile, PlacesTurnedAndScaledFramesAsTheXFileDoes)
{
	struct Place
	{
		core::vector3df Degrees, Scale;
	};
	const Place places[] = { { { 30, 0, 0 }, { 1, 1, 1 } }, { { 179, 10, 0 }, { 2, 2, 2 } }, { { 0, 178, 5 }, { 1, 1, 1 } },
		{ { 3, 0, 179 }, { 0.5f, 0.5f, 0.5f } }, { { 90, 90, 0 }, { 1, 2, 3 } }, { { -120, 45, 200 }, { 3, 1, 0.25f } } };
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	for (const Place& place : places)
	{
		core::matrix4 translation, turn, scale;
		translation.setTranslation({ 1, 2, 3 });
		turn.setRotationDegrees(place.Degrees);
		scale.setScale(place.Scale);
		const core::matrix4 transform = translation * turn * scale;
		xfile::Model model = bendingTube();
		for (xfile::Frame& frame : model.Frames)
			std::copy(transform.pointer(), transform.pointer() + 16, frame.Transform.begin());
		model.Animation.Animations.clear(); // the place at rest

		TemporaryDirectory folder;
		writeFile(folder.file("model.x"), xfile::toText(model));
		writeFile(folder.file("model.b3d"), b3d::toB3d(model));
		auto* x = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(folder.file("model.x").c_str()));
		auto* b3d = static_cast<scene::ISkinnedMesh*>(device->getSceneManager()->getMesh(folder.file("model.b3d").c_str()));
		ASSERT_TRUE(x && b3d);
		for (u32 j = 0; j < x->getJointCount(); ++j)
		{
			const scene::ISkinnedMesh::SJoint* a = x->getAllJoints()[j];
			const scene::ISkinnedMesh::SJoint* b = b3d->getAllJoints()[b3d->getJointNumber(a->Name.c_str())];
			EXPECT_LT(apart(a->LocalMatrix, b->LocalMatrix), 1e-5f)
				<< "turned " << place.Degrees.X << ", " << place.Degrees.Y << ", " << place.Degrees.Z << " degrees";
		}
		device->getSceneManager()->getMeshCache()->clear();
	}
	device->drop();
}

bool glows(const xfile::Model& model)
{
	for (const xfile::Mesh& mesh : model.Meshes)
		for (const xfile::Material& material : mesh.Materials)
			if (material.Emissive.R > 0 || material.Emissive.G > 0 || material.Emissive.B > 0)
				return true;
	return false;
}

// The crowd out of step shows 42 frames of the walk at once, skinned by the
// engine. The .b3d loader keeps rotation keys as written, where the .x
// loader scales each to length 1, so the edges of the textured dwarves
// move by a pixel here and there. A .b3d material has no emissive colour:
// a model that glows is compared unlit only.
TEST(B3dFile, DrawsTheCrowdAsTheXFileDoesLitAndUnlit)
{
	for (const Character& character : projectCharacters())
	{
		TemporaryDirectory folder;
		writeBoth(character, folder);
		for (char lighting : { '1', '2' })
		{
			if (lighting == '1' && glows(character.Model))
				continue;
			RunOptions options{ '2', '2', lighting, true, { folder.file("model.x").string() } };
			unsigned glError = 0;
			video::IImage* fromX = renderCrowd(options, &glError);
			options.Models = { folder.file("model.b3d").string() };
			video::IImage* fromB3d = renderCrowd(options, &glError);
			ASSERT_TRUE(fromX && fromB3d);
			keepPicture(fromX, std::string("x-") + character.Name + "-" + lighting);
			keepPicture(fromB3d, std::string("b3d-") + character.Name + "-" + lighting);
			EXPECT_GT(fractionNotColour(fromX, ClearColour, 8), 0.01) << "the crowd is drawn";
			EXPECT_LT(differingFraction(fromX, fromB3d, 24), 0.005) << character.Name << ", lighting " << lighting;
			fromX->drop();
			fromB3d->drop();
		}
	}
}
