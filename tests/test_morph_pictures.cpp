// Morphing characters drawn: Blender's face, skinned and morphed, in every
// skinning mode, against a picture of the same face whose vertices are
// computed here by the formats' formulas from Blender's own evaluation of
// its shape keys (the shape, then the skin); and the unmorphed face, which
// must look different.

#include "BackBuffer.h"
#include "Demo.h"
#include "Pixels.h"
#include <hwskin/Morphing.h>
#include <hwskin/Skinning.h>
#include <hwskin/HWSkinCB.h>
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/Picking.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace irr;
namespace fs = std::filesystem;

namespace
{
// Pixels further apart than this in a channel differ.
const u32 Tolerance = 24;


// Blender's face at a frame it evaluated: its shape in the engine's space
// (glTF's z negated), by Blender's vertex number, and where its base was.
struct BlenderShape
{
	std::vector<core::vector3df> Basis, Shape;
};

BlenderShape blenderShape(float seconds)
{
	const nlohmann::json reference = nlohmann::json::parse(readFile(blenderFolder() / "face-reference.json"));
	const auto points = [](const nlohmann::json& list) {
		std::vector<core::vector3df> out;
		for (const nlohmann::json& p : list)
			out.emplace_back(p[0].get<float>(), p[1].get<float>(), -p[2].get<float>());
		return out;
	};
	BlenderShape shape;
	shape.Basis = points(reference["basis"]);
	for (const nlohmann::json& frame : reference["frames"])
		if (std::abs(frame["time"].get<float>() - seconds) < 1e-4f)
			shape.Shape = points(frame["positions"]);
	return shape;
}

// Blender's vertex with the base place nearest to `place`.
size_t nearest(const std::vector<core::vector3df>& basis, const core::vector3df& place)
{
	size_t found = 0;
	for (size_t b = 1; b < basis.size(); ++b)
		if (basis[b].getDistanceFromSQ(place) < basis[found].getDistanceFromSQ(place))
			found = b;
	return found;
}

// Puts a still mesh in the character's place, the character hidden: its
// own vertices (as at rest in `rest`, a mesh of the same buffers), each
// given Blender's shape and then, when `skinned`, moved by the joints the
// engine animated to `frame`, blended by the vertex's weights (glTF's
// skin: the sum of weight times joint matrix times the morphed place).
void showByFormula(IrrlichtDevice* device, const scene::IMesh* rest, const BlenderShape& blender, f32 frame,
	bool skinned)
{
	scene::ISceneManager* smgr = device->getSceneManager();
	auto* character = static_cast<scene::IAnimatedMeshSceneNode*>(smgr->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
	ASSERT_TRUE(character);
	scene::ISkinnedMesh* mesh = hwskin::skinnedMeshOf(character->getMesh());
	ASSERT_TRUE(mesh);
	mesh->animateMesh(frame, 1);
	mesh->skinMesh();
	scene::SMesh* still = new scene::SMesh();
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		const scene::IMeshBuffer* from = mesh->getMeshBuffer(b);
		// The face has no colours of its own: the loader's white, which the
		// vertex program's packing does not leave in the vertex's colour.
		for (u32 v = 0; v < from->getVertexCount(); ++v)
			buffer->Vertices.push_back(video::S3DVertex(
				blender.Shape.at(nearest(blender.Basis, rest->getMeshBuffer(b)->getPosition(v))), from->getNormal(v),
				video::SColor(255, 255, 255, 255), from->getTCoords(v)));
		for (u32 i = 0; i < from->getIndexCount(); ++i)
			buffer->Indices.push_back(from->getIndices()[i]);
		buffer->Material = character->getMaterial(b);
		buffer->Material.MaterialType = video::EMT_SOLID;
		still->addMeshBuffer(buffer);
		buffer->drop();
	}
	if (skinned)
	{
		std::vector<std::vector<core::vector3df>> sums(still->getMeshBufferCount());
		for (u32 b = 0; b < still->getMeshBufferCount(); ++b)
			sums[b].assign(still->getMeshBuffer(b)->getVertexCount(), core::vector3df());
		const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
		for (u32 j = 0; j < joints.size(); ++j)
		{
			const core::matrix4 pull = joints[j]->GlobalAnimatedMatrix * joints[j]->GlobalInversedMatrix;
			for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
			{
				const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
				core::vector3df moved = still->getMeshBuffer(weight.buffer_id)->getPosition(weight.vertex_id);
				pull.transformVect(moved);
				sums[weight.buffer_id][weight.vertex_id] += moved * weight.strength;
			}
		}
		for (u32 b = 0; b < still->getMeshBufferCount(); ++b)
			for (u32 v = 0; v < sums[b].size(); ++v)
				static_cast<scene::SMeshBuffer*>(still->getMeshBuffer(b))->Vertices[v].Pos = sums[b][v];
	}
	still->recalculateBoundingBox();
	scene::IMeshSceneNode* node = smgr->addMeshSceneNode(still, 0, -1, character->getPosition(),
		character->getRotation(), character->getScale());
	still->drop();
	node->setMaterialFlag(video::EMF_LIGHTING, false);
	character->setVisible(false);
}

// The face's vertices at rest, as the loader placed them: the model's mesh,
// whose vertices only the vertex program moves (the engine's characters
// each draw their own copy).
scene::IMesh* restOfFace(IrrlichtDevice* device)
{
	return device->getSceneManager()->getMesh((blenderFolder() / "face.glb").string().c_str());
}

struct FaceCase : NamedCase
{
	char SkinningKey;
	float Seconds; // into Talk, a time Blender evaluated
};

class MorphPictures : public ::testing::TestWithParam<FaceCase>
{
};
} // namespace

// Each mode draws the face as the formula places it, within a few pixels;
// the same face with its weights at 0 differs from it.
TEST_P(MorphPictures, EachModeDrawsTheFaceAsTheFormula)
{
	const FaceCase& c = GetParam();
	const RunOptions options{ '2', c.SkinningKey, '2', false, { (blenderFolder() / "face.glb").string() }, false };
	const f32 frame = c.Seconds * 25;
	const BlenderShape blender = blenderShape(c.Seconds);
	ASSERT_FALSE(blender.Shape.empty());
	const bool skinned = c.SkinningKey != '3';

	std::string drawnBy;
	video::IImage* drawn = renderLoneFigure(options, frame, nullptr, [&](IrrlichtDevice* device, const Framing&) {
		auto* character = static_cast<scene::IAnimatedMeshSceneNode*>(
			device->getSceneManager()->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
		ASSERT_TRUE(hwskin::morphsOf(character));
		if (c.SkinningKey == '1')
		{
			EXPECT_EQ(hwskin::AttachStatus::Hardware, HWSkinCB::instance()->status(character).Status);
		}
	});
	if (!drawn)
		GTEST_SKIP() << "no OpenGL display";
	video::IImage* formula = renderLoneFigure(options, frame, nullptr, [&](IrrlichtDevice* device, const Framing&) {
		scene::IMesh* rest = restOfFace(device);
		ASSERT_TRUE(rest);
		showByFormula(device, rest, blender, frame, skinned);
	});
	video::IImage* unmorphed = renderLoneFigure(options, frame, nullptr, [&](IrrlichtDevice* device, const Framing&) {
		hwskin::MorphWeights* weights = hwskin::morphsOf(device->getSceneManager()->getSceneNodeFromType(
			scene::ESNT_ANIMATED_MESH));
		ASSERT_TRUE(weights);
		weights->set("Smile", 0);
		weights->set("Blink", 0);
	});
	ASSERT_TRUE(formula && unmorphed);
	const std::string name = std::string("morph-") + c.Name;
	keepPicture(drawn, name);
	keepPicture(formula, name + "-formula");
	keepPicture(unmorphed, name + "-unmorphed");
	const double apart = differingFraction(drawn, formula, Tolerance);
	const double unmorphedApart = differingFraction(unmorphed, formula, Tolerance);
	EXPECT_LT(apart, 0.0005) << "the drawn face against the formula's";
	EXPECT_GT(unmorphedApart, 0.003) << "the unmorphed face looks like the morphed one";
	drawn->drop();
	formula->drop();
	unmorphed->drop();
}

// Unlit, the pictures show the face's outline, which Smile widens at the
// jaw (Blink closes the eyes, within it: the loader's tests check it).
INSTANTIATE_TEST_SUITE_P(Modes, MorphPictures, ::testing::Values(
	FaceCase{ { "HardwareStartingToSmile" }, '1', 0.25f },
	FaceCase{ { "HardwareSmiling" }, '1', 0.5f },
	FaceCase{ { "EngineStartingToSmile" }, '2', 0.25f },
	FaceCase{ { "EngineSmiling" }, '2', 0.5f },
	FaceCase{ { "UnskinnedStartingToSmile" }, '3', 0.25f },
	FaceCase{ { "UnskinnedSmiling" }, '3', 0.5f }), caseName<FaceCase>);

namespace
{
// The scenes a crowd of faces is drawn in.
struct CrowdCase : NamedCase
{
	bool Shadows;
	bool LevelsOfDetail;
};

// Each character of the crowd of faces holds weights of its own: Smile on
// every other one, Blink on every other pair (none: every weight 0).
void giveOwnWeights(IrrlichtDevice* device, bool ownWeights)
{
	core::array<scene::ISceneNode*> characters;
	device->getSceneManager()->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	for (u32 c = 0; c < characters.size(); ++c)
	{
		hwskin::MorphWeights* weights = hwskin::morphsOf(characters[c]);
		ASSERT_TRUE(weights);
		weights->set("Smile", ownWeights ? f32(c % 2) : 0.f);
		weights->set("Blink", ownWeights ? f32(c / 2 % 2) : 0.f);
	}
}

// The crowd of faces, each character holding its own weights (or none).
video::IImage* crowdOfFaces(char skinningKey, bool ownWeights, const CrowdCase& scene)
{
	RunOptions options{ '2', skinningKey, '1', true, { (blenderFolder() / "face.glb").string() } };
	options.Shadows = scene.Shadows;
	options.LevelsOfDetail = scene.LevelsOfDetail;
	unsigned glError = 0;
	video::IImage* crowd = renderCrowd(options, &glError, "", [&](IrrlichtDevice* device) {
		giveOwnWeights(device, ownWeights);
	});
	EXPECT_EQ(0u, glError);
	return crowd;
}

// The triangles drawn in a frame of the crowd of faces, each holding its
// own weights, seen from far away, at levels of detail or not; 0 without a
// display.
u32 farCrowdsTriangles(char skinningKey, bool levelsOfDetail)
{
	RunOptions options{ '2', skinningKey, '1', true, { (blenderFolder() / "face.glb").string() } };
	options.LevelsOfDetail = levelsOfDetail;
	unsigned glError = 0;
	u32 triangles = 0;
	video::IImage* crowd = renderCrowd(options, &glError, "", [&](IrrlichtDevice* device) {
		giveOwnWeights(device, true);
		scene::ICameraSceneNode* camera = device->getSceneManager()->getActiveCamera();
		camera->removeAnimators();
		camera->setPosition(camera->getTarget() + (camera->getPosition() - camera->getTarget()) * 10.f);
	}, &triangles);
	if (crowd)
		crowd->drop();
	EXPECT_EQ(0u, glError);
	return triangles;
}

// The crowd of faces, seen from above its front, drawn three frames one
// after another as every other character's targets go from 0 to 1 and back
// before each: each frame as it was drawn. Empty without a display.
std::vector<video::IImage*> smilesComingAndGoing(char skinningKey)
{
	holdDisplay();
	const RunOptions options{ '2', skinningKey, '1', false, { (blenderFolder() / "face.glb").string() } };
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return {};
	device->getTimer()->setTime(0);
	device->getTimer()->stop();
	if (!demo.buildScene())
		return {};
	holdCameraOverCrowd(device->getSceneManager()->getActiveCamera(), CrowdLayout(), demo.framing());
	core::array<scene::ISceneNode*> characters;
	device->getSceneManager()->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	std::vector<video::IImage*> frames;
	for (f32 smile : { 0.f, 1.f, 0.f })
	{
		for (u32 c = 0; c < characters.size(); ++c)
		{
			hwskin::MorphWeights* weights = hwskin::morphsOf(characters[c]);
			EXPECT_TRUE(weights);
			if (weights)
				for (const char* target : { "Smile", "Blink" })
					weights->set(target, c % 2 ? smile : 0.f);
		}
		device->run();
		drawFrame(device, [&] { frames.push_back(readBackBuffer(device->getVideoDriver())); });
	}
	return frames;
}

// The face's triangles as picking sees them, drawn by `skinningKey`'s mode
// at 0.5 s into Talk with every target held at `weight`.
std::vector<core::triangle3df> pickedFace(char skinningKey, f32 weight)
{
	const RunOptions options{ '2', skinningKey, '2', false, { (blenderFolder() / "face.glb").string() } };
	std::vector<core::triangle3df> triangles;
	video::IImage* drawn = renderLoneFigure(options, 0.5f * 25, nullptr, [&](IrrlichtDevice* device, const Framing&) {
		auto* character = static_cast<scene::IAnimatedMeshSceneNode*>(
			device->getSceneManager()->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
		hwskin::MorphWeights* weights = hwskin::morphsOf(character);
		ASSERT_TRUE(weights);
		weights->set("Smile", weight);
		weights->set("Blink", weight);
		hwskin::updateMorphs(character);
		scene::ITriangleSelector* selector = HWSkinCB::instance()->createTriangleSelector(character);
		triangles = selectedTriangles(selector);
		selector->drop();
	});
	if (drawn)
		drawn->drop();
	return triangles;
}
} // namespace

class MorphingCrowdIn : public ::testing::TestWithParam<CrowdCase>
{
};

// Every character of the crowd (clones of the first) keeps its own weights
// when the vertex program morphs it, as when the CPU does: at every level
// of detail, and in the shadows it casts.
TEST_P(MorphingCrowdIn, EachCharacterKeepsItsOwnWeights)
{
	const CrowdCase& scene = GetParam();
	video::IImage* hardware = crowdOfFaces('1', true, scene);
	if (!hardware)
		GTEST_SKIP() << "no OpenGL display";
	video::IImage* engine = crowdOfFaces('2', true, scene);
	video::IImage* unmorphed = crowdOfFaces('1', false, scene);
	ASSERT_TRUE(engine && unmorphed);
	const std::string name = std::string("morphing-crowd-") + scene.Name;
	keepPicture(hardware, name + "-hardware");
	keepPicture(engine, name + "-engine");
	keepPicture(unmorphed, name + "-unmorphed");
	EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.05) << "the crowd is in view";
	EXPECT_LT(differingFraction(hardware, engine, Tolerance), 0.001) << "the vertex program against the CPU";
	EXPECT_GT(differingFraction(unmorphed, engine, Tolerance), 0.003) << "the weights change the faces";
	for (video::IImage* image : { hardware, engine, unmorphed })
		image->drop();
}

// At levels of detail every character of the morphing crowd is drawn at
// its own level in every mode: also the clones that morph on the CPU, each
// drawing a copy of the model's mesh.
TEST(MorphingCrowd, IsDrawnAtLevelsOfDetailInEveryMode)
{
	const u32 full = farCrowdsTriangles('1', false);
	if (!full)
		GTEST_SKIP() << "no OpenGL display";
	const u32 hardware = farCrowdsTriangles('1', true);
	EXPECT_LT(hardware, 0.8 * full) << "most of the crowd is far away";
	for (char key : { '2', '3' })
	{
		const u32 triangles = farCrowdsTriangles(key, true);
		printf("mode %c: %u triangles at levels of detail; hardware %u, full detail %u\n", key, triangles,
			hardware, full);
		EXPECT_NEAR(double(triangles), double(hardware), 0.1 * (full - hardware)) << "mode " << key;
	}
}

INSTANTIATE_TEST_SUITE_P(Scenes, MorphingCrowdIn, ::testing::Values(
	CrowdCase{ { "Plain" }, false, false },
	CrowdCase{ { "LevelsOfDetail" }, false, true },
	CrowdCase{ { "Shadows" }, true, false }), caseName<CrowdCase>);

// Weights that come and go show in the very next frame, in the vertex
// program as on the CPU: a draw that morphs nothing takes a program without
// the targets, which gives way to the morphing one as weights come.
TEST(MorphingCrowd, WeightsThatComeAndGoShowInTheNextFrame)
{
	const std::vector<video::IImage*> hardware = smilesComingAndGoing('1');
	if (hardware.empty())
		GTEST_SKIP() << "no OpenGL display";
	const std::vector<video::IImage*> engine = smilesComingAndGoing('2');
	ASSERT_EQ(3u, hardware.size());
	ASSERT_EQ(3u, engine.size());
	for (video::IImage* frame : hardware)
		ASSERT_TRUE(frame);
	for (video::IImage* frame : engine)
		ASSERT_TRUE(frame);
	keepPicture(hardware[1], "smiles-coming-hardware");
	keepPicture(engine[1], "smiles-coming-engine");
	EXPECT_GT(differingFraction(engine[1], engine[0], Tolerance), 0.001) << "the smiles change the faces";
	for (size_t f = 0; f < 3; ++f)
		EXPECT_LT(differingFraction(hardware[f], engine[f], Tolerance), 0.0002) << "frame " << f;
	EXPECT_LT(differingFraction(hardware[2], hardware[0], Tolerance), 0.0002) << "the smiles gone again";
	for (const std::vector<video::IImage*>* frames : { &hardware, &engine })
		for (video::IImage* frame : *frames)
			frame->drop();
}

// Picking sees the face morphed and skinned as it is drawn: the vertex
// program's copy posed on the CPU is morphed as the engine's own mesh is.
TEST(MorphingCrowd, PickingSeesTheMorphedFace)
{
	const std::vector<core::triangle3df> hardware = pickedFace('1', 1), engine = pickedFace('2', 1);
	if (engine.empty())
		GTEST_SKIP() << "no OpenGL display";
	const std::vector<core::triangle3df> unmorphed = pickedFace('2', 0);
	ASSERT_EQ(engine.size(), hardware.size());
	core::aabbox3df box(engine[0].pointA);
	for (const core::triangle3df& t : engine)
		box.addInternalPoint(t.pointA);
	const f32 size = box.getExtent().getLength();
	EXPECT_LT(farthestApart(hardware, engine), 1e-4f * size);
	EXPECT_GT(farthestApart(unmorphed, engine), 1e-2f * size) << "the targets move the face";
}

namespace
{
// The lone face, lit, at 0.5 s into Talk with both targets held at `weight`,
// drawn by `skinningKey`'s mode, with or without the ground and the shadow
// the face casts on it. The light that casts shadows stands still above the
// face's right back; the camera looks from above its left front, where the
// shadow falls. (The face is not closed, so its stencil shadow shows only
// from some places.)
video::IImage* loneFace(char skinningKey, f32 weight, bool shadows)
{
	RunOptions options{ '2', skinningKey, '1', false, { (blenderFolder() / "face.glb").string() } };
	options.Shadows = shadows;
	return renderLoneFigure(options, 0.5f * 25, nullptr, [&](IrrlichtDevice* device, const Framing& framing) {
		scene::ISceneManager* smgr = device->getSceneManager();
		core::array<scene::ISceneNode*> lights;
		smgr->getSceneNodesFromType(scene::ESNT_LIGHT, lights);
		for (u32 l = 0; l < lights.size(); ++l)
			if (static_cast<scene::ILightSceneNode*>(lights[l])->getLightData().CastShadows)
			{
				lights[l]->removeAnimators();
				lights[l]->setPosition(framing.place(225, 180, 125));
			}
		smgr->getActiveCamera()->setPosition(framing.place(-60, 150, -60));
		smgr->getActiveCamera()->setTarget(framing.place(0, 0, 30));
		auto* character = static_cast<scene::IAnimatedMeshSceneNode*>(
			smgr->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
		hwskin::MorphWeights* weights = hwskin::morphsOf(character);
		ASSERT_TRUE(weights);
		weights->set("Smile", weight);
		weights->set("Blink", weight);
	});
}
} // namespace

// The crowd of faces holding their own weights, with shadows, seen from high
// above its front: the faces and the ground between them, in one another's
// shadows.
video::IImage* shadowsOfTheCrowd(char skinningKey)
{
	RunOptions options{ '2', skinningKey, '1', true, { (blenderFolder() / "face.glb").string() } };
	options.Shadows = true;
	unsigned glError = 0;
	video::IImage* crowd = renderCrowd(options, &glError, "", [&](IrrlichtDevice* device) {
		giveOwnWeights(device, true);
		scene::ICameraSceneNode* camera = device->getSceneManager()->getActiveCamera();
		camera->removeAnimators();
		const core::vector3df centre = camera->getTarget();
		camera->setPosition(centre + core::vector3df(-20, 300, -120) * (camera->getPosition() - centre).getLength() / 300.f);
	});
	EXPECT_EQ(0u, glError);
	return crowd;
}

// The shadow a face casts on the ground is the morphed face's, in the vertex
// program as on the CPU: the smile moves pixels of the ground that the face
// itself does not cover.
TEST(MorphingShadow, FallsOnTheGroundAsTheMorphedFace)
{
	video::IImage* hardware = loneFace('1', 1.f, true);
	if (!hardware)
		GTEST_SKIP() << "no OpenGL display";
	video::IImage* engine = loneFace('2', 1.f, true);
	video::IImage* unmorphed = loneFace('2', 0.f, true);
	video::IImage* plain = loneFace('2', 1.f, false);
	video::IImage* plainUnmorphed = loneFace('2', 0.f, false);
	ASSERT_TRUE(engine && unmorphed && plain && plainUnmorphed);
	for (auto [image, name] : { std::pair(hardware, "hardware"), std::pair(engine, "engine"),
			 std::pair(unmorphed, "unmorphed"), std::pair(plain, "no-shadow"),
			 std::pair(plainUnmorphed, "no-shadow-unmorphed") })
		keepPicture(image, std::string("morphing-shadow-") + name);
	EXPECT_LT(differingFraction(hardware, engine, Tolerance), 0.0005) << "the vertex program against the CPU";
	// Pixels the smile changes with shadows but not without them: the
	// shadow's.
	const core::dimension2du size = engine->getDimension();
	u32 shadowOnly = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
			shadowOnly += channelDistance(engine->getPixel(x, y), unmorphed->getPixel(x, y)) > Tolerance
				&& channelDistance(plain->getPixel(x, y), plainUnmorphed->getPixel(x, y)) <= Tolerance;
	EXPECT_GT(shadowOnly, 200u) << "pixels of the ground the morphed face's shadow changes";
	std::cout << shadowOnly << " pixels of the ground change with the smile's shadow; hardware against engine: "
			  << differingFraction(hardware, engine, Tolerance) << "\n";
	for (video::IImage* image : { hardware, engine, unmorphed, plain, plainUnmorphed })
		image->drop();
}

// Every character of a morphing crowd casts the shadow of its own shape and
// pose, in the vertex program as on the CPU: also a clone, which casts the
// shadow of the mesh it draws from its first frame on.
TEST(MorphingShadow, EveryCharacterCastsItsOwn)
{
	video::IImage* hardware = shadowsOfTheCrowd('1');
	if (!hardware)
		GTEST_SKIP() << "no OpenGL display";
	video::IImage* engine = shadowsOfTheCrowd('2');
	ASSERT_TRUE(engine);
	keepPicture(hardware, "morphing-crowd-shadows-hardware");
	keepPicture(engine, "morphing-crowd-shadows-engine");
	const double apart = differingFraction(hardware, engine, Tolerance);
	std::cout << "hardware against engine: " << apart << "\n";
	EXPECT_LT(apart, 0.0002);
	hardware->drop();
	engine->drop();
}
