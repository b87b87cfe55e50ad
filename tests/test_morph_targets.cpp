// glTF morph targets as the loader reads them: each target's moves, the
// weights and names, sparse and quantized accessors, weight keys of every
// interpolation, all checked against the format's own formulas (base +
// sum of w_i * delta_i) on models written by hand; files Blender and glTF
// Transform wrote, checked against Blender's own evaluation of the shape
// keys; and damaged targets and weights, each refused or left out with what
// is wrong.

#include "ChildProcess.h"
#include <hwskin/ClipPlayer.h>
#include <hwskin/GltfLoader.h>
#include <hwskin/Morphing.h>
#include <hwskin/MorphWeights.h>
#include <hwskin/Morphs.h>
#include <hwskin/SafeLoad.h>
#include "support/Cases.h"
#include "support/Console.h"
#include "support/DemoProcess.h"
#include "support/HandGltf.h"
#include "support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// A square of four vertices in glTF's space, its normals all +z.
const std::vector<float> SquarePositions = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
const std::vector<float> SquareNormals = { 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1 };
// Target 0 lifts vertices 0 and 1 and turns their normals; target 1 moves
// vertex 2 alone, and has no normals.
const std::vector<float> LiftMoves = { 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0 };
const std::vector<float> LiftTurns = { 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 };
const std::vector<float> PullMoves = { 0, 0, 0, 0, 0, 0, 0.5f, -0.25f, 3, 0, 0, 0 };

core::vector3df at(const std::vector<float>& numbers, size_t v)
{
	return core::vector3df(numbers[v * 3], numbers[v * 3 + 1], numbers[v * 3 + 2]);
}

// glTF's right-handed space as the engine's (z negated).
core::vector3df inEngine(core::vector3df v)
{
	return core::vector3df(v.X, v.Y, -v.Z);
}

hand::OneMesh twoTargetSquare()
{
	hand::OneMesh mesh;
	mesh.Attributes = { { "POSITION", hand::accessor(SquarePositions, 3) },
		{ "NORMAL", hand::accessor(SquareNormals, 3) } };
	mesh.Indices = { 0, 1, 2, 0, 2, 3 };
	mesh.Targets = { { { "POSITION", hand::accessor(LiftMoves, 3) }, { "NORMAL", hand::accessor(LiftTurns, 3) } },
		{ { "POSITION", hand::accessor(PullMoves, 3) } } };
	return mesh;
}

// A device without a window; the loader registered, its messages, clips
// and morph targets heard.
class MorphLoaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_NONE);
		registerGltfLoader(
			Device->getSceneManager(), "", [&](GltfMessage, const std::string& message) { Said += message + "\n"; },
			[&](const std::string&, const ClipList& clips) { Clips = clips; },
			GltfImages(), [&](const std::string&, const MorphList& morphs) { Morphs = morphs; });
	}
	void TearDown() override { Device->drop(); }

	scene::IAnimatedMesh* load(const fs::path& file)
	{
		Said.clear();
		Morphs.clear();
		scene::IAnimatedMesh* mesh = 0;
		EXPECT_EQ("", printedBy([&] { mesh = Device->getSceneManager()->getMesh(file.string().c_str()); }));
		return mesh;
	}

	scene::IAnimatedMesh* loadOneMesh(const hand::OneMesh& mesh, const std::string& name)
	{
		hand::writeOneMesh(Directory.file(name.c_str()), mesh);
		return load(Directory.file(name.c_str()));
	}

	// The two-target square, changed by `write` and its JSON by `edit` (each
	// when given), written as NAME.gltf and loaded.
	scene::IAnimatedMesh* loadSquare(const std::string& name, const std::function<void(hand::OneMesh&)>& write,
		const std::function<void(std::string&)>& edit)
	{
		hand::OneMesh square = twoTargetSquare();
		if (write)
			write(square);
		hand::Files files = hand::oneMeshModel(square, name + ".bin");
		if (edit)
			edit(files.Json);
		writeFile(Directory.file((name + ".gltf").c_str()), files.Json);
		writeFile(Directory.file((name + ".bin").c_str()), files.Buffer);
		return load(Directory.file((name + ".gltf").c_str()));
	}

	// The mesh's vertices morphed by `weights` (one list per part).
	std::vector<video::S3DVertex> morphed(const scene::IMesh* mesh, const std::vector<std::vector<f32>>& weights)
	{
		scene::SMesh* copy = new scene::SMesh();
		for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		{
			scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
			const scene::IMeshBuffer* from = mesh->getMeshBuffer(b);
			buffer->append(from->getVertices(), from->getVertexCount(), from->getIndices(), from->getIndexCount());
			copy->addMeshBuffer(buffer);
			buffer->drop();
		}
		morphVertices(Morphs, weights, mesh, copy);
		std::vector<video::S3DVertex> vertices;
		for (u32 b = 0; b < copy->getMeshBufferCount(); ++b)
		{
			const video::S3DVertex* v = static_cast<const video::S3DVertex*>(copy->getMeshBuffer(b)->getVertices());
			vertices.insert(vertices.end(), v, v + copy->getMeshBuffer(b)->getVertexCount());
		}
		copy->drop();
		return vertices;
	}

	IrrlichtDevice* Device;
	TemporaryDirectory Directory;
	std::string Said;
	ClipList Clips;
	MorphList Morphs;
};

void replace(std::string& text, const std::string& from, const std::string& to)
{
	ASSERT_NE(std::string::npos, text.find(from)) << from;
	text.replace(text.find(from), from.size(), to);
}

struct WeightsCase : NamedCase
{
	const char* Mesh; // the mesh's properties
	const char* Node; // the node's
	std::vector<f32> Weights;
	std::vector<std::string> Names;
};

class TwoTargets : public MorphLoaderTest, public ::testing::WithParamInterface<WeightsCase>
{
};
} // namespace

// A hand-made square of two targets: every vertex of the loaded mesh,
// morphed by any weights, is where base + sum of w_i * delta_i puts it, its
// normal the unit vector of the same sum; the weights at rest are the
// node's over the mesh's, the names the mesh's targetNames.
TEST_P(TwoTargets, MoveTheMeshByTheFormula)
{
	const WeightsCase& c = GetParam();
	hand::OneMesh square = twoTargetSquare();
	square.Mesh = c.Mesh;
	square.Node = c.Node;
	scene::IAnimatedMesh* mesh = loadOneMesh(square, "square.gltf");
	ASSERT_TRUE(mesh) << Said;
	EXPECT_EQ("", Said);
	ASSERT_EQ(1u, Morphs.size());
	EXPECT_EQ("Card", Morphs[0].Name);
	EXPECT_EQ(c.Names, Morphs[0].Targets);
	EXPECT_EQ(c.Weights, Morphs[0].Weights);
	ASSERT_EQ(2u, Morphs[0].Deltas.size());
	EXPECT_EQ(2u, Morphs[0].Deltas[0].size()) << "the vertices target 0 leaves are not listed";
	EXPECT_EQ(1u, Morphs[0].Deltas[1].size());

	const std::vector<std::vector<f32>> weightings = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 0.5f, 0.25f }, { -0.5f, 2 } };
	const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
	for (const std::vector<f32>& w : weightings)
	{
		const std::vector<video::S3DVertex> vertices = morphed(mesh, { w });
		ASSERT_EQ(4u, vertices.size());
		for (u32 v = 0; v < 4; ++v)
		{
			// The loader keeps the file's vertex order here: find the vertex
			// by its base place.
			size_t file = 0;
			while (file < 4 && !inEngine(at(SquarePositions, file)).equals(buffer->getPosition(v), 1e-6f))
				++file;
			ASSERT_LT(file, 4u);
			const core::vector3df position
				= at(SquarePositions, file) + at(LiftMoves, file) * w[0] + at(PullMoves, file) * w[1];
			const core::vector3df normal = (at(SquareNormals, file) + at(LiftTurns, file) * w[0]).normalize();
			EXPECT_TRUE(inEngine(position).equals(vertices[v].Pos, 1e-5f))
				<< "vertex " << file << " at " << w[0] << ", " << w[1] << ": " << vertices[v].Pos.X << " "
				<< vertices[v].Pos.Y << " " << vertices[v].Pos.Z;
			EXPECT_TRUE(inEngine(normal).equals(vertices[v].Normal, 1e-5f)) << "vertex " << file;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Weights, TwoTargets, ::testing::Values(
	WeightsCase{ { "TheMesh" }, "\"weights\": [0.5, 0.25], \"extras\": {\"targetNames\": [\"Lift\", \"Pull\"]}", "",
		{ 0.5f, 0.25f }, { "Lift", "Pull" } },
	WeightsCase{ { "TheNodeOverTheMesh" }, "\"weights\": [0.5, 0.25], \"extras\": {\"targetNames\": [\"Lift\"]}",
		"\"weights\": [1, 0]", { 1, 0 }, { "Lift", "target 1" } },
	WeightsCase{ { "NoneGiven" }, "", "", { 0, 0 }, { "target 0", "target 1" } }), caseName<WeightsCase>);

namespace
{
// Target 0's POSITION written another way, and the moves it holds by the
// format's reading of it.
struct FormCase : NamedCase
{
	std::function<void(hand::OneMesh&)> Write;
	std::function<void(std::string& json)> Edit; // then the JSON changed, if given
	std::vector<float> Moves;
};

class TargetForms : public MorphLoaderTest, public ::testing::WithParamInterface<FormCase>
{
};

// Normalized shorts as the format reads them: value / 32767.
std::vector<float> normalizedShorts(const std::vector<int16_t>& values)
{
	std::vector<float> moves;
	for (int16_t value : values)
		moves.push_back(std::max(float(value) / 32767.f, -1.f));
	return moves;
}

// Makes accessor 3 (target 0's POSITION) sparse: `count` of its elements
// replaced, their indices (of `indexType`) in accessor 6's view, their
// values in 7's; over its own view, or over zeros.
void makeSparse(std::string& json, int count, int indexType, bool overItsView)
{
	replace(json, "{\"bufferView\": 3, ",
		"{\"sparse\": {\"count\": " + std::to_string(count) + ", \"indices\": {\"bufferView\": 6, "
			"\"componentType\": " + std::to_string(indexType) + "}, \"values\": {\"bufferView\": 7}}, "
			+ (overItsView ? "\"bufferView\": 3, " : ""));
}

const std::vector<int16_t> ShortMoves = { 0, 0, 16384, 0, -32768, 32767, 0, 0, 0, 0, 0, 0 };
const std::vector<int8_t> ByteMoves = { 0, 0, 3, 0, 0, -7, 0, 0, 0, 1, 1, 1 };
const std::string Quantized = "\"extensionsUsed\": [\"KHR_mesh_quantization\"],";
} // namespace

// The same target read from floats, quantized integers and a sparse
// accessor moves each vertex by what the format says it holds.
TEST_P(TargetForms, MoveEachVertexByWhatTheFormatReads)
{
	const FormCase& c = GetParam();
	scene::IAnimatedMesh* mesh = loadSquare("form", c.Write, c.Edit);
	ASSERT_TRUE(mesh) << Said;
	ASSERT_EQ(1u, Morphs.size());
	const std::vector<video::S3DVertex> vertices = morphed(mesh, { { 1, 0 } });
	const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
	for (u32 v = 0; v < 4; ++v)
	{
		size_t file = 0;
		while (file < 4 && !inEngine(at(SquarePositions, file)).equals(buffer->getPosition(v), 1e-6f))
			++file;
		ASSERT_LT(file, 4u);
		const core::vector3df expected = inEngine(at(SquarePositions, file) + at(c.Moves, file));
		EXPECT_TRUE(expected.equals(vertices[v].Pos, 1e-6f)) << "vertex " << file << ": " << vertices[v].Pos.X << " "
															 << vertices[v].Pos.Y << " " << vertices[v].Pos.Z;
	}
}

INSTANTIATE_TEST_SUITE_P(Accessors, TargetForms, ::testing::Values(
	FormCase{ { "Floats" }, [](hand::OneMesh&) {}, nullptr, LiftMoves },
	FormCase{ { "NormalizedShorts" },
		[](hand::OneMesh& m) {
			m.Targets[0][0].second = hand::accessor(ShortMoves, 3, true);
			m.Top = Quantized;
		},
		nullptr, normalizedShorts(ShortMoves) },
	FormCase{ { "PlainBytes" },
		[](hand::OneMesh& m) {
			m.Targets[0][0].second = hand::accessor(ByteMoves, 3);
			m.Top = Quantized;
		},
		nullptr, std::vector<float>(ByteMoves.begin(), ByteMoves.end()) },
	// Accessor 3 (target 0's POSITION) without a buffer view, its elements
	// 1 and 3 replaced: indices in accessor 6's view, values in 7's.
	FormCase{ { "SparseOverZeros" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(std::vector<uint16_t>{ 1, 3 }, 1),
				hand::accessor(std::vector<float>{ 0, 0, 2, 4, 5, 6 }, 3) };
		},
		[](std::string& json) { makeSparse(json, 2, 5123, false); },
		{ 0, 0, 0, 0, 0, 2, 0, 0, 0, 4, 5, 6 } },
	FormCase{ { "SparseOverFloats" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(std::vector<uint8_t>{ 2 }, 1), hand::accessor(std::vector<float>{ 9, 8, 7 }, 3) };
		},
		[](std::string& json) { makeSparse(json, 1, 5121, true); },
		{ 0, 0, 1, 0, 0, 2, 9, 8, 7, 0, 0, 0 } }), caseName<FormCase>);

namespace
{
// Weight keys of the square's two targets at 0, 0.5 and 1.2 s.
const std::vector<float> KeyTimes = { 0, 0.5f, 1.2f };
const std::vector<float> KeyWeights = { 0, 1, 1, 0, 0.25f, 0.5f };
// A cubic spline's in-tangent, value and out-tangent at each key.
const std::vector<float> CubicKeys = { 0, 0, 0, 1, 2, -1, /**/ 1, 1, 1, 0, -3, 0, /**/ 0, 0, 0.25f, 0.5f, 0, 0 };

// An unnamed animation of the square's weights: key times in accessor
// `input`, weights in `output`, LINEAR.
std::string weightsAnimation(int input, int output)
{
	return "\"animations\": [{\"samplers\": [{\"input\": " + std::to_string(input) + ", \"output\": "
		+ std::to_string(output) + "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
		"\"weights\"}}]}],";
}

struct KeysCase : NamedCase
{
	const char* Interpolation;
	const std::vector<float>* Values;
	// A cubic spline is sampled (as joints' keys are), then linear between
	// samples; a step's key lands within float rounding of its frame, just
	// after the sample before it.
	float Tolerance;
};

class WeightKeys : public MorphLoaderTest, public ::testing::WithParamInterface<KeysCase>
{
};

// Target t's weight at `seconds`, by the glTF format's own interpolation.
float specifiedWeight(const KeysCase& c, float seconds, size_t t)
{
	const std::vector<float>& v = *c.Values;
	const bool cubic = std::string(c.Interpolation) == "CUBICSPLINE";
	const auto value = [&](size_t key, size_t part) { return v[(cubic ? key * 3 + part : key) * 2 + t]; };
	size_t k = 0;
	while (k + 1 < KeyTimes.size() && KeyTimes[k + 1] <= seconds)
		++k;
	if (k + 1 == KeyTimes.size() || std::string(c.Interpolation) == "STEP")
		return value(k, 1);
	const float span = KeyTimes[k + 1] - KeyTimes[k], s = (seconds - KeyTimes[k]) / span;
	if (!cubic)
		return value(k, 1) + s * (value(k + 1, 1) - value(k, 1));
	const float s2 = s * s, s3 = s2 * s;
	return (2 * s3 - 3 * s2 + 1) * value(k, 1) + (s3 - 2 * s2 + s) * span * value(k, 2)
		+ (-2 * s3 + 3 * s2) * value(k + 1, 1) + (s3 - s2) * span * value(k + 1, 0);
}
} // namespace

// A clip that animates only the weights: its frames reach its last key, the
// mesh has a timeline that long, and the weights at every frame are the
// format's, for each interpolation.
TEST_P(WeightKeys, FollowTheFormatsInterpolation)
{
	const KeysCase& c = GetParam();
	hand::OneMesh square = twoTargetSquare();
	square.Extra = { hand::accessor(KeyTimes, 1), hand::accessor(*c.Values, 1) };
	square.Top = std::string("\"animations\": [{\"name\": \"Breathe\", \"samplers\": [{\"input\": 6, \"output\": 7, "
							 "\"interpolation\": \"") + c.Interpolation + "\"}], "
		"\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"weights\"}}]}],";
	scene::IAnimatedMesh* mesh = loadOneMesh(square, "breathe.gltf");
	ASSERT_TRUE(mesh) << Said;
	EXPECT_EQ("", Said);
	ASSERT_EQ(1u, Clips.size());
	EXPECT_EQ(0, Clips[0].First);
	EXPECT_EQ(30, Clips[0].Last) << "1.2 s at 25 frames a second";
	EXPECT_GE(mesh->getFrameCount(), 31u) << "the engine plays the clip's frames";
	ASSERT_EQ(1u, Morphs.size());
	MorphWeights weights(Morphs);
	for (int frame = 0; frame <= 30; ++frame)
	{
		const float seconds = float(frame) / 25;
		const std::vector<f32>& at = weights.at(f32(frame))[0];
		for (size_t t = 0; t < 2; ++t)
			EXPECT_NEAR(specifiedWeight(c, seconds, t), at[t], c.Tolerance) << "target " << t << " at " << seconds << " s";
	}
	// Just before a step's key, the value before it.
	if (std::string(c.Interpolation) == "STEP")
	{
		EXPECT_EQ((std::vector<f32>{ 0, 1 }), weights.at(12.49f)[0]);
	}
}

INSTANTIATE_TEST_SUITE_P(Interpolations, WeightKeys, ::testing::Values(
	KeysCase{ { "Linear" }, "LINEAR", &KeyWeights, 1e-5f },
	KeysCase{ { "Step" }, "STEP", &KeyWeights, 1e-3f },
	KeysCase{ { "CubicSpline" }, "CUBICSPLINE", &CubicKeys, 5e-3f }), caseName<KeysCase>);

// A game's weights hold over the animation's, for each target named, on
// every part that has it, until it gives them back.
TEST_F(MorphLoaderTest, AGamesWeightsHoldOverTheAnimation)
{
	hand::OneMesh square = twoTargetSquare();
	square.Mesh = "\"extras\": {\"targetNames\": [\"Lift\", \"Pull\"]}";
	square.Extra = { hand::accessor(KeyTimes, 1), hand::accessor(KeyWeights, 1) };
	square.Top = weightsAnimation(6, 7);
	ASSERT_TRUE(loadOneMesh(square, "held.gltf")) << Said;
	MorphWeights weights(Morphs);
	EXPECT_TRUE(weights.set("Pull", 0.75f));
	EXPECT_FALSE(weights.set("Frown", 1));
	EXPECT_FALSE(weights.set(0, 2, 1));
	EXPECT_FALSE(weights.set(1, 0, 1));
	EXPECT_EQ((std::vector<f32>{ 1, 0.75f }), weights.at(12.5f)[0]);
	EXPECT_TRUE(weights.set(0, 0, 0.5f));
	EXPECT_EQ((std::vector<f32>{ 0.5f, 0.75f }), weights.at(12.5f)[0]);
	weights.followAnimation();
	EXPECT_EQ((std::vector<f32>{ 1, 0 }), weights.at(12.5f)[0]);
}

namespace
{
struct DamageCase : NamedCase
{
	std::function<void(hand::OneMesh&)> Write;
	std::function<void(std::string& json)> Edit;
	bool Loads;          // left out with a note; otherwise refused
	const char* Message; // what is said after "...square.gltf\" "
};

class DamagedTargets : public MorphLoaderTest, public ::testing::WithParamInterface<DamageCase>
{
};
} // namespace

TEST_P(DamagedTargets, AreNamedWithWhatIsWrong)
{
	const DamageCase& c = GetParam();
	scene::IAnimatedMesh* mesh = loadSquare("square", c.Write, c.Edit);
	EXPECT_EQ(c.Loads, mesh != nullptr);
	EXPECT_EQ("The character model \"" + Directory.file("square.gltf").string() + "\" " + c.Message + "\n", Said);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedTargets, ::testing::Values(
	DamageCase{ { "TargetOfTooFewVertices" },
		[](hand::OneMesh& m) { m.Targets[1][0].second = hand::accessor(std::vector<float>{ 0, 0, 1, 0, 0, 1 }, 3); },
		nullptr, false, "cannot be loaded as glTF: morph target 1's POSITION does not have one entry per vertex." },
	DamageCase{ { "TargetOfTheWrongType" },
		[](hand::OneMesh& m) { m.Targets[0][1].second = hand::accessor(std::vector<float>(8, 0.f), 2); },
		nullptr, false,
		"cannot be loaded as glTF: morph target 0: accessor 4 holds numbers of a type that does not fit its use." },
	DamageCase{ { "QuantizedWithoutTheExtension" },
		[](hand::OneMesh& m) { m.Targets[0][0].second = hand::accessor(ShortMoves, 3, true); }, nullptr, false,
		"cannot be loaded as glTF: morph target 0: accessor 3 holds numbers of a type that does not fit its use." },
	DamageCase{ { "TargetMovesByNotANumber" },
		[](hand::OneMesh& m) {
			m.Targets[1][0].second = hand::accessor(std::vector<float>{ 0, 0, 0, NAN, 0, 0, 0, 0, 0, 0, 0, 0 }, 3);
		},
		nullptr, false, "cannot be loaded as glTF: morph target 1 moves a vertex by what is not a number." },
	DamageCase{ { "MoreWeightsThanTargets" }, [](hand::OneMesh& m) { m.Mesh = "\"weights\": [0, 1, 0]"; }, nullptr,
		false, "cannot be loaded as glTF: mesh 0 or node 0 has 3 weights for its 2 morph targets." },
	DamageCase{ { "SparseIndicesNotIncreasing" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(std::vector<uint16_t>{ 3, 1 }, 1),
				hand::accessor(std::vector<float>{ 0, 0, 2, 4, 5, 6 }, 3) };
		},
		[](std::string& json) { makeSparse(json, 2, 5123, false); },
		false,
		"cannot be loaded as glTF: morph target 0: accessor 3 has sparse indices that are not increasing within its "
		"elements." },
	DamageCase{ { "SparseValuesPastTheirView" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(std::vector<uint16_t>{ 1, 3 }, 1), hand::accessor(std::vector<float>{ 0, 0, 2 }, 3) };
		},
		[](std::string& json) { makeSparse(json, 2, 5123, false); },
		false,
		"cannot be loaded as glTF: morph target 0: accessor 3's sparse values reaches past the end of its buffer "
		"view." },
	DamageCase{ { "WeightKeysNotNumbers" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(KeyTimes, 1), hand::accessor(std::vector<float>{ 0, 1, NAN, 0, 0, 0 }, 1) };
			m.Top = weightsAnimation(6, 7);
		},
		nullptr, true,
		"has what this program cannot show, which is left out: the animation \"animation 1\", which moves no joint; "
		"the weights channel of node 0 (accessor 7 holds key values that are not numbers)." },
	DamageCase{ { "WeightKeysShort" },
		[](hand::OneMesh& m) {
			m.Extra = { hand::accessor(KeyTimes, 1), hand::accessor(std::vector<float>{ 0, 1, 1, 0, 0 }, 1) };
			m.Top = weightsAnimation(6, 7);
		},
		nullptr, true,
		"has what this program cannot show, which is left out: the animation \"animation 1\", which moves no joint; "
		"the weights channel of node 0 (accessor 7 does not hold a weight for each of the 2 morph targets at each "
		"key)." },
	DamageCase{ { "WeightsOfANodeWithoutTargets" },
		[](hand::OneMesh& m) {
			m.Targets.clear();
			m.Extra = { hand::accessor(KeyTimes, 1), hand::accessor(KeyWeights, 1) };
			m.Top = weightsAnimation(3, 4);
		},
		nullptr, true,
		"has what this program cannot show, which is left out: a weights channel of node 0, which has no morph "
		"targets; the animation \"animation 1\", which moves no joint." },
	DamageCase{ { "TangentMoves" },
		[](hand::OneMesh& m) {
			m.Targets[1].push_back({ "TANGENT", hand::accessor(std::vector<float>(12, 0.f), 3) });
		},
		nullptr, true, "has what this program cannot show, which is left out: morph targets' tangents." }),
	caseName<DamageCase>);

namespace
{
// Blender's face, as Blender wrote it or as a glTF Transform command
// rewrote it.
struct BlenderCase : NamedCase
{
	const char* File;    // in tools/blender
	const char* Command; // glTF Transform's; empty: the file as it is
	float Tolerance;     // of a position, the face being 1 across
};

class BlenderFace : public MorphLoaderTest, public ::testing::WithParamInterface<BlenderCase>
{
};

} // namespace

// The shape keys Blender wrote load as targets named as in Blender, and at
// each frame Blender evaluated, the Talk clip's weights are Blender's and
// the face morphed by them is Blender's shape (before its bones move it):
// as Blender wrote it, and sparse, quantized and meshopt-compressed by glTF
// Transform.
TEST_P(BlenderFace, MorphsAsBlenderEvaluatedIt)
{
	const BlenderCase& c = GetParam();
	fs::path file = blenderFolder() / c.File;
	if (*c.Command)
	{
		std::string missing;
		const std::string program = gltfTransform(missing);
		if (program.empty())
			GTEST_SKIP() << missing;
		const fs::path out = Directory.file((std::string(c.Command) + ".glb").c_str());
		const Ended made = runCommand(Directory.path(),
			program + " " + c.Command + " '" + file.string() + "' '" + out.string() + "' 2>&1", 120);
		ASSERT_EQ(0, made.ExitCode) << made.Output;
		file = out;
	}
	const nlohmann::json reference = nlohmann::json::parse(readFile(blenderFolder() / "face-reference.json"));
	scene::IAnimatedMesh* mesh = load(file);
	ASSERT_TRUE(mesh) << Said;
	ASSERT_EQ(1u, Morphs.size());
	EXPECT_EQ((std::vector<std::string>{ "Smile", "Blink" }), Morphs[0].Targets);
	EXPECT_EQ(reference["defaultWeights"].get<std::vector<f32>>(), Morphs[0].Weights);
	const Clip* talk = findClip(Clips, "Talk");
	ASSERT_TRUE(talk);

	// Each vertex of the mesh is one of Blender's, found by its base place.
	const std::vector<std::vector<float>> basis = reference["basis"];
	std::vector<size_t> blenderVertex;
	const std::vector<video::S3DVertex> base = morphed(mesh, { { 0, 0 } });
	for (const video::S3DVertex& vertex : base)
	{
		size_t nearest = 0;
		for (size_t b = 1; b < basis.size(); ++b)
			if (inEngine(core::vector3df(basis[b][0], basis[b][1], basis[b][2])).getDistanceFromSQ(vertex.Pos)
				< inEngine(core::vector3df(basis[nearest][0], basis[nearest][1], basis[nearest][2]))
					  .getDistanceFromSQ(vertex.Pos))
				nearest = b;
		const core::vector3df place(basis[nearest][0], basis[nearest][1], basis[nearest][2]);
		ASSERT_TRUE(inEngine(place).equals(vertex.Pos, c.Tolerance));
		blenderVertex.push_back(nearest);
	}

	MorphWeights weights(Morphs);
	for (const nlohmann::json& frame : reference["frames"])
	{
		const float seconds = frame["time"];
		const std::vector<std::vector<f32>>& at = weights.at(f32(talk->First) + seconds * talk->FramesPerSecond);
		const std::vector<float> blenders = frame["weights"];
		for (size_t t = 0; t < 2; ++t)
			EXPECT_NEAR(blenders[t], at[0][t], 1e-4f) << "target " << t << " at " << seconds << " s";
		const std::vector<std::vector<float>> positions = frame["positions"];
		const std::vector<video::S3DVertex> shape = morphed(mesh, at);
		size_t wrong = 0;
		for (size_t v = 0; v < shape.size(); ++v)
		{
			const std::vector<float>& p = positions[blenderVertex[v]];
			wrong += inEngine(core::vector3df(p[0], p[1], p[2])).equals(shape[v].Pos, c.Tolerance) ? 0 : 1;
		}
		EXPECT_EQ(0u, wrong) << "vertices away from Blender's shape at " << seconds << " s";
	}
}

INSTANTIATE_TEST_SUITE_P(Files, BlenderFace, ::testing::Values(
	BlenderCase{ { "Skinned" }, "face.glb", "", 1e-5f },
	BlenderCase{ { "WithoutASkin" }, "face-unskinned.glb", "", 1e-5f },
	BlenderCase{ { "SkinnedSparse" }, "face.glb", "sparse", 1e-5f },
	BlenderCase{ { "SkinnedQuantized" }, "face.glb", "quantize", 1e-3f },
	BlenderCase{ { "SkinnedMeshopt" }, "face.glb", "meshopt", 1e-3f },
	BlenderCase{ { "WithoutASkinQuantized" }, "face-unskinned.glb", "quantize", 1e-3f },
	BlenderCase{ { "WithoutASkinMeshopt" }, "face-unskinned.glb", "meshopt", 1e-3f }), caseName<BlenderCase>);

// The safe loader's clean copy keeps the morph targets beside it: loaded
// back, they are the targets, weights and keys of the file, on the copy's
// buffers and vertices, which are the file's.
TEST_F(MorphLoaderTest, ACleanCopyKeepsThem)
{
	const fs::path file = blenderFolder() / "face.glb";
	scene::IAnimatedMesh* mesh = load(file);
	ASSERT_TRUE(mesh) << Said;
	const MorphList direct = Morphs;
	const std::string copy = Directory.file("face.x").string();
	const ChildResult child
		= runChild({ buildDirectory() + "/hwskinning", ProbeOption, file.string(), copy }, ProbeSeconds);
	ASSERT_EQ(ChildResult::Exited, child.End) << child.Output;
	ASSERT_EQ(0, child.Code) << child.Output;
	MorphList copied;
	ClipList clips;
	scene::IAnimatedMesh* loaded = loadModel(Device, copy.c_str(), 0, &clips, &copied);
	ASSERT_TRUE(loaded);
	ASSERT_EQ(direct.size(), copied.size());
	EXPECT_EQ(direct[0].Name, copied[0].Name);
	EXPECT_EQ(direct[0].Targets, copied[0].Targets);
	EXPECT_EQ(direct[0].Weights, copied[0].Weights);
	ASSERT_EQ(direct[0].Keys.size(), copied[0].Keys.size());
	for (size_t k = 0; k < direct[0].Keys.size(); ++k)
	{
		EXPECT_EQ(direct[0].Keys[k].Frame, copied[0].Keys[k].Frame);
		EXPECT_EQ(direct[0].Keys[k].Weights, copied[0].Keys[k].Weights);
	}
	for (size_t t = 0; t < direct[0].Deltas.size(); ++t)
	{
		ASSERT_EQ(direct[0].Deltas[t].size(), copied[0].Deltas[t].size());
		for (size_t d = 0; d < direct[0].Deltas[t].size(); ++d)
		{
			const MorphDelta& a = direct[0].Deltas[t][d];
			const MorphDelta& b = copied[0].Deltas[t][d];
			EXPECT_TRUE(a.Buffer == b.Buffer && a.Vertex == b.Vertex && a.Position == b.Position && a.Normal == b.Normal)
				<< "target " << t << ", move " << d;
			EXPECT_EQ(mesh->getMeshBuffer(a.Buffer)->getPosition(a.Vertex),
				loaded->getMeshBuffer(b.Buffer)->getPosition(b.Vertex))
				<< "the copy's vertex is the file's";
		}
	}
}

namespace
{
struct SideFileCase : NamedCase
{
	const char* Text;
};

class DamagedSideFile : public MorphLoaderTest, public ::testing::WithParamInterface<SideFileCase>
{
};
} // namespace

// What the safe loader keeps beside its copy is read back only whole and
// within the copy's mesh; anything else reads as no morph targets.
TEST_P(DamagedSideFile, ReadsAsNone)
{
	hand::writeOneMesh(Directory.file("square.gltf"), twoTargetSquare());
	scene::IAnimatedMesh* mesh = load(Directory.file("square.gltf"));
	ASSERT_TRUE(mesh);
	MorphList read = Morphs;
	ASSERT_TRUE(readMorphs(morphsText(Morphs), mesh, read)) << "the text as written reads back";
	ASSERT_EQ(1u, read.size());
	EXPECT_EQ(Morphs[0].Deltas[1][0].Position, read[0].Deltas[1][0].Position);
	EXPECT_FALSE(readMorphs(GetParam().Text, mesh, read));
	EXPECT_EQ(1u, read.size()) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Texts, DamagedSideFile, ::testing::Values(
	SideFileCase{ { "NotAPart" }, "parts 1 0 Card\n0\n" },
	SideFileCase{ { "CutShort" }, "part 1 0 Card\n0\ntarget 2 Lift\n0 0 0 0 1 0 0 0\n" },
	SideFileCase{ { "VertexBeyondItsBuffer" }, "part 1 0 Card\n0\ntarget 1 Lift\n0 4 0 0 1 0 0 0\n" },
	SideFileCase{ { "BufferBeyondTheMesh" }, "part 1 0 Card\n0\ntarget 1 Lift\n1 0 0 0 1 0 0 0\n" },
	SideFileCase{ { "MoveNotANumber" }, "part 1 0 Card\n0\ntarget 1 Lift\n0 0 0 nan 1 0 0 0\n" },
	SideFileCase{ { "CountBeyondTheText" }, "part 99999999999 0 Card\n0\n" },
	SideFileCase{ { "KeysNotIncreasing" }, "part 1 2 Card\n0\ntarget 0 Lift\n5 1\n5 0\n" },
	SideFileCase{ { "WeightsMissing" }, "part 2 0 Card\n0\ntarget 0 Lift\ntarget 0 Pull\n" }),
	caseName<SideFileCase>);

// A clip player plays the weights with the joints: a fade from one clip
// into another blends their weights as it blends their poses, and the
// character's mesh is morphed by the blend in the same frame.
TEST_F(MorphLoaderTest, AFadeBlendsTheWeightsOfBothClips)
{
	hand::OneMesh square = twoTargetSquare();
	// Open holds the weights at (1, 0.5) for a second, Close at (0, 1).
	square.Extra = { hand::accessor(std::vector<float>{ 0, 1 }, 1),
		hand::accessor(std::vector<float>{ 1, 0.5f, 1, 0.5f }, 1),
		hand::accessor(std::vector<float>{ 0, 1, 0, 1 }, 1) };
	square.Top = "\"animations\": ["
				 "{\"name\": \"Open\", \"samplers\": [{\"input\": 6, \"output\": 7}], "
				 "\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"weights\"}}]},"
				 "{\"name\": \"Close\", \"samplers\": [{\"input\": 6, \"output\": 8}], "
				 "\"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": \"weights\"}}]}],";
	scene::IAnimatedMesh* mesh = loadOneMesh(square, "fade.gltf");
	ASSERT_TRUE(mesh) << Said;
	ASSERT_EQ(2u, Clips.size());
	scene::IAnimatedMeshSceneNode* node = Device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
	MorphWeights* weights = addMorphs(node, Morphs);
	ASSERT_TRUE(weights);
	ClipPlayer* player = addClipPlayer(node, Clips);
	ASSERT_EQ(PlayResult::Playing, player->play("Open"));
	node->OnAnimate(1000);
	ASSERT_EQ(PlayResult::Playing, player->play("Close", 1.f));
	node->OnAnimate(1250);
	// A quarter of the way: three quarters of Open's weights, a quarter of Close's.
	const std::vector<f32> blend = { 0.75f, 0.75f * 0.5f + 0.25f };
	const std::vector<std::vector<f32>>& now = weights->at(0);
	ASSERT_EQ(1u, now.size());
	for (size_t t = 0; t < 2; ++t)
		EXPECT_NEAR(blend[t], now[0][t], 1e-5f) << "target " << t;
	// The node's own mesh holds the square morphed by the blend.
	const scene::IMeshBuffer* drawn = node->getMesh()->getMeshBuffer(0);
	ASSERT_NE(mesh, node->getMesh()) << "the node draws a mesh of its own";
	for (u32 v = 0; v < 4; ++v)
	{
		size_t file = 0;
		while (file < 4 && !inEngine(at(SquarePositions, file)).equals(mesh->getMeshBuffer(0)->getPosition(v), 1e-6f))
			++file;
		ASSERT_LT(file, 4u);
		const core::vector3df expected
			= inEngine(at(SquarePositions, file) + at(LiftMoves, file) * blend[0] + at(PullMoves, file) * blend[1]);
		EXPECT_TRUE(expected.equals(drawn->getPosition(v), 1e-5f)) << "vertex " << file;
	}
	node->OnAnimate(2500);
	EXPECT_EQ((std::vector<f32>{ 0, 1 }), weights->at(0)[0]) << "the fade is over";
}

// A game's own list of targets may name vertices or buffers the mesh does
// not have: those moves are left out, the rest still morph the mesh.
TEST_F(MorphLoaderTest, AGamesMovesBeyondTheMeshAreLeftOut)
{
	scene::IAnimatedMesh* mesh = loadOneMesh(twoTargetSquare(), "beyond.gltf");
	ASSERT_TRUE(mesh) << Said;
	ASSERT_EQ(1u, Morphs.size());
	MorphList parts = Morphs;
	MorphDelta beyond;
	beyond.Position = core::vector3df(100, 100, 100);
	beyond.Vertex = 4;
	parts[0].Deltas[0].push_back(beyond);
	beyond.Buffer = 1;
	beyond.Vertex = 0;
	parts[0].Deltas[0].push_back(beyond);
	scene::IAnimatedMeshSceneNode* node = Device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
	MorphWeights* weights = addMorphs(node, parts);
	ASSERT_TRUE(weights);
	ASSERT_TRUE(weights->set(0, 0, 1));
	updateMorphs(node);
	const scene::IMeshBuffer* drawn = node->getMesh()->getMeshBuffer(0);
	ASSERT_EQ(4u, drawn->getVertexCount());
	for (u32 v = 0; v < 4; ++v)
	{
		size_t file = 0;
		while (file < 4 && !inEngine(at(SquarePositions, file)).equals(mesh->getMeshBuffer(0)->getPosition(v), 1e-6f))
			++file;
		ASSERT_LT(file, 4u);
		EXPECT_TRUE(inEngine(at(SquarePositions, file) + at(LiftMoves, file)).equals(drawn->getPosition(v), 1e-5f))
			<< "vertex " << file;
	}
}

// A node whose weights move no vertex draws the model's own mesh, as a node
// without targets does; the first weight that moves one gives it a copy of
// its own, morphed, which it keeps, with the pose its clip player gave its
// joints. (The face's first node morphs from the start of its animation: its
// clone, made with the weights held at 0, is the node here.)
TEST_F(MorphLoaderTest, ANodeDrawsTheModelsMeshUntilAWeightMovesAVertex)
{
	scene::IAnimatedMesh* mesh = load(blenderFolder() / "face.glb");
	ASSERT_TRUE(mesh) << Said;
	ASSERT_FALSE(Clips.empty());
	scene::IAnimatedMeshSceneNode* first = Device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
	MorphWeights* held = addMorphs(first, Morphs);
	ASSERT_TRUE(held);
	for (const char* target : { "Smile", "Blink" })
		ASSERT_TRUE(held->set(target, 0));
	ASSERT_EQ(PlayResult::Playing, addClipPlayer(first, Clips)->play(Clips.front().Name));
	auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(first->clone());
	MorphWeights* weights = morphsOf(node);
	ASSERT_TRUE(weights);
	node->OnAnimate(1000);
	node->OnAnimate(1400);
	EXPECT_EQ(mesh, node->getMesh()) << "no copy while the weights move nothing";
	ASSERT_GT(node->getJointCount(), 0u);
	std::vector<core::vector3df> posed;
	for (u32 j = 0; j < node->getJointCount(); ++j)
		posed.push_back(node->getJointNode(j)->getRotation());

	ASSERT_TRUE(weights->set("Smile", 1));
	updateMorphs(node);
	EXPECT_NE(mesh, node->getMesh()) << "a copy of its own";
	ASSERT_EQ(posed.size(), node->getJointCount());
	for (u32 j = 0; j < node->getJointCount(); ++j)
		EXPECT_TRUE(posed[j].equals(node->getJointNode(j)->getRotation(), 1e-3f)) << "joint " << j << " keeps its pose";
	u32 moved = 0;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		for (u32 v = 0; v < mesh->getMeshBuffer(b)->getVertexCount(); ++v)
			moved += !mesh->getMeshBuffer(b)->getPosition(v).equals(node->getMesh()->getMeshBuffer(b)->getPosition(v), 1e-4f);
	EXPECT_GT(moved, 0u) << "the copy is morphed";

	ASSERT_TRUE(weights->set("Smile", 0));
	node->OnAnimate(1800);
	EXPECT_NE(mesh, node->getMesh()) << "the copy is kept";
}
