// The skinning callback against small skinned meshes built in code and
// stand-ins for the driver, the clock and the renderer services.

#include "Direct3D9Constants.h"
#include "DualQuaternion.h"
#include <hwskin/HWSkinCB.h>
#include "JointPalette.h"
#include "PaletteChunks.h"
#include "support/Cases.h"
#include "support/Console.h"
#include "support/DemoProcess.h"
#include "support/MeshBuffers.h"
#include "support/SkinningFixture.h"
#include "support/StandIns.h"
#include "support/TemporaryDirectory.h"
#include "VertexOrder.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace irr;
using namespace hwskin;


TEST(HWSkinCBInstance, IsMadeOnceAndShared)
{
	HWSkinCB* first = HWSkinCB::instance();
	EXPECT_EQ(first, HWSkinCB::instance());
	EXPECT_EQ(1, first->getReferenceCount());
}

struct PackingCase : NamedCase
{
	u32 JointCount;
	std::vector<WeightRecord> Weights;
	std::vector<u32> Expected; // the colours of vertices 0, 1, ...
};

class Packing : public SkinningTest, public ::testing::WithParamInterface<PackingCase>
{
};

TEST_P(Packing, WritesJointNumbersIntoTheColourChannels)
{
	const PackingCase& c = GetParam();
	scene::IAnimatedMeshSceneNode* node = makeNode(c.JointCount, {});
	// Records naming what does not exist get past the engine's own checks
	// only after the mesh is finished.
	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	mesh->setHardwareSkinning(true);
	for (const WeightRecord& record : c.Weights)
	{
		scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(mesh->getAllJoints()[record.Joint]);
		weight->buffer_id = record.Buffer;
		weight->vertex_id = record.Vertex;
		weight->strength = record.Strength;
	}

	const u32 palette = direct3D9PaletteSize(AffineJointRows);
	EXPECT_EQ("Joint Num: " + std::to_string(c.JointCount) + ", current limit is " + std::to_string(palette) + " joints.\n",
		printedBy([&] { Callback->attachToNode(Device, node, 17); }));
	for (u32 v = 0; v < c.Expected.size(); ++v)
		EXPECT_EQ(c.Expected[v], colour(node, v)) << "vertex " << v;
}

INSTANTIATE_TEST_SUITE_P(Cases, Packing, ::testing::Values(
	PackingCase{ "NoWeightClearsTheColour", 2, { { 1, 0, 1 } }, { 0, packed(2, 0, 0, 0), 0, 0 } },
	PackingCase{ "JointIndexZeroIsNumberOne", 1, { { 0, 0, 0 } }, { packed(1, 0, 0, 0), 0, 0, 0 } },
	PackingCase{ "FifthJointIsDropped", 5,
		{ { 4, 0, 0 }, { 0, 0, 0 }, { 3, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } },
		{ packed(1, 2, 3, 4), 0, 0, 0 } },
	PackingCase{ "SameJointTwiceTakesTwoChannels", 3, { { 2, 0, 3 }, { 2, 0, 3 } },
		{ 0, 0, 0, packed(3, 3, 0, 0) } },
	// More joints than a palette holds: the buffer is a chunk of its own,
	// numbering the joints it needs from 1, and only its triangle's vertices.
	PackingCase{ "JointsPastThePaletteAreNumberedInTheirChunk", 257, { { 255, 0, 0 }, { 256, 0, 0 }, { 3, 0, 2 } },
		{ packed(2, 3, 0, 0), 0, packed(1, 0, 0, 0) } },
	PackingCase{ "RecordsOutsideTheMeshAreSkipped", 2,
		{ { 0, 0, 4 }, { 0, 7, 0 }, { 0, 0, 0xffffffffu }, { 1, 0, 2 } },
		{ 0, 0, packed(2, 0, 0, 0), 0 } },
	PackingCase{ "SixtyJointsAreNotRefused", 60, { { 59, 0, 1 } }, { 0, packed(60, 0, 0, 0), 0, 0 } }),
	caseName<PackingCase>);

struct WeightsCase : NamedCase
{
	std::vector<f32> Strengths; // of joints 0, 1, ... on vertex 0
	u32 Expected;               // the packed colour of vertex 0
	std::vector<f32> Weights;   // the weights of the packed joints, in channel order
};

class Weights : public SkinningTest, public ::testing::WithParamInterface<WeightsCase>
{
};

TEST_P(Weights, TravelWithTheJointsScaledToSumToOne)
{
	const WeightsCase& c = GetParam();
	std::vector<WeightRecord> records;
	for (u32 j = 0; j < c.Strengths.size(); ++j)
		records.push_back({ j, 0, 0, c.Strengths[j] });
	scene::IAnimatedMeshSceneNode* node = makeNode(c.Strengths.size(), records);
	attachQuietly(node);

	const video::S3DVertexTangents& vertex = packedVertex(node, 0);
	EXPECT_EQ(c.Expected, vertex.Color.color);
	// The first three weights travel in the tangent; the fourth is what is left.
	const f32 travelling[4] = { vertex.Tangent.X, vertex.Tangent.Y, vertex.Tangent.Z,
		1.f - vertex.Tangent.X - vertex.Tangent.Y - vertex.Tangent.Z };
	for (u32 k = 0; k < 4; ++k)
	{
		// An empty fourth channel is left whatever remains; it moves nothing.
		if (k < c.Weights.size() || k < 3)
		{
			EXPECT_NEAR(k < c.Weights.size() ? c.Weights[k] : 0.f, travelling[k], 1e-6f) << "channel " << k;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, Weights, ::testing::Values(
	WeightsCase{ "OneJointWeighsOne", { 0.4f }, packed(1, 0, 0, 0), { 1 } },
	WeightsCase{ "UnequalWeightsKeepTheirRatio", { 0.3f, 0.1f }, packed(1, 2, 0, 0), { 0.75f, 0.25f } },
	WeightsCase{ "FourUnequal", { 0.4f, 0.3f, 0.2f, 0.1f }, packed(1, 2, 3, 4), { 0.4f, 0.3f, 0.2f, 0.1f } },
	WeightsCase{ "FifthAndStrongestIsKept", { 0.1f, 0.1f, 0.1f, 0.1f, 0.6f }, packed(1, 2, 3, 5),
		{ 0.1f / 0.9f, 0.1f / 0.9f, 0.1f / 0.9f, 0.6f / 0.9f } },
	WeightsCase{ "EqualWeakestGoLaterFirst", { 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.2f }, packed(1, 3, 5, 6),
		{ 0.25f, 0.25f, 0.25f, 0.25f } },
	WeightsCase{ "WeightlessJointsPullNothing", { 0.f, 0.f }, 0, {} }),
	caseName<WeightsCase>);

// The model's colour travels in the binormal, for the vertex program to hand
// on; a model whose vertices are not all opaque has its programs built to read
// the alpha packed beside the blue, and forgetting the model gives it back.
struct ColourCase : NamedCase
{
	video::SColor Colour;
	core::vector3df Binormal;
	bool VertexAlpha;
};

class ModelColour : public SkinningTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(ModelColour, TravelsInTheBinormal)
{
	const ColourCase& c = GetParam();
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 2 } }, 4, 1, c.Colour);
	attachQuietly(node);
	for (u32 v = 0; v < 4; ++v)
	{
		const video::S3DVertexTangents& vertex = packedVertex(node, v);
		EXPECT_FLOAT_EQ(c.Binormal.X, vertex.Binormal.X) << "vertex " << v;
		EXPECT_FLOAT_EQ(c.Binormal.Y, vertex.Binormal.Y) << "vertex " << v;
		EXPECT_FLOAT_EQ(c.Binormal.Z, vertex.Binormal.Z) << "vertex " << v;
	}
	EXPECT_EQ(packed(1, 0, 0, 0), packedVertex(node, 2).Color.color);
	ASSERT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	EXPECT_EQ(c.VertexAlpha, Device->Driver.Gpu.Registrations[0].Program.find("#define VertexAlpha 1") != std::string::npos);

	ASSERT_TRUE(Callback->forget(node->getMesh()));
	EXPECT_EQ(c.Colour.color, skinnedMesh(node)->getMeshBuffers()[0]->getVertex(0)->Color.color) << "given back";
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelColour, ::testing::Values(
	ColourCase{ { "Opaque" }, video::SColor(255, 204, 102, 51), core::vector3df(0.8f, 0.4f, 0.2f), false },
	ColourCase{ { "SeeThrough" }, video::SColor(77, 204, 102, 51), core::vector3df(0.8f, 0.4f, 256 * 77 + 51), true },
	ColourCase{ { "InvisibleWhite" }, video::SColor(0, 255, 255, 255), core::vector3df(1, 1, 255), true }),
	caseName<ColourCase>);

// The largest packed alpha and blue stay exact, and come back as they went.
TEST(PackedColour, EveryAlphaAndBlueComesBack)
{
	for (u32 alpha = 0; alpha < 256; ++alpha)
		for (u32 blue = 0; blue < 256; ++blue)
		{
			const video::SColor colour(alpha, 255 - blue, blue / 2, blue);
			ASSERT_EQ(colour.color, unpackedColour(packedColour(colour, true), true).color) << alpha << " " << blue;
		}
}

// Under Direct3D 9 the engine feeds a tangent vertex to the vertex program
// as position, normal, colour and three texture coordinate sets; the HLSL
// program must read the joints, weights and colour where they are packed.
TEST_F(SkinningTest, Direct3D9VertexInputIsWhatThePackedVertexHolds)
{
	Device->Driver.Type = video::EDT_DIRECT3D9;
	scene::IAnimatedMeshSceneNode* node = makeNode(2, { { 0, 0, 0, 0.75f }, { 1, 0, 0, 0.25f } }, 4, 1,
		video::SColor(255, 102, 51, 204));
	attachQuietly(node);
	ASSERT_EQ("HWSkin.hlsl", Device->Driver.Gpu.Registrations.at(0).File);
	const video::S3DVertexTangents& vertex = packedVertex(node, 0);
	EXPECT_EQ(packed(1, 2, 0, 0), vertex.Color.color);
	EXPECT_EQ(core::vector3df(0.75f, 0.25f, 0), vertex.Tangent);
	EXPECT_EQ(core::vector3df(0.4f, 0.2f, 0.8f), vertex.Binormal);

	std::smatch block;
	const std::string source = readFile("HWSkin.hlsl");
	ASSERT_TRUE(std::regex_search(source, block, std::regex("struct VertexInput\\s*\\{([^}]*)\\}")));
	std::map<std::string, std::string> inputs; // semantic -> type
	const std::string members = block[1];
	const std::regex member("(\\w+)\\s+\\w+\\s*:\\s*(\\w+)\\s*;");
	for (std::sregex_iterator m(members.begin(), members.end(), member), end; m != end; ++m)
		inputs[(*m)[2]] = (*m)[1];
	const std::map<std::string, std::string> tangentVertex = { { "POSITION", "float4" }, { "NORMAL", "float3" },
		{ "COLOR0", "float4" }, { "TEXCOORD0", "float2" }, { "TEXCOORD1", "float3" }, { "TEXCOORD2", "float3" } };
	EXPECT_EQ(tangentVertex, inputs);
}

TEST_F(SkinningTest, LightingIsTakenFromTheFirstMaterial)
{
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } }, 4, 2);
	node->getMaterial(0).Lighting = false;
	node->getMaterial(1).Lighting = true;
	Device->Driver.Type = video::EDT_OPENGL;
	attachQuietly(node);
	EXPECT_EQ("HWSkinV.glsl", Device->Driver.Gpu.Registrations.at(0).File);
}

struct FallbackCase : NamedCase
{
	bool DualQuaternion;
	s32 HlslType, AssemblyType;        // what the engine answers for each
	std::vector<std::string> Files;    // registered, in order
	s32 MaterialType;                  // the node's material afterwards
	std::vector<std::string> Messages; // on standard error
};

class Fallback : public SkinningTest, public ::testing::WithParamInterface<FallbackCase>
{
};

// Under Direct3D 9 an HLSL program that cannot be built is followed by its
// assembly twin (linear blend only); when nothing is built, the engine skins
// an unchanged mesh.
TEST_P(Fallback, Direct3D9ProgramsAreTriedInTurn)
{
	const FallbackCase& c = GetParam();
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } }, 4, 2);
	node->setMaterialFlag(video::EMF_LIGHTING, false);
	Device->Driver.Gpu.MaterialType = c.HlslType;
	Device->Driver.Gpu.AssemblyMaterialType = c.AssemblyType;
	Callback->blendDualQuaternions(c.DualQuaternion);
	std::string printed;
	const std::string errors = errorsOf([&] { printed = printedBy([&] { Callback->attachToNode(Device, node, 17); }); });
	std::vector<std::string> files;
	for (const RecordingGpuServices::Registration& registration : Device->Driver.Gpu.Registrations)
		files.push_back(registration.File);
	EXPECT_EQ(c.Files, files);
	for (const std::string& message : c.Messages)
		EXPECT_NE(std::string::npos, errors.find(message)) << errors;
	if (c.Messages.empty())
	{
		EXPECT_EQ("", errors);
	}

	const bool skinned = c.MaterialType != video::EMT_SOLID;
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		EXPECT_EQ(c.MaterialType, node->getMaterial(i).MaterialType);
	EXPECT_EQ(skinned ? packed(1, 0, 0, 0) : 0xffffffffu, colour(node, 0)) << "joint 1 in the red channel, or untouched";
	EXPECT_EQ(skinned ? video::EVT_TANGENTS : video::EVT_STANDARD,
		skinnedMesh(node)->getMeshBuffers()[0]->getVertexType());
	EXPECT_EQ(skinned, printed.find("Joint Num: 1, current limit is ") != std::string::npos) << printed;
	EXPECT_EQ(c.DualQuaternion && c.HlslType >= 0, Callback->blendsDualQuaternions());
	if (!files.empty() && files.back() == "HWSkin.vsh")
	{
		const RecordingGpuServices::Registration& assembly = Device->Driver.Gpu.Registrations.back();
		EXPECT_EQ(0u, assembly.Program.find("#define MaxJoints 1\n#line 1\nvs_2_0\n")) << assembly.Program.substr(0, 80);
		EXPECT_EQ("", assembly.PixelFile) << "the fixed-function pixel stage textures it";
		EXPECT_EQ(Callback, assembly.Callback);
		EXPECT_EQ(video::EMT_SOLID, assembly.BaseMaterial);
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, Fallback, ::testing::Values(
	FallbackCase{ { "HlslBuilt" }, false, 30, 31, { "HWSkin.hlsl" }, 30, {} },
	FallbackCase{ { "AssemblyAfterHlsl" }, false, -1, 31, { "HWSkin.hlsl", "HWSkin.vsh" }, 31,
		{ "The vertex program \"HWSkin.hlsl\" could not be built: its vs.2.0 assembly twin \"HWSkin.vsh\" is tried." } },
	FallbackCase{ { "NeitherBuilt" }, false, -1, -1, { "HWSkin.hlsl", "HWSkin.vsh" }, video::EMT_SOLID,
		{ "\"HWSkin.hlsl\" could not be built: its vs.2.0 assembly twin",
			"The vertex program \"HWSkin.vsh\" could not be built: the engine skins the crowd instead." } },
	// The assembly program blends linearly only.
	FallbackCase{ { "DualQuaternionHasNoTwin" }, true, -1, 31, { "HWSkin.hlsl" }, video::EMT_SOLID,
		{ "The vertex program \"HWSkin.hlsl\" could not be built: the engine skins the crowd instead." } }),
	caseName<FallbackCase>);

TEST_F(SkinningTest, AMissingVertexProgramIsNotRegistered)
{
	io::IFileSystem* files = Real->getFileSystem();
	const io::path workingDirectory = files->getWorkingDirectory();
	files->changeWorkingDirectoryTo("/");
	scene::IAnimatedMeshSceneNode* node = makeNode(1, { { 0, 0, 0 } });
	const std::string errors = errorsOf([&] { Callback->attachToNode(Device, node, 17); });
	files->changeWorkingDirectoryTo(workingDirectory);
	EXPECT_NE(std::string::npos, errors.find("\"HWSkin.hlsl\" is missing or empty"));
	EXPECT_TRUE(Device->Driver.Gpu.Registrations.empty());
	EXPECT_EQ(video::EMT_SOLID, node->getMaterial(0).MaterialType);
}

// A mesh the vertex program cannot skin is left as the engine draws it, and
// the next model is prepared as if it had not been attached.
TEST_F(SkinningTest, ANodeWithoutSkinnedMeshOrJointsIsLeftAlone)
{
	scene::IMesh* cube = Real->getSceneManager()->getGeometryCreator()->createCubeMesh();
	scene::SAnimatedMesh* animated = new scene::SAnimatedMesh(cube);
	cube->drop();
	scene::IAnimatedMeshSceneNode* unskinned = Real->getSceneManager()->addAnimatedMeshSceneNode(animated);
	animated->drop();
	scene::IAnimatedMeshSceneNode* jointless = makeNode(0, {});

	EXPECT_EQ("The model \"(unnamed)\" is not a skinned mesh: the engine draws it without the vertex program.\n",
		errorsOf([&] { Callback->attachToNode(Device, unskinned, 17); }));
	EXPECT_EQ("The model \"(unnamed)\" has no joints: the engine draws it without the vertex program.\n",
		errorsOf([&] { Callback->attachToNode(Device, jointless, 17); }));
	EXPECT_TRUE(Device->Driver.Gpu.Registrations.empty());
	EXPECT_EQ(video::EMT_SOLID, unskinned->getMaterial(0).MaterialType);
	EXPECT_EQ(video::EMT_SOLID, jointless->getMaterial(0).MaterialType);
	EXPECT_EQ(0xffffffffu, colour(jointless, 0)) << "the vertices are not packed";
	EXPECT_EQ(video::EVT_STANDARD, skinnedMesh(jointless)->getMeshBuffers()[0]->getVertexType());
	EXPECT_FALSE(uploadsPalette(draw(100))) << "no model to draw";

	scene::IAnimatedMeshSceneNode* skinned = makeNode(1, { { 0, 0, 0 } });
	attachQuietly(skinned);
	ASSERT_EQ(1u, Device->Driver.Gpu.Registrations.size());
	EXPECT_EQ(0, Device->Driver.Gpu.Registrations[0].UserData) << "the first model prepared";
	EXPECT_TRUE(uploadsPalette(draw(117)));
}

// Attaches a one-joint mesh under the given renderer and lighting.
class Constants : public SkinningTest
{
protected:
	void attach(video::E_DRIVER_TYPE driver, bool lighting, u32 interval = 17, u32 joints = 1,
		bool dualQuaternion = false, bool hlslFails = false)
	{
		Device->Driver.Type = driver;
		Device->Driver.Gpu.MaterialType = hlslFails ? -1 : 30;
		Callback->blendDualQuaternions(dualQuaternion);
		scene::IAnimatedMeshSceneNode* node = makeNode(joints, {});
		node->setMaterialFlag(video::EMF_LIGHTING, lighting);
		errorsOf([&] { attachQuietly(node, interval); });
		Mesh = skinnedMesh(node);
	}

	scene::ISkinnedMesh* Mesh = 0;
};

struct ConstantsCase : NamedCase
{
	video::E_DRIVER_TYPE Driver;
	bool Lighting;
	std::vector<std::string> Names;
	std::vector<size_t> Counts;
	bool HlslFails = false; // the assembly program runs
};

class ConstantOrder : public Constants, public ::testing::WithParamInterface<ConstantsCase>
{
};

TEST_P(ConstantOrder, NamesAndSizesPerRendererAndLighting)
{
	const ConstantsCase& c = GetParam();
	attach(c.Driver, c.Lighting, 17, 3, false, c.HlslFails);
	const RecordingServices services = draw(1000);
	EXPECT_EQ(c.Names, services.names());
	for (size_t i = 0; i < c.Counts.size() && i < services.Constants.size(); ++i)
		EXPECT_EQ(c.Counts[i], services.Constants[i].Floats.size()) << c.Names[i];
	// Between palette uploads only the per-draw constants remain.
	std::vector<std::string> perDraw(c.Names.begin(), c.Names.end() - 1);
	EXPECT_EQ(perDraw, draw(1005).names());
}

INSTANTIATE_TEST_SUITE_P(Renderers, ConstantOrder, ::testing::Values(
	ConstantsCase{ "OpenGLUnlit", video::EDT_OPENGL, false, { "JointTransform" }, { 36 } },
	ConstantsCase{ "OpenGLLit", video::EDT_OPENGL, true, { "JointTransform" }, { 36 } },
	ConstantsCase{ "Direct3D9Unlit", video::EDT_DIRECT3D9, false, { "mWorldViewProj", "JointTransform" }, { 16, 36 } },
	ConstantsCase{ "Direct3D9Lit", video::EDT_DIRECT3D9, true,
		{ "mWorldViewProj", "mWorld", "lightPosArray", "lightColorArray", "lightAttenuationArray", "lightAmbientArray",
			"sceneColour", "JointTransform" },
		{ 16, 16, 32, 32, 32, 32, 4, 36 } },
	// The assembly program's registers, as its header lists them.
	ConstantsCase{ "Direct3D9AssemblyUnlit", video::EDT_DIRECT3D9, false, { "c0", "c44" }, { 16, 36 }, true },
	ConstantsCase{ "Direct3D9AssemblyLit", video::EDT_DIRECT3D9, true,
		{ "c0", "c4", "c8", "c16", "c24", "c32", "c40", "c44" }, { 16, 16, 32, 32, 32, 32, 4, 36 }, true }),
	caseName<ConstantsCase>);

TEST_F(Constants, TransformsAreProjectionViewWorld)
{
	attach(video::EDT_DIRECT3D9, true);
	core::matrix4& view = Device->Driver.Transforms[video::ETS_VIEW];
	core::matrix4& world = Device->Driver.Transforms[video::ETS_WORLD];
	core::matrix4& projection = Device->Driver.Transforms[video::ETS_PROJECTION];
	view.setRotationDegrees(core::vector3df(10, 20, 30));
	view.setTranslation(core::vector3df(1, 2, 3));
	world.setScale(core::vector3df(2, 3, 4));
	world.setTranslation(core::vector3df(5, 6, 7));
	projection.buildProjectionMatrixPerspectiveFovLH(1.f, 4.f / 3.f, 1.f, 100.f);

	const RecordingServices services = draw(1000);
	const core::matrix4 expected = projection * view * world;
	for (int i = 0; i < 16; ++i)
	{
		EXPECT_FLOAT_EQ(expected[i], services.Constants[0].Floats[i]) << "element " << i;
		EXPECT_FLOAT_EQ(world[i], services.Constants[1].Floats[i]) << "element " << i;
	}
}

// What Direct3D 9's fixed-function pipeline would light with: each light's
// position, diffuse colour, attenuation and range (its radius), its ambient
// colour on the material's, and the scene colour; entries beyond the lights
// are black and out of range.
TEST_F(Constants, LightsAreHandedOnAsTheFixedFunctionPipelineHasThem)
{
	attach(video::EDT_DIRECT3D9, true);
	for (int i = 0; i < 4; ++i)
	{
		video::SLight light;
		light.Position = core::vector3df(f32(i), 10.f + i, 20.f + i);
		light.DiffuseColor = video::SColorf(0.1f * i, 0.2f, 0.3f, 0.f);
		light.AmbientColor = video::SColorf(0.5f, 0.25f, 0.1f * i, 1.f);
		light.Attenuation = core::vector3df(1.f, 0.1f * i, 0.01f);
		light.Radius = 100.f + i;
		Device->Driver.Lights.push_back(light);
	}
	Real->getSceneManager()->setAmbientLight(video::SColorf(0.2f, 0.4f, 0.6f));
	video::SMaterial material;
	material.EmissiveColor = video::SColor(255, 51, 0, 102);
	material.AmbientColor = video::SColor(255, 255, 128, 0);
	Callback->OnSetMaterial(material);

	const RecordingServices services = draw(1000);
	ASSERT_EQ(8u, services.Constants.size());
	const std::vector<f32>& positions = services.Constants[2].Floats;
	const std::vector<f32>& colours = services.Constants[3].Floats;
	const std::vector<f32>& fading = services.Constants[4].Floats;
	const std::vector<f32>& ambients = services.Constants[5].Floats;
	const f32 materialGreen = 128 / 255.f;
	for (int e = 0; e < 8; ++e)
	{
		SCOPED_TRACE(e);
		const bool present = e < 4;
		const std::vector<f32> position = { present ? f32(e) : 0.f, present ? 10.f + e : 0.f, present ? 20.f + e : 0.f };
		const std::vector<f32> colour = { present ? 0.1f * e : 0.f, present ? 0.2f : 0.f, present ? 0.3f : 0.f, 0.f };
		const std::vector<f32> fade = { 1.f, present ? 0.1f * e : 0.f, present ? 0.01f : 0.f, present ? 100.f + e : -1.f };
		const std::vector<f32> ambient = { present ? 0.5f : 0.f, present ? 0.25f * materialGreen : 0.f, 0.f,
			present ? 1.f : 0.f };
		for (int k = 0; k < 4; ++k)
		{
			if (k < 3)
			{
				EXPECT_FLOAT_EQ(position[k], positions[4 * e + k]);
			}
			EXPECT_FLOAT_EQ(colour[k], colours[4 * e + k]);
			EXPECT_FLOAT_EQ(fade[k], fading[4 * e + k]);
			EXPECT_FLOAT_EQ(ambient[k], ambients[4 * e + k]);
		}
	}
	// Emissive plus the material's ambient under the scene's.
	const std::vector<f32> sceneColour = { 0.2f + 0.2f, 0.4f * materialGreen, 0.4f, 1.f };
	ASSERT_EQ("sceneColour", services.Constants[6].Name);
	for (int k = 0; k < 4; ++k)
		EXPECT_NEAR(sceneColour[k], services.Constants[6].Floats[k], 1e-6f) << k;
}

TEST_F(Constants, OnlyTheFirstEightLightsArePassed)
{
	attach(video::EDT_DIRECT3D9, true);
	for (int i = 0; i < 10; ++i)
	{
		video::SLight light;
		light.Position = core::vector3df(f32(i + 1), 0, 0);
		Device->Driver.Lights.push_back(light);
	}
	const RecordingServices services = draw(1000);
	ASSERT_EQ(32u, services.Constants[2].Floats.size());
	EXPECT_FLOAT_EQ(8.f, services.Constants[2].Floats[28]);
}

struct IntervalCase : NamedCase
{
	u32 Interval;
	std::vector<std::pair<u32, bool>> Draws; // real time, palette uploaded
};

class Interval : public Constants, public ::testing::WithParamInterface<IntervalCase>
{
};

TEST_P(Interval, PaletteIsUploadedAtMostOncePerInterval)
{
	attach(video::EDT_DIRECT3D9, false, GetParam().Interval);
	for (const std::pair<u32, bool>& d : GetParam().Draws)
	{
		const RecordingServices services = draw(d.first);
		EXPECT_EQ(d.second, uploadsPalette(services)) << "at " << d.first << " ms";
		EXPECT_EQ("mWorldViewProj", services.Constants.at(0).Name) << "at " << d.first << " ms";
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, Interval, ::testing::Values(
	IntervalCase{ "FirstCallOnceTheClockReachesTheInterval", 17, { { 16, false }, { 17, true } } },
	IntervalCase{ "HoldsFor5AndUploadsAt17", 17, { { 100, true }, { 105, false }, { 116, false }, { 117, true } } },
	IntervalCase{ "ClockWrapAround", 17, { { 0xfffffffau, true }, { 10, false }, { 11, true } } },
	IntervalCase{ "ZeroUploadsEveryCall", 0, { { 0, true }, { 0, true }, { 1, true } } }),
	caseName<IntervalCase>);

TEST_F(Constants, AttachingWithIntervalZeroKeepsTheCurrentInterval)
{
	attach(video::EDT_OPENGL, false, 17);
	attach(video::EDT_OPENGL, false, 0);
	EXPECT_TRUE(uploadsPalette(draw(100)));
	EXPECT_FALSE(uploadsPalette(draw(110)));
}

TEST_F(Constants, PaletteEntryIsAnimatedTimesInversedBindPose)
{
	attach(video::EDT_OPENGL, false, 17, 2);
	scene::ISkinnedMesh::SJoint* joint = Mesh->getAllJoints()[1];
	joint->GlobalAnimatedMatrix.makeIdentity();
	joint->GlobalAnimatedMatrix.setTranslation(core::vector3df(1, 2, 3));
	joint->GlobalInversedMatrix.makeIdentity();
	joint->GlobalInversedMatrix.setScale(core::vector3df(2, 2, 2));

	// Three rows a joint, each row a coordinate of the moved point.
	const std::vector<f32> palette = draw(1000).Constants.at(0).Floats;
	ASSERT_EQ(24u, palette.size());
	const f32 expected[12] = { 2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3 };
	for (int i = 0; i < 12; ++i)
		EXPECT_FLOAT_EQ(expected[i], palette[12 + i]) << "element " << i;
}

struct PaletteLayoutCase : NamedCase
{
	video::E_DRIVER_TYPE Driver;
	bool HlslFails; // the assembly program reads registers
	const char* Constant;
};

class PaletteLayout : public Constants, public ::testing::WithParamInterface<PaletteLayoutCase>
{
};

// Every joint takes three rows of four floats, and the program's dot product
// of row r with a point (x, y, z, 1) is coordinate r of the point moved by
// the joint's skinning matrix (rotated, scaled, shifted).
TEST_P(PaletteLayout, ThreeRowsAJointThatMoveAPointAsTheJointsMatrix)
{
	const u32 joints = 3;
	attach(GetParam().Driver, false, 17, joints, false, GetParam().HlslFails);
	std::vector<core::matrix4> skinning;
	for (u32 j = 0; j < joints; ++j)
	{
		scene::ISkinnedMesh::SJoint* joint = Mesh->getAllJoints()[j];
		joint->GlobalAnimatedMatrix.setRotationDegrees(core::vector3df(30.f * j, 45, 10));
		joint->GlobalAnimatedMatrix.setTranslation(core::vector3df(1, 2.f + j, 3));
		joint->GlobalInversedMatrix.makeIdentity();
		joint->GlobalInversedMatrix.setScale(core::vector3df(1, 2, 0.5f + j));
		joint->GlobalInversedMatrix.setTranslation(core::vector3df(-4, 0, 1));
		skinning.push_back(joint->GlobalAnimatedMatrix * joint->GlobalInversedMatrix);
	}
	const RecordingServices services = draw(1000);
	ASSERT_FALSE(services.Constants.empty());
	const RecordingServices::Constant& palette = services.Constants.back();
	EXPECT_EQ(GetParam().Constant, palette.Name);
	ASSERT_EQ(joints * 3 * 4, palette.Floats.size());
	for (u32 j = 0; j < joints; ++j)
		for (const core::vector3df& point : { core::vector3df(0, 0, 0), core::vector3df(1, -2, 3), core::vector3df(-5, 7, 2) })
		{
			core::vector3df moved;
			skinning[j].transformVect(moved, point);
			const f32 coordinates[3] = { moved.X, moved.Y, moved.Z };
			for (u32 r = 0; r < 3; ++r)
			{
				const f32* row = &palette.Floats[4 * (3 * j + r)];
				EXPECT_NEAR(coordinates[r], row[0] * point.X + row[1] * point.Y + row[2] * point.Z + row[3], 1e-4f)
					<< "joint " << j << " row " << r;
			}
		}
}

INSTANTIATE_TEST_SUITE_P(Renderers, PaletteLayout, ::testing::Values(
	PaletteLayoutCase{ { "OpenGL" }, video::EDT_OPENGL, false, "JointTransform" },
	PaletteLayoutCase{ { "Direct3D9" }, video::EDT_DIRECT3D9, false, "JointTransform" },
	PaletteLayoutCase{ { "Direct3D9Assembly" }, video::EDT_DIRECT3D9, true, "c44" }),
	caseName<PaletteLayoutCase>);

TEST_F(Constants, DualQuaternionPaletteHoldsEachJointsMotionInTwoRows)
{
	attach(video::EDT_OPENGL, false, 17, 2, true);
	EXPECT_TRUE(Callback->blendsDualQuaternions());
	scene::ISkinnedMesh::SJoint* joint = Mesh->getAllJoints()[1];
	joint->GlobalAnimatedMatrix.setRotationDegrees(core::vector3df(30, 90, 0));
	joint->GlobalAnimatedMatrix.setTranslation(core::vector3df(1, 2, 3));
	joint->GlobalInversedMatrix.makeIdentity();
	joint->GlobalInversedMatrix.setTranslation(core::vector3df(0, 0, 1));
	const core::matrix4 skinning = joint->GlobalAnimatedMatrix * joint->GlobalInversedMatrix;

	// The rotation (x, y, z, w), then the dual part: a unit dual quaternion
	// that moves points as the skinning matrix does.
	const std::vector<f32> palette = draw(1000).Constants.at(0).Floats;
	ASSERT_EQ(16u, palette.size());
	DualQuaternion motion;
	std::copy(palette.begin() + 8, palette.begin() + 12, motion.Real);
	std::copy(palette.begin() + 12, palette.end(), motion.Dual);
	EXPECT_NEAR(1.f, realDot(motion, motion), 1e-5);
	for (const core::vector3df& point : { core::vector3df(0, 0, 0), core::vector3df(1, -2, 5), core::vector3df(-3, 4, 0.5f) })
	{
		core::vector3df expected;
		skinning.transformVect(expected, point);
		const core::vector3df moved = transformPoint(motion, point);
		EXPECT_LT(moved.getDistanceFrom(expected), 1e-4) << point.X << " " << point.Y << " " << point.Z;
	}
	const f32 standingStill[8] = { 0, 0, 0, 1, 0, 0, 0, 0 };
	for (int i = 0; i < 8; ++i)
		EXPECT_NEAR(standingStill[i], palette[i], 1e-6) << "the joint standing still, element " << i;
}

TEST_F(Constants, AScaledJointKeepsTheLinearBlendAndSaysSo)
{
	Device->Driver.Type = video::EDT_OPENGL;
	scene::IAnimatedMeshSceneNode* node = makeNode(2, {});
	skinnedMesh(node)->getAllJoints()[1]->GlobalAnimatedMatrix.setScale(core::vector3df(1, 1.1f, 1));
	Callback->blendDualQuaternions(true);
	const std::string errors = errorsOf([&] { attachQuietly(node); });
	EXPECT_NE(std::string::npos, errors.find("hardware skinning blends this model linearly")) << errors;
	EXPECT_FALSE(Callback->blendsDualQuaternions());
	EXPECT_EQ(24u, draw(1000).Constants.at(0).Floats.size()) << "three rows a joint";
	const std::string& program = Device->Driver.Gpu.Registrations.back().Program;
	EXPECT_EQ(std::string::npos, program.find("#define DualQuaternion")) << program.substr(0, 80);
	EXPECT_NE(std::string::npos, program.find("#define MaxJoints 2\n#define Lighting 1\n#line")) << "the model's two joints, linearly";
}

TEST_F(Constants, ArrayRefusedByItsNameIsSetByItsFirstElement)
{
	attach(video::EDT_OPENGL, false, 17, 2);
	Device->Timer.RealTime = 1000;
	RecordingServices services(&Device->Driver);
	services.Refused.insert("JointTransform");
	Callback->OnSetConstants(&services, 0);
	ASSERT_EQ((std::vector<std::string>{ "JointTransform", "JointTransform[0]" }), services.names());
	EXPECT_EQ(services.Constants[0].Floats, services.Constants[1].Floats);
	EXPECT_EQ(24u, services.Constants[1].Floats.size());
}

// The palette follows the pose drawn: every draw is at a device time (the
// frame's) and a real time, with the only joint moved to a pose.
struct PoseStep
{
	u32 Time;
	u32 RealTime;
	f32 Pose; // the joint's translation along x
	bool Uploaded;
};

struct PoseCase : NamedCase
{
	std::vector<PoseStep> Steps;
};

class PoseFollowing : public Constants, public ::testing::WithParamInterface<PoseCase>
{
};

TEST_P(PoseFollowing, UploadsEveryPoseOnlyWhileTheCrowdIsOutOfStep)
{
	attach(video::EDT_OPENGL, false, 17);
	scene::ISkinnedMesh::SJoint* joint = Mesh->getAllJoints()[0];
	for (const PoseStep& step : GetParam().Steps)
	{
		Device->Timer.Time = step.Time;
		Device->Timer.RealTime = step.RealTime;
		joint->GlobalAnimatedMatrix.makeIdentity();
		joint->GlobalAnimatedMatrix.setTranslation(core::vector3df(step.Pose, 0, 0));
		RecordingServices services(&Device->Driver);
		Callback->OnSetConstants(&services, 0);
		const std::string at = "pose " + std::to_string(step.Pose) + " at " + std::to_string(step.Time) + " ms";
		ASSERT_EQ(step.Uploaded, uploadsPalette(services)) << at;
		if (step.Uploaded)
		{
			EXPECT_FLOAT_EQ(step.Pose, services.Constants.back().Floats.at(3)) << at;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, PoseFollowing, ::testing::Values(
	PoseCase{ "InStepOncePerInterval", { { 100, 100, 1, true }, { 100, 100, 1, false }, { 100, 101, 1, false },
		{ 105, 105, 2, false }, { 105, 106, 2, false }, { 117, 117, 3, true }, { 117, 118, 3, false } } },
	PoseCase{ "SecondPoseInAFrameIsUploaded", { { 100, 100, 1, true }, { 100, 101, 2, true },
		{ 100, 101, 1, true }, { 100, 102, 1, false } } },
	PoseCase{ "OutOfStepHoldsIntoTheNextFrame", { { 100, 100, 1, true }, { 100, 101, 2, true },
		{ 105, 105, 3, true }, { 105, 106, 3, false }, { 105, 106, 4, true } } },
	PoseCase{ "AFrameInStepEndsIt", { { 100, 100, 1, true }, { 100, 101, 2, true }, { 105, 105, 3, true },
		{ 105, 106, 3, false }, { 110, 110, 4, false }, { 110, 111, 4, false }, { 117, 117, 5, true } } },
	PoseCase{ "FirstDrawOfAFrameAloneIsNoVerdict", { { 100, 100, 1, true }, { 105, 105, 2, false },
		{ 105, 106, 2, false }, { 110, 110, 3, false } } },
	PoseCase{ "FramesSetOnAStoppedClock", { { 50, 100, 1, true }, { 50, 120, 1, true }, { 50, 125, 2, true },
		{ 50, 126, 2, false }, { 50, 127, 3, true } } }),
	caseName<PoseCase>);

// --- The palette's size: as many joints as the renderer's constants hold
// besides the rest, three rows of four floats to a joint, never more than a
// colour channel can number.

struct PaletteSizeCase : NamedCase
{
	u32 Joints;   // what the computation gives
	u32 Expected;
};

class PaletteSize : public ::testing::TestWithParam<PaletteSizeCase>
{
};

TEST_P(PaletteSize, FitsTheRenderersConstants)
{
	EXPECT_EQ(GetParam().Expected, GetParam().Joints);
}

INSTANTIATE_TEST_SUITE_P(Renderers, PaletteSize, ::testing::Values(
	// (256 registers - 8 for the transforms - 32 for the lights - 1 for the
	// scene colour - 4 for literals) / 3
	PaletteSizeCase{ "Direct3D9", direct3D9PaletteSize(AffineJointRows), 70 },
	PaletteSizeCase{ "Direct3D9TwoRowsAJoint", direct3D9PaletteSize(2), 105 },
	// (1024 components / 4 - 32 for the rest) / 3
	PaletteSizeCase{ "OpenGL1024Components", openGLPaletteSize(1024, AffineJointRows), 74 },
	PaletteSizeCase{ "OpenGLLeast", openGLPaletteSize(512, AffineJointRows), 32 },
	PaletteSizeCase{ "OpenGLLargeStopsAtTheChannels", openGLPaletteSize(16384, AffineJointRows), 255 },
	PaletteSizeCase{ "NoRoomNoJoints", jointsFitting(20, 32, AffineJointRows), 0 }),
	caseName<PaletteSizeCase>);

struct DefineCase : NamedCase
{
	const char* Program;
	std::vector<const char*> Switches;
	const char* Expected;
};

class PaletteDefine : public ::testing::TestWithParam<DefineCase>
{
};

TEST_P(PaletteDefine, StandsBeforeTheProgramTextAfterItsVersion)
{
	EXPECT_EQ(GetParam().Expected, withPaletteSize(GetParam().Program, 76, GetParam().Switches));
}

INSTANTIATE_TEST_SUITE_P(Programs, PaletteDefine, ::testing::Values(
	DefineCase{ "Glsl", "#version 110\nuniform vec4 a;\n", {},
		"#version 110\n#define MaxJoints 76\n#line 2\nuniform vec4 a;\n" },
	DefineCase{ "Hlsl", "float4 a;\n", {}, "#define MaxJoints 76\n#line 1\nfloat4 a;\n" },
	DefineCase{ "GlslDualQuaternion", "#version 110\nuniform vec4 a;\n", { "DualQuaternion" },
		"#version 110\n#define MaxJoints 76\n#define DualQuaternion 1\n#line 2\nuniform vec4 a;\n" },
	DefineCase{ "HlslDualQuaternion", "float4 a;\n", { "DualQuaternion" },
		"#define MaxJoints 76\n#define DualQuaternion 1\n#line 1\nfloat4 a;\n" },
	DefineCase{ "AssemblyLit", "vs_2_0\n", { "Lighting" }, "#define MaxJoints 76\n#define Lighting 1\n#line 1\nvs_2_0\n" },
	DefineCase{ "GlslLitNormalizedVertexAlpha", "#version 110\n", { "Lighting", "NormalizeNormals", "VertexAlpha" },
		"#version 110\n#define MaxJoints 76\n#define Lighting 1\n#define NormalizeNormals 1\n#define VertexAlpha 1\n"
		"#line 2\n" }),
	caseName<DefineCase>);

TEST_F(SkinningTest, TheVertexProgramIsBuiltWithItsPaletteSizeAndBlend)
{
	for (bool dualQuaternion : { false, true })
		for (video::E_DRIVER_TYPE driver : { video::EDT_DIRECT3D9, video::EDT_OPENGL })
		{
			Device->Driver.Type = driver;
			Callback->blendDualQuaternions(dualQuaternion);
			// A model of more joints than a palette holds gets the renderer's
			// palette size, a smaller one a palette of its own joints.
			const u32 rows = dualQuaternion ? DualQuaternionJointRows : AffineJointRows;
			const u32 largest = paletteSize(&Device->Driver, rows);
			for (u32 joints : { 300u, 7u })
			{
				attachQuietly(makeNode(joints, { { 0, 0, 0 } }));
				const std::string define = "#define MaxJoints " + std::to_string(core::min_(joints, largest)) + "\n"
					+ (dualQuaternion ? "#define DualQuaternion 1\n" : "#define Lighting 1\n#line");
				const std::string& program = Device->Driver.Gpu.Registrations.back().Program;
				EXPECT_NE(std::string::npos, program.find(define)) << program.substr(0, 80);
				EXPECT_NE(std::string::npos, program.find("JointTransform[MaxJoints * " + std::to_string(rows) + "]"));
				EXPECT_EQ(dualQuaternion, Callback->blendsDualQuaternions());
			}
		}
}

// --- Chunks: a mesh of more joints than a palette holds is drawn in
// chunks, each with its own palette, and the engine's material tells the
// callback which chunk it draws.

class Chunks : public SkinningTest
{
protected:
	// Five joints, vertex v pulled by joint v alone; triangles 0 1 2 and
	// 2 3 4, in one buffer. With three joints a palette, the second triangle
	// needs a chunk of its own, and vertex 2 is in both.
	scene::IAnimatedMeshSceneNode* twoChunkNode()
	{
		Callback->limitPalette(3);
		std::vector<WeightRecord> weights;
		for (u32 v = 0; v < 5; ++v)
			weights.push_back({ v, 0, v, 1.f });
		return makeNode(5, weights, 5, 1, video::SColor(0xffffffff), { 0, 1, 2, 2, 3, 4 });
	}

	// One draw of the given material of the node.
	RecordingServices drawMaterial(scene::IAnimatedMeshSceneNode* node, u32 material, u32 realTime)
	{
		Callback->OnSetMaterial(node->getMaterial(material));
		return draw(realTime);
	}
};

TEST_F(Chunks, ABufferIsSplitWhereItsTrianglesNeedMoreJointsThanAPalette)
{
	scene::IAnimatedMeshSceneNode* node = twoChunkNode();
	Device->Driver.Type = video::EDT_OPENGL;
	node->setMaterialFlag(video::EMF_LIGHTING, true);
	EXPECT_EQ("Joint Num: 5, current limit is 3 joints.\n", printedBy([&] { Callback->attachToNode(Device, node, 17); }));

	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	ASSERT_EQ(2u, mesh->getMeshBufferCount());
	for (u32 b = 0; b < 2; ++b)
	{
		scene::SSkinMeshBuffer* buffer = mesh->getMeshBuffers()[b];
		ASSERT_EQ(3u, buffer->getVertexCount()) << "buffer " << b;
		ASSERT_EQ(3u, buffer->getIndexCount()) << "buffer " << b;
		// Each chunk numbers its own joints from 1: vertex 2 is joint 3 in
		// the first and joint 1 in the second.
		for (u32 v = 0; v < 3; ++v)
			EXPECT_EQ(packed(v + 1, 0, 0, 0), colour(node, v, b)) << "buffer " << b << " vertex " << v;
		EXPECT_EQ(2.f * b, buffer->getVertex(0)->Pos.X) << "vertex " << 2 * b << " starts the chunk";
	}
	// The copies of vertex 2 both follow joint 2.
	const core::array<scene::ISkinnedMesh::SWeight>& shared = mesh->getAllJoints()[2]->Weights;
	ASSERT_EQ(2u, shared.size());
	EXPECT_EQ(0u, shared[0].buffer_id);
	EXPECT_EQ(2u, shared[0].vertex_id);
	EXPECT_EQ(1u, shared[1].buffer_id);
	EXPECT_EQ(0u, shared[1].vertex_id);

	// The node has a material for each chunk, its own settings kept.
	ASSERT_EQ(2u, node->getMaterialCount());
	for (u32 m = 0; m < 2; ++m)
	{
		EXPECT_EQ(30, node->getMaterial(m).MaterialType) << "material " << m;
		EXPECT_TRUE(node->getMaterial(m).Lighting) << "material " << m;
		EXPECT_EQ(f32(m), node->getMaterial(m).MaterialTypeParam2) << "material " << m;
	}
	EXPECT_EQ("HWSkinV_lights.glsl", Device->Driver.Gpu.Registrations.at(0).File);
}

TEST_F(Chunks, EachChunkDrawsWithItsOwnPaletteReadOncePerInterval)
{
	scene::IAnimatedMeshSceneNode* node = twoChunkNode();
	Device->Driver.Type = video::EDT_OPENGL;
	attachQuietly(node);
	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	auto pose = [&](f32 shift) {
		for (u32 j = 0; j < 5; ++j)
			mesh->getAllJoints()[j]->GlobalAnimatedMatrix.setTranslation(core::vector3df(j + shift, 0, 0));
	};
	// The x translations of the palette's joints: the fourth float of each
	// joint's first row.
	auto shifts = [](const RecordingServices& services) {
		std::vector<f32> result;
		const std::vector<f32>& floats = services.Constants.at(0).Floats;
		for (size_t row = 0; row < floats.size(); row += 12)
			result.push_back(floats[row + 3]);
		return result;
	};
	pose(0);
	Device->Timer.Time = 100;
	EXPECT_EQ((std::vector<f32>{ 2, 3, 4 }), shifts(drawMaterial(node, 1, 100)));
	EXPECT_EQ((std::vector<f32>{ 0, 1, 2 }), shifts(drawMaterial(node, 0, 101)));
	EXPECT_TRUE(drawMaterial(node, 0, 102).Constants.empty()) << "the palette is loaded";

	// A new pose in the next frame, before the interval is up: the chunks
	// keep swapping the palettes of the pose read.
	pose(10);
	Device->Timer.Time = 110;
	EXPECT_EQ((std::vector<f32>{ 2, 3, 4 }), shifts(drawMaterial(node, 1, 110)));
	EXPECT_EQ((std::vector<f32>{ 0, 1, 2 }), shifts(drawMaterial(node, 0, 111)));
	Device->Timer.Time = 120;
	EXPECT_EQ((std::vector<f32>{ 12, 13, 14 }), shifts(drawMaterial(node, 1, 120))) << "the interval is up";
	EXPECT_EQ((std::vector<f32>{ 10, 11, 12 }), shifts(drawMaterial(node, 0, 121)));
}

TEST_F(Chunks, AMeshWithinThePaletteStaysOneChunk)
{
	Callback->limitPalette(5);
	scene::IAnimatedMeshSceneNode* node = makeNode(5, { { 4, 0, 0 }, { 3, 0, 4 } }, 5, 1,
		video::SColor(0xffffffff), { 0, 1, 2, 2, 3, 4 });
	attachQuietly(node);
	EXPECT_EQ(1u, skinnedMesh(node)->getMeshBufferCount());
	EXPECT_EQ(packed(5, 0, 0, 0), colour(node, 0));
	EXPECT_EQ(packed(4, 0, 0, 0), colour(node, 4));
	EXPECT_EQ(0.f, node->getMaterial(0).MaterialTypeParam2);
}

// A triangle needing more joints than a palette holds cannot be drawn even in
// chunks: the model is left to the engine, unchanged, and a model whose
// triangles fit is prepared after it as ever.
TEST_F(Chunks, ATriangleNeedingMoreJointsThanAPaletteLeavesTheModelToTheEngine)
{
	Callback->limitPalette(3);
	scene::IAnimatedMeshSceneNode* node = makeNode(5,
		{ { 0, 0, 0, 0.5f }, { 1, 0, 0, 0.5f }, { 2, 0, 1, 0.5f }, { 3, 0, 1, 0.5f }, { 4, 0, 2 } });
	std::string printed;
	const std::string errors = errorsOf([&] { printed = printedBy([&] { Callback->attachToNode(Device, node, 17); }); });
	EXPECT_EQ("A triangle of the model \"(unnamed)\" needs 5 joints, more than the 3 one draw holds, even in chunks: "
		"the engine skins it.\n", errors);
	EXPECT_EQ("", printed);
	EXPECT_TRUE(Device->Driver.Gpu.Registrations.empty());
	EXPECT_EQ(video::EMT_SOLID, node->getMaterial(0).MaterialType);
	EXPECT_EQ(video::EVT_STANDARD, skinnedMesh(node)->getMeshBuffers()[0]->getVertexType()) << "left as loaded";
	EXPECT_FALSE(Callback->blendsDualQuaternions());

	attachQuietly(twoChunkNode());
	EXPECT_EQ(1u, Device->Driver.Gpu.Registrations.size());
}

// --- Direct3D 9: the HLSL program and the callback's constants for the
// largest palette, lit, fit vs_2_0's 256 constant registers. glslang's HLSL
// front end compiles the program and lays out its constants as the Direct3D
// compiler does, a register for each float3 or float4 and four for a matrix.

namespace
{
// glslang on a vertex program file, run in a temporary folder, which takes
// what it writes.
Ended compileWithGlslang(const std::string& options, const std::string& file)
{
	const TemporaryDirectory out;
	return runCommand(out.path(), std::string(GLSLANG_BIN) + " " + options + " " + file);
}

// The program's numbers, which the compiler keeps in constant registers too:
// their distinct values, four to a register.
u32 literalRegisters(const std::string& source)
{
	const std::string code = std::regex_replace(source, std::regex("//[^\n]*"), "");
	std::set<double> values;
	const std::regex number("(^|[^\\w.])(\\d+\\.?\\d*|\\.\\d+)");
	for (std::sregex_iterator m(code.begin(), code.end(), number), end; m != end; ++m)
		values.insert(std::stod((*m)[2]));
	return u32(values.size() + 3) / 4;
}
} // namespace

struct BlendCase : NamedCase
{
	bool DualQuaternion;
	u32 Rows;
};

class LargestPalette : public Constants, public ::testing::WithParamInterface<BlendCase>
{
};

TEST_P(LargestPalette, Direct3D9LargestLitPaletteFitsVs20)
{
	const u32 rows = GetParam().Rows;
	const u32 joints = direct3D9PaletteSize(rows);
	const Ended compiled = compileWithGlslang("-D -V -S vert -e vertexMain -q -o HWSkin-largest.spv -DLighting=1 -DMaxJoints="
		+ std::to_string(joints) + (GetParam().DualQuaternion ? " -DDualQuaternion=1" : ""),
		buildDirectory() + "/HWSkin.hlsl");
	const std::string& output = compiled.Output;
	ASSERT_EQ(0, compiled.ExitCode) << output;

	// Every constant the callback sets, at its size, in the program's layout.
	attach(video::EDT_DIRECT3D9, true, 17, joints, GetParam().DualQuaternion);
	const RecordingServices services = draw(1000);
	u32 uniformRegisters = 0;
	for (const RecordingServices::Constant& constant : services.Constants)
	{
		std::smatch declared;
		ASSERT_TRUE(std::regex_search(output, declared, std::regex("\n" + constant.Name + ": offset \\d+, type (\\w+), size (\\d+)")))
			<< constant.Name << " is not in the program:\n" << output;
		const bool matrix = declared[1] == "8b5c";
		const u32 registers = std::stoi(declared[2]) * (matrix ? 4 : 1);
		EXPECT_EQ(registers * 4, constant.Floats.size()) << constant.Name;
		uniformRegisters += registers;
	}
	std::smatch block;
	ASSERT_TRUE(std::regex_search(output, block, std::regex("\\$Global: offset -?\\d+, type \\w+, size (\\d+)")));
	EXPECT_EQ(uniformRegisters, std::stoul(block[1]) / 16) << "the program has no constants the callback leaves unset";

	const u32 literals = literalRegisters(readFile("HWSkin.hlsl"));
	const u32 used = uniformRegisters + literals;
	RecordProperty("Registers", std::to_string(used));
	printf("%u joints: %u of vs_2_0's 256 constant registers\n", joints, used);
	EXPECT_LE(used, 256u);
	// The palette leaves four registers to the literal numbers, used or not.
	const u32 literalReserve = 4;
	EXPECT_LE(literals, literalReserve);
	EXPECT_GT(uniformRegisters + literalReserve + rows, 256u) << "one joint more would fit";
}

INSTANTIATE_TEST_SUITE_P(Blends, LargestPalette, ::testing::Values(
	BlendCase{ { "Linear" }, false, AffineJointRows }, BlendCase{ { "DualQuaternion" }, true, DualQuaternionJointRows }),
	caseName<BlendCase>);

// Nothing on Linux assembles HWSkin.vsh (its pictures are checked under
// Wine): here its text is held to the registers the callback fills.
TEST(AssemblyProgram, ReadsTheRegistersTheCallbackFills)
{
	const std::string program = readFile("HWSkin.vsh");
	ASSERT_EQ(0u, program.find("vs_2_0\n"));

	const u32 sceneEnd = SceneColourConstant.Register + SceneColourConstant.Registers;
	const u32 palette = PaletteConstant.Register;
	std::set<u32> literals;
	const std::regex def("\ndef c(\\d+),");
	for (std::sregex_iterator m(program.begin(), program.end(), def), end; m != end; ++m)
		literals.insert(std::stoul((*m)[1]));
	EXPECT_EQ((std::set<u32>{ sceneEnd, sceneEnd + 1, sceneEnd + 2 }), literals) << "between the scene colour and the palette";
	EXPECT_EQ(palette, sceneEnd + Direct3D9LiteralRegisters - 1);
	EXPECT_NE(std::string::npos, program.find("MaxJoints")) << "the palette size comes from the callback";

	// Joint n (1 to MaxJoints) is read relative to 3n from three bases; the
	// lights' four arrays relative to the light loop's counter, which runs
	// over all eight.
	std::set<u32> bases, lightBases, direct;
	const std::regex read("\\bc(\\d+)(\\[(a0\\.x|aL)\\])?");
	const std::string code = std::regex_replace(program, std::regex("//[^\n]*"), "");
	for (std::sregex_iterator m(code.begin(), code.end(), read), end; m != end; ++m)
		(!(*m)[2].matched ? direct : (*m)[3] == "aL" ? lightBases : bases).insert(std::stoul((*m)[1]));
	EXPECT_EQ((std::set<u32>{ palette - 3, palette - 2, palette - 1 }), bases);
	EXPECT_LE(palette + AffineJointRows * direct3D9PaletteSize(AffineJointRows), 256u);
	EXPECT_EQ((std::set<u32>{ LightPositionConstant.Register, LightColourConstant.Register,
		LightAttenuationConstant.Register, LightAmbientConstant.Register }), lightBases);
	EXPECT_NE(std::string::npos, program.find("\ndefi i0, " + std::to_string(Direct3D9Lights) + ", 0, 1,"));
	// Every other register read is one the callback sets, or a literal.
	std::set<u32> expected(literals);
	for (u32 r = 0; r < LightPositionConstant.Register; ++r)
		expected.insert(r);
	expected.insert(SceneColourConstant.Register);
	EXPECT_EQ(expected, direct);

	// vs_2_0 holds at most 256 instructions; with lighting every line counts.
	u32 instructions = 0;
	const std::regex instruction("\\s*(mov|mova|mul|mad|add|sub|dp3|dp4|rcp|rsq|frc|sge|slt|min|max|loop|endloop)\\b.*");
	std::istringstream lines(code);
	for (std::string line; std::getline(lines, line);)
		instructions += std::regex_match(line, instruction);
	RecordProperty("Instructions", std::to_string(instructions));
	EXPECT_GT(instructions, 64u) << "the instructions are counted";
	EXPECT_LE(instructions, 256u);
}

struct CompileCase : NamedCase
{
	const char* File;
	const char* Options;
	u32 Joints;
	// Put in front of the program's text after its version line, as the
	// library puts the morphing's (which takes version 130).
	const char* Front = nullptr;
};

class VertexProgram : public ::testing::TestWithParam<CompileCase>
{
};

TEST_P(VertexProgram, CompilesAtItsPaletteSize)
{
	const CompileCase& c = GetParam();
	std::string file = c.File;
	const TemporaryDirectory joined;
	if (c.Front)
	{
		const std::string program = readFile(std::filesystem::path(buildDirectory()) / c.File);
		ASSERT_EQ(0u, program.find("#version 110\n"));
		file = joined.file(c.File).string();
		writeFile(file, "#version 130\n" + readFile(std::filesystem::path(buildDirectory()) / c.Front) + program.substr(13));
	}
	const Ended compiled = compileWithGlslang(std::string(c.Options) + " -DMaxJoints=" + std::to_string(c.Joints),
		c.Front ? file : buildDirectory() + "/" + file);
	EXPECT_EQ(0, compiled.ExitCode) << compiled.Output;
}

// Each program in both blends, the dual quaternion blend with the palette of
// two rows a joint.
INSTANTIATE_TEST_SUITE_P(Programs, VertexProgram, ::testing::Values(
	CompileCase{ "HWSkinV", "HWSkinV.glsl", "-l -S vert --glsl-version 110", openGLPaletteSize(16384, AffineJointRows) },
	CompileCase{ "HWSkinVSmallest", "HWSkinV.glsl", "-l -S vert --glsl-version 110", 1 },
	CompileCase{ "HWSkinV_lights", "HWSkinV_lights.glsl", "-l -S vert --glsl-version 110", openGLPaletteSize(16384, AffineJointRows) },
	CompileCase{ "HWSkin", "HWSkin.hlsl", "-D -V -S vert -e vertexMain -o HWSkin.spv", direct3D9PaletteSize(AffineJointRows) },
	CompileCase{ "HWSkinLit", "HWSkin.hlsl", "-D -V -S vert -e vertexMain -o HWSkinLit.spv -DLighting=1",
		direct3D9PaletteSize(AffineJointRows) },
	CompileCase{ "HWSkinVDualQuaternion", "HWSkinV.glsl", "-l -S vert --glsl-version 110 -DDualQuaternion=1",
		openGLPaletteSize(16384, DualQuaternionJointRows) },
	CompileCase{ "HWSkinVDualQuaternionSmallest", "HWSkinV.glsl", "-l -S vert --glsl-version 110 -DDualQuaternion=1", 1 },
	CompileCase{ "HWSkinV_lightsDualQuaternion", "HWSkinV_lights.glsl", "-l -S vert --glsl-version 110 -DDualQuaternion=1",
		openGLPaletteSize(16384, DualQuaternionJointRows) },
	CompileCase{ "HWSkinDualQuaternion", "HWSkin.hlsl", "-D -V -S vert -e vertexMain -o HWSkinDualQuaternion.spv -DDualQuaternion=1",
		direct3D9PaletteSize(DualQuaternionJointRows) },
	CompileCase{ "HWSkinV_lightsNormalized", "HWSkinV_lights.glsl", "-l -S vert --glsl-version 110 -DNormalizeNormals=1",
		openGLPaletteSize(16384, AffineJointRows) },
	CompileCase{ "HWSkinLitNormalized", "HWSkin.hlsl",
		"-D -V -S vert -e vertexMain -o HWSkinLitNormalized.spv -DLighting=1 -DNormalizeNormals=1",
		direct3D9PaletteSize(AffineJointRows) },
	CompileCase{ "HWSkinVVertexAlpha", "HWSkinV.glsl", "-l -S vert --glsl-version 110 -DVertexAlpha=1", 1 },
	CompileCase{ "HWSkinV_lightsVertexAlpha", "HWSkinV_lights.glsl", "-l -S vert --glsl-version 110 -DVertexAlpha=1", 1 },
	CompileCase{ "HWSkinLitVertexAlpha", "HWSkin.hlsl",
		"-D -V -S vert -e vertexMain -o HWSkinLitVertexAlpha.spv -DLighting=1 -DVertexAlpha=1",
		direct3D9PaletteSize(AffineJointRows) },
	// A model that morphs: OpenGL 3.0's language, the most targets a buffer.
	CompileCase{ "HWSkinVMorphs", "HWSkinV.glsl", "-l -S vert -DMaxMorphs=64 -DMorphTexelsPerRow=1024",
		openGLPaletteSize(16384 - 4 * 64, AffineJointRows), "HWSkinMorphs.glsl" },
	CompileCase{ "HWSkinV_lightsMorphs", "HWSkinV_lights.glsl", "-l -S vert -DMaxMorphs=64 -DMorphTexelsPerRow=1024",
		openGLPaletteSize(16384 - 4 * 64, AffineJointRows), "HWSkinMorphs.glsl" },
	CompileCase{ "HWSkinV_lightsMorphsDualQuaternion", "HWSkinV_lights.glsl",
		"-l -S vert -DMaxMorphs=1 -DMorphTexelsPerRow=1024 -DDualQuaternion=1", 1, "HWSkinMorphs.glsl" }),
	caseName<CompileCase>);

// --- Vertex order: each buffer's triangles reordered so that a vertex cache
// runs the vertex program on fewer vertices again, the picture unchanged.

namespace
{
// Vertex program runs per triangle on a first-in first-out cache of `size`.
f32 averageCacheMissRatio(const u16* indices, u32 count, u32 vertices, u32 size)
{
	return meshopt_analyzeVertexCache(indices, count / 3 * 3, vertices, size, 0, 0).acmr;
}

// A grid of `side` by `side` quads, two triangles each, in a scrambled order
// with the corners of every other triangle turned (its winding kept).
std::vector<u16> scrambledGrid(u32 side)
{
	std::vector<std::array<u16, 3>> triangles;
	for (u32 y = 0; y < side; ++y)
		for (u32 x = 0; x < side; ++x)
		{
			const u16 a = u16(y * (side + 1) + x), b = u16(a + 1), c = u16(a + side + 1), d = u16(c + 1);
			triangles.push_back({ a, b, c });
			triangles.push_back({ b, d, c });
		}
	std::mt19937 random(7);
	std::shuffle(triangles.begin(), triangles.end(), random);
	std::vector<u16> indices;
	for (size_t t = 0; t < triangles.size(); ++t)
		for (u32 corner = 0; corner < 3; ++corner)
			indices.push_back(triangles[t][(corner + t % 2) % 3]);
	return indices;
}

u32 gridVertices(u32 side)
{
	return (side + 1) * (side + 1);
}
} // namespace

struct OrderCase : NamedCase
{
	std::vector<u16> Indices;
	u32 Vertices;
	bool Reordered; // false: the buffer is left as it is
};

class VertexOrder : public ::testing::TestWithParam<OrderCase>
{
};

// Kept in the file's order (a blending material's), the buffer gets its
// order back, and keeps it.
TEST_P(VertexOrder, KeepsTheTrianglesAndTheirWindingInACacheFriendlierOrder)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	ASSERT_TRUE(device);
	const std::vector<u16>& before = GetParam().Indices;
	scene::ISkinnedMesh* mesh = device->getSceneManager()->createSkinnedMesh();
	scene::SSkinMeshBuffer* source = mesh->addMeshBuffer();
	source->Vertices_Standard.set_used(GetParam().Vertices);
	for (u16 index : before)
		source->Indices.push_back(index);
	const u32 changes = source->getChangedID_Index();

	orderForVertexCache(mesh, device->getVideoDriver());

	const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
	const std::vector<u16> after = indicesOf(buffer);
	const u32 changesAfter = buffer->getChangedID_Index();
	keepFileOrder(mesh);
	const std::vector<u16> kept = indicesOf(buffer);
	orderForVertexCache(mesh, device->getVideoDriver());
	EXPECT_EQ(before, kept) << "the file's order back";
	EXPECT_EQ(before, indicesOf(mesh->getMeshBuffer(0))) << "the file's order kept";
	mesh->drop();
	device->drop();
	ASSERT_EQ(before.size(), after.size());
	if (!GetParam().Reordered)
	{
		EXPECT_EQ(before, after);
		return;
	}
	EXPECT_NE(changes, changesAfter) << "the renderer's copy is made anew";
	EXPECT_EQ(trianglesOf(before.data(), u32(before.size())), trianglesOf(after.data(), u32(after.size())));
	const size_t whole = before.size() / 3 * 3;
	EXPECT_TRUE(std::equal(before.begin() + whole, before.end(), after.begin() + whole)) << "the leftover indices";
	for (u32 size : { 16u, 32u })
		EXPECT_LT(averageCacheMissRatio(after.data(), u32(after.size()), GetParam().Vertices, size),
			0.8f * averageCacheMissRatio(before.data(), u32(before.size()), GetParam().Vertices, size))
			<< "cache of " << size;
}

namespace
{
std::vector<u16> withTail(std::vector<u16> indices, std::initializer_list<u16> tail)
{
	indices.insert(indices.end(), tail);
	return indices;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Buffers, VertexOrder, ::testing::Values(
	OrderCase{ { "ScrambledGrid" }, scrambledGrid(16), gridVertices(16), true },
	OrderCase{ { "LeftoverIndicesStayLast" }, withTail(scrambledGrid(16), { 5, 9 }), gridVertices(16), true },
	// meshoptimizer trusts the indices: a buffer naming a vertex it does not
	// have is not given to it.
	OrderCase{ { "IndexBeyondTheVertices" }, withTail(scrambledGrid(4), { 0, 1, u16(gridVertices(4)) }),
		gridVertices(4), false }),
	caseName<OrderCase>);

// Attaching orders the prepared buffers, chunks included.
TEST_F(Chunks, AttachingOrdersEachChunksTrianglesForTheVertexCache)
{
	const u32 side = 18;
	const std::vector<u16> grid = scrambledGrid(side);
	// Three joints pull a third of the grid's columns each, two a palette:
	// the grid is drawn in chunks. A vertex's x is its number in the grid.
	std::vector<WeightRecord> weights;
	for (u32 v = 0; v < gridVertices(side); ++v)
		weights.push_back({ 3 * (v % (side + 1)) / (side + 1), 0, v, 1.f });
	Callback->limitPalette(2);
	scene::IAnimatedMeshSceneNode* node = makeNode(3, weights, gridVertices(side), 1, video::SColor(0xffffffff), grid);
	attachQuietly(node);

	scene::ISkinnedMesh* mesh = skinnedMesh(node);
	ASSERT_LT(1u, mesh->getMeshBufferCount()) << "drawn in chunks";
	Triangles drawn;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		const u16* indices = buffer->getIndices();
		const u32 count = buffer->getIndexCount();
		std::map<u16, u16> local;
		std::vector<u16> inGrid;
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
			local[u16(buffer->getPosition(v).X)] = u16(v);
		for (u32 i = 0; i < count; ++i)
			inGrid.push_back(u16(buffer->getPosition(indices[i]).X));
		const Triangles chunk = trianglesOf(inGrid.data(), count);
		drawn.insert(chunk.begin(), chunk.end());

		// The chunk's triangles in the grid's order, as chunking leaves them.
		std::vector<u16> chunked;
		for (size_t t = 0; t < grid.size(); t += 3)
			if (chunk.count(*trianglesOf(&grid[t], 3).begin()))
				for (size_t corner = t; corner < t + 3; ++corner)
					chunked.push_back(local.at(grid[corner]));
		ASSERT_EQ(count, chunked.size()) << "buffer " << b;
		EXPECT_LT(averageCacheMissRatio(indices, count, buffer->getVertexCount(), 16),
			0.8f * averageCacheMissRatio(chunked.data(), count, buffer->getVertexCount(), 16)) << "buffer " << b;
	}
	EXPECT_EQ(trianglesOf(grid.data(), u32(grid.size())), drawn) << "every triangle, each once, winding kept";
}

// The dwarf's buffers as attaching prepares them, in one palette and in
// chunks of eight joints: how often a vertex cache of 16 and of 32 runs the
// vertex program per triangle (ACMR) and per vertex (ATVR), before and after.
class DwarfOrder : public SkinningTest, public ::testing::WithParamInterface<u32>
{
};

TEST_P(DwarfOrder, RunsTheVertexProgramLessOftenForTheSameTriangles)
{
	scene::IAnimatedMesh* loaded = Real->getSceneManager()->getMesh("dwarf.x");
	ASSERT_TRUE(loaded && loaded->getMeshType() == scene::EAMT_SKINNED) << "dwarf.x in the working directory";
	scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(loaded);
	packIntoChunks(mesh, GetParam());
	std::vector<std::vector<u16>> before;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		before.push_back(indicesOf(mesh->getMeshBuffer(b)));

	orderForVertexCache(mesh, Real->getVideoDriver());

	for (u32 size : { 16u, 32u })
	{
		u32 triangles = 0, vertices = 0, runsBefore = 0, runsAfter = 0;
		for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		{
			const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
			const u32 count = buffer->getIndexCount();
			ASSERT_EQ(before[b].size(), count);
			EXPECT_EQ(trianglesOf(before[b].data(), count), trianglesOf(buffer->getIndices(), count)) << "buffer " << b;
			const u32 runs = meshopt_analyzeVertexCache(buffer->getIndices(), count, buffer->getVertexCount(), size, 0, 0)
				.vertices_transformed;
			const u32 runsUnordered = meshopt_analyzeVertexCache(before[b].data(), count, buffer->getVertexCount(), size, 0, 0)
				.vertices_transformed;
			triangles += count / 3;
			vertices += buffer->getVertexCount();
			runsBefore += runsUnordered;
			runsAfter += runs;
		}
		printf("%u buffers, cache of %u: ACMR %.3f -> %.3f, ATVR %.3f -> %.3f\n", mesh->getMeshBufferCount(), size,
			f32(runsBefore) / triangles, f32(runsAfter) / triangles, f32(runsBefore) / vertices, f32(runsAfter) / vertices);
		// A buffer may lose a little on one cache size; the model gains.
		EXPECT_LT(runsAfter, runsBefore) << "cache of " << size;
	}
	Real->getSceneManager()->getMeshCache()->removeMesh(loaded);
}

INSTANTIATE_TEST_SUITE_P(Palettes, DwarfOrder, ::testing::Values(255u, 8u),
	[](const ::testing::TestParamInfo<u32>& info) { return "Joints" + std::to_string(info.param); });
