// Compressed and quantized glTF, as other programs write it from our figure:
// gltfpack (Debian's; quantized by default, meshopt-compressed with -cc) and
// glTF Transform (npm's, installed by scripts/npm-tools.sh: draco, meshopt,
// quantize). Each file is drawn as its plain original is, within a small
// share of pixels, in the same scene and framing, and hardware skinning
// draws it as the engine does. Characters whose skins place their mesh in
// a space of its own at rest, packed, are drawn and framed as the unpacked
// file in every skinning mode, and rest where it rests. Damaged compressed files are refused with
// what is wrong. Where glTF Transform cannot be installed its cases say why
// and skip.

#include "Demo.h"
#include "DwarfModel.h"
#include "Figure.h"
#include "GltfWriter.h"
#include "StillFrame.h"
#include "support/Cases.h"
#include "support/DemoProcess.h"
#include "support/Pictures.h"
#include "support/TemporaryDirectory.h"
#include <hwskin/GltfLoader.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// Pixels further apart than this in a channel differ.
const u32 Tolerance = 24;

enum class Tool
{
	Gltfpack,
	GltfTransform
};

struct ReferenceCase : NamedCase
{
	Tool Program;
	const char* Command;   // gltfpack: its extra option, if any; glTF Transform: the command
	const char* Extension; // the extension the file must require
};

// Writes `c`'s reference of `plain` as `out`; false, with why in `missing`,
// when its program is not there.
bool makeReference(const ReferenceCase& c, const fs::path& plain, const fs::path& out, std::string& missing)
{
	std::string command;
	if (c.Program == Tool::Gltfpack)
		command = std::string(GLTFPACK_BIN) + " -i '" + plain.string() + "' -o '" + out.string() + "' " + c.Command;
	else
	{
		const std::string program = gltfTransform(missing);
		if (program.empty())
			return false;
		command = program + " " + c.Command + " '" + plain.string() + "' '" + out.string() + "'";
	}
	const Ended made = runCommand(out.parent_path().string(), command + " 2>&1", 120);
	EXPECT_EQ(0, made.ExitCode) << command << "\n" << made.Output;
	return true;
}

// A .glb's JSON and the bytes after its JSON chunk (the binary chunk, with
// its header).
struct Glb
{
	nlohmann::json Json;
	std::string Rest;
};

Glb readGlb(const fs::path& file)
{
	const std::string bytes = readFile(file);
	uint32_t length = 0;
	memcpy(&length, bytes.data() + 12, 4);
	return { nlohmann::json::parse(bytes.substr(20, length)), bytes.substr(20 + length) };
}

void writeGlb(const fs::path& file, const Glb& glb)
{
	std::string json = glb.Json.dump();
	json.resize((json.size() + 3) / 4 * 4, ' ');
	const auto word = [](size_t value) {
		const uint32_t w = uint32_t(value);
		return std::string(reinterpret_cast<const char*>(&w), 4);
	};
	writeFile(file, "glTF" + word(2) + word(20 + json.size() + glb.Rest.size()) + word(json.size()) + "JSON" + json
			+ glb.Rest);
}

bool requiresExtension(const nlohmann::json& json, const std::string& extension)
{
	const auto required = json.find("extensionsRequired");
	return required != json.end() && std::find(required->begin(), required->end(), extension) != required->end();
}

// The figure in `model`, alone, unlit, at `frame` of its animation, skinned
// by `skinningKey`; the camera placed by `framing` when given (a quantized
// file's bind pose, which frames the scene, may lie in another space), by
// the model's own otherwise, which goes to `used`. Null without a display.
video::IImage* drawFramed(const std::string& model, char skinningKey, f32 frame, const Framing* framing,
	Framing* used = 0)
{
	return renderLoneFigure(RunOptions{ '2', skinningKey, '2', false, { model }, false }, frame, framing,
		[used](IrrlichtDevice* device, const Framing& chosen) {
			device->getSceneManager()->getActiveCamera()->setNearValue(chosen.Scale);
			if (used)
				*used = chosen;
		});
}

class CompressedReference : public ::testing::TestWithParam<ReferenceCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), gltf::Options(), Plain.string()));
		std::string missing;
		if (!makeReference(GetParam(), Plain, Compressed, missing))
			GTEST_SKIP() << missing;
	}

	TemporaryDirectory Directory;
	const fs::path Plain = Directory.file("figure.glb");
	const fs::path Compressed = Directory.file("compressed.glb");
};
} // namespace

// The reference truly is compressed or quantized: it requires the extension.
TEST_P(CompressedReference, RequiresItsExtension)
{
	EXPECT_TRUE(requiresExtension(readGlb(Compressed).Json, GetParam().Extension)) << readGlb(Compressed).Json.dump();
}

TEST_P(CompressedReference, IsDrawnAsThePlainFileAndHardwareAsTheEngine)
{
	ASSERT_TRUE(holdDisplay());
	for (const f32 frame : { 7.f, 22.f, 33.f })
	{
		Framing framing;
		video::IImage* plain = drawFramed(Plain.string(), '2', frame, 0, &framing);
		video::IImage* engine = drawFramed(Compressed.string(), '2', frame, &framing);
		video::IImage* hardware = drawFramed(Compressed.string(), '1', frame, &framing);
		ASSERT_TRUE(plain && engine && hardware);
		const std::string name = std::string(GetParam().Name) + "-frame" + std::to_string(int(frame));
		EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.03) << name << ": the figure is drawn";
		EXPECT_LT(differingFraction(plain, engine, Tolerance), 0.002) << name << ": as the plain file";
		EXPECT_LT(differingFraction(hardware, engine, Tolerance), 0.002) << name << ": hardware as the engine";
		keepPicture(plain, name + "-plain");
		keepPicture(engine, name + "-engine");
		keepPicture(hardware, name + "-hardware");
		for (video::IImage* image : { plain, engine, hardware })
			image->drop();
	}
}

namespace
{
// The vertices of every buffer of `mesh`.
std::vector<video::S3DVertex> verticesOf(scene::IMesh* mesh)
{
	std::vector<video::S3DVertex> vertices;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		const video::S3DVertex* first = static_cast<const video::S3DVertex*>(buffer->getVertices());
		vertices.insert(vertices.end(), first, first + buffer->getVertexCount());
	}
	return vertices;
}

// The vertices of every buffer of `mesh` at `frame`, skinned by the engine.
std::vector<video::S3DVertex> skinnedVertices(scene::IAnimatedMesh* mesh, f32 frame)
{
	return verticesOf(mesh->getMesh(s32(frame)));
}
} // namespace

// The pictures are unlit: the normals are compared as numbers. Every vertex
// of the reference, skinned by the engine, lies where a vertex of the plain
// file lies, with its normal, to within the references' quantization.
TEST_P(CompressedReference, SkinsToThePlainFilesPositionsAndNormals)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	registerGltfLoader(device->getSceneManager(), "");
	scene::IAnimatedMesh* plain = device->getSceneManager()->getMesh(Plain.string().c_str());
	scene::IAnimatedMesh* compressed = device->getSceneManager()->getMesh(Compressed.string().c_str());
	ASSERT_TRUE(plain && compressed);
	for (const f32 frame : { 7.f, 22.f, 33.f })
	{
		const std::vector<video::S3DVertex> original = skinnedVertices(plain, frame);
		const std::vector<video::S3DVertex> read = skinnedVertices(compressed, frame);
		ASSERT_GE(read.size(), original.size() * 9 / 10) << "frame " << frame;
		// The figure is 60 units tall; a vertex may share its place with
		// others of other normals (a seam, a cap), and matches the closest of
		// them.
		const f32 near = 0.05f;
		f32 furthest = 0, widestAngle = 0;
		for (const video::S3DVertex& vertex : read)
		{
			f32 nearest = 1e30f, closest = -1;
			for (const video::S3DVertex& candidate : original)
				nearest = std::min(nearest, candidate.Pos.getDistanceFrom(vertex.Pos));
			// Directions: a normal blended by the engine's skinning is not
			// made unit length again.
			const core::vector3df normal = core::vector3df(vertex.Normal).normalize();
			for (const video::S3DVertex& candidate : original)
				if (candidate.Pos.getDistanceFrom(vertex.Pos) <= nearest + near)
					closest = std::max(closest, core::vector3df(candidate.Normal).normalize().dotProduct(normal));
			furthest = std::max(furthest, nearest);
			widestAngle = std::max(widestAngle, std::acos(core::clamp(closest, -1.f, 1.f)) * core::RADTODEG);
		}
		// Normals of 8 bits are within a degree or two.
		EXPECT_LT(furthest, near) << "frame " << frame;
		EXPECT_LT(widestAngle, 3.f) << "frame " << frame;
	}
	device->drop();
}

namespace
{
// The programs and how each writes a file: the references above, the
// packed characters and the damaged files below.
const ReferenceCase GltfpackQuantized{ { "GltfpackQuantized" }, Tool::Gltfpack, "", "KHR_mesh_quantization" };
const ReferenceCase GltfpackMeshopt{ { "GltfpackMeshopt" }, Tool::Gltfpack, "-cc", "EXT_meshopt_compression" };
const ReferenceCase TransformDraco{ { "TransformDraco" }, Tool::GltfTransform, "draco", "KHR_draco_mesh_compression" };
const ReferenceCase TransformMeshopt{ { "TransformMeshopt" }, Tool::GltfTransform, "meshopt", "EXT_meshopt_compression" };
const ReferenceCase TransformQuantize{ { "TransformQuantize" }, Tool::GltfTransform, "quantize", "KHR_mesh_quantization" };
} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, CompressedReference, ::testing::Values(GltfpackQuantized, GltfpackMeshopt,
	TransformDraco, TransformMeshopt, TransformQuantize), caseName<ReferenceCase>);

namespace
{
// Our characters as files whose skins do not simply hold the mesh as the
// file does, which drawing the file's positions as they are gets right
// until a packer turns them into integers whose dequantisation it folds
// into the inverse bind matrices. `directory` receives their textures.
using Character = std::function<xfile::Model(const fs::path& directory)>;

// The figure with one more joint that pulls no vertex and whose inverse
// bind matrix is not its rest pose's, as exporters list an armature's root.
xfile::Model figureWithAStrayJoint(const fs::path&)
{
	xfile::Model model = figure::swayingTube(figure::Options());
	const int top = int(std::find_if(model.Frames.begin(), model.Frames.end(),
		[](const xfile::Frame& frame) { return frame.Name == "Top"; }) - model.Frames.begin());
	model.Frames.push_back({ "Tip", top, xfile::translation({ 0, 20, 0 }) });
	model.Meshes[0].Skin.push_back({ "Tip", {}, xfile::translation({ 0, 0, 0 }) });
	return model;
}

// The dwarf, textured, its rest pose not its bind pose: the left forearm
// raised a third of a right angle, as converters write a clip's first
// frame for the rest pose.
xfile::Model dwarfRestingOutOfItsBindPose(const fs::path& directory)
{
	video::IImage* texture = loadImage(buildDirectory() + "/" + TextureFile);
	if (texture)
	{
		saveImage(texture, (directory / "dwarf.png").string());
		texture->drop();
	}
	xfile::Model model = describeDwarf();
	for (xfile::Mesh& mesh : model.Meshes)
		for (xfile::Material& material : mesh.Materials)
			material.TextureFile = material.TextureFile.empty() ? "" : "dwarf.png";
	for (xfile::Frame& frame : model.Frames)
		if (frame.Name == "LeftForearm")
		{
			core::matrix4 local, turn;
			memcpy(local.pointer(), frame.Transform.data(), sizeof frame.Transform);
			turn.setRotationDegrees(core::vector3df(-30, 0, 0));
			local *= turn;
			memcpy(frame.Transform.data(), local.pointer(), sizeof frame.Transform);
		}
	return model;
}

struct PackedCase : NamedCase
{
	Character Source;
	ReferenceCase Packer;
	f32 Frame;
};

class PackedCharacter : public ::testing::TestWithParam<PackedCase>
{
protected:
	void SetUp() override
	{
		gltf::Options options;
		options.TextureDirectory = Directory.path();
		ASSERT_TRUE(gltf::write(GetParam().Source(Directory.path()), options, Plain.string()));
		std::string missing;
		if (!makeReference(GetParam().Packer, Plain, Packed, missing))
			GTEST_SKIP() << missing;
		ASSERT_TRUE(requiresExtension(readGlb(Packed).Json, GetParam().Packer.Extension));
	}

	TemporaryDirectory Directory;
	const fs::path Plain = Directory.file("character.glb");
	const fs::path Packed = Directory.file("packed.glb");
};
} // namespace

// Unskinned, each vertex of the packed file lies where the unpacked file's
// vertex of the same place lies, to within the packer's quantization, and
// the two boxes are alike: its integers are not drawn as integers.
TEST_P(PackedCharacter, RestsWhereTheUnpackedFileRests)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	registerGltfLoader(device->getSceneManager(), "");
	scene::IAnimatedMesh* plain = device->getSceneManager()->getMesh(Plain.string().c_str());
	scene::IAnimatedMesh* packed = device->getSceneManager()->getMesh(Packed.string().c_str());
	ASSERT_TRUE(plain && packed);
	// The buffers as the loader leaves them, before any skinning: the pose
	// the unskinned mode draws.
	const std::vector<video::S3DVertex> original = verticesOf(plain);
	const std::vector<video::S3DVertex> read = verticesOf(packed);
	ASSERT_GE(read.size(), original.size() * 9 / 10);
	// The characters are about 60 units tall; 14-bit positions are within
	// a hundredth of a unit.
	f32 furthest = 0;
	for (const video::S3DVertex& vertex : read)
	{
		f32 nearest = 1e30f;
		for (const video::S3DVertex& candidate : original)
			nearest = std::min(nearest, candidate.Pos.getDistanceFrom(vertex.Pos));
		furthest = std::max(furthest, nearest);
	}
	EXPECT_LT(furthest, 0.05f);
	const core::aabbox3df a = plain->getBoundingBox(), b = packed->getBoundingBox();
	EXPECT_TRUE(a.MinEdge.equals(b.MinEdge, 0.05f) && a.MaxEdge.equals(b.MaxEdge, 0.05f))
		<< "boxes " << a.MinEdge.X << " " << a.MinEdge.Y << " " << a.MinEdge.Z << " .. " << a.MaxEdge.X << " "
		<< a.MaxEdge.Y << " " << a.MaxEdge.Z << " and " << b.MinEdge.X << " " << b.MinEdge.Y << " " << b.MinEdge.Z
		<< " .. " << b.MaxEdge.X << " " << b.MaxEdge.Y << " " << b.MaxEdge.Z;
	device->drop();
}

// Each file framed by its own box, as the demo frames it: the packed file
// is framed as the unpacked one and drawn as it is with hardware skinning,
// the engine's and none.
TEST_P(PackedCharacter, IsFramedAndDrawnAsTheUnpackedFileInEveryMode)
{
	ASSERT_TRUE(holdDisplay());
	for (const char mode : { '1', '2', '3' })
	{
		Framing plainFraming, packedFraming;
		video::IImage* plain = drawFramed(Plain.string(), mode, GetParam().Frame, 0, &plainFraming);
		video::IImage* packed = drawFramed(Packed.string(), mode, GetParam().Frame, 0, &packedFraming);
		ASSERT_TRUE(plain && packed);
		const std::string name = std::string(GetParam().Name) + "-mode" + mode;
		EXPECT_EQ(plainFraming.Scale, packedFraming.Scale) << name;
		EXPECT_NEAR(plainFraming.Floor, packedFraming.Floor, 0.01f) << name;
		EXPECT_GT(fractionNotColour(packed, ClearColour, 8), 0.03) << name << ": the character is drawn";
		const double differing = differingFraction(plain, packed, Tolerance);
		EXPECT_LT(differing, 0.002) << name << ": as the unpacked file";
		std::cout << name << ": " << 100 * differing << "% of the pixels differ\n";
		keepPicture(plain, name + "-plain");
		keepPicture(packed, name + "-packed");
		plain->drop();
		packed->drop();
	}
}

INSTANTIATE_TEST_SUITE_P(Characters, PackedCharacter, ::testing::Values(
	PackedCase{ { "FigureStrayJointGltfpack" }, figureWithAStrayJoint, GltfpackQuantized, 13 },
	PackedCase{ { "FigureStrayJointGltfpackMeshopt" }, figureWithAStrayJoint, GltfpackMeshopt, 13 },
	PackedCase{ { "FigureStrayJointTransformQuantize" }, figureWithAStrayJoint, TransformQuantize, 13 },
	PackedCase{ { "FigureStrayJointTransformMeshopt" }, figureWithAStrayJoint, TransformMeshopt, 13 },
	PackedCase{ { "DwarfOutOfBindPoseGltfpack" }, dwarfRestingOutOfItsBindPose, GltfpackQuantized, 20 },
	PackedCase{ { "DwarfOutOfBindPoseGltfpackMeshopt" }, dwarfRestingOutOfItsBindPose, GltfpackMeshopt, 20 },
	PackedCase{ { "DwarfOutOfBindPoseTransformQuantize" }, dwarfRestingOutOfItsBindPose, TransformQuantize, 20 },
	PackedCase{ { "DwarfOutOfBindPoseTransformMeshopt" }, dwarfRestingOutOfItsBindPose, TransformMeshopt, 20 }),
	caseName<PackedCase>);

namespace
{
// The extension object of the first buffer view compressed by meshopt in
// `mode`.
nlohmann::json& meshoptView(nlohmann::json& json, const std::string& mode)
{
	for (nlohmann::json& view : json["bufferViews"])
		if (view.contains("extensions") && view["extensions"]["EXT_meshopt_compression"]["mode"] == mode)
			return view["extensions"]["EXT_meshopt_compression"];
	throw std::runtime_error("no buffer view compressed as " + mode);
}

nlohmann::json& dracoOf(nlohmann::json& json)
{
	return json["meshes"][0]["primitives"][0]["extensions"]["KHR_draco_mesh_compression"];
}

// The accessor of the first primitive's `attribute` ("indices": its indices).
nlohmann::json& accessorOf(nlohmann::json& json, const std::string& attribute)
{
	const nlohmann::json& primitive = json["meshes"][0]["primitives"][0];
	const nlohmann::json& index = attribute == "indices" ? primitive["indices"] : primitive["attributes"][attribute];
	return json["accessors"][index.get<size_t>()];
}

struct DamageCase : NamedCase
{
	ReferenceCase Reference;
	std::function<void(Glb&)> Damage;
	const char* Message; // what the loader says is wrong
};

class DamagedCompressed : public ::testing::TestWithParam<DamageCase>
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_NONE);
		registerGltfLoader(Device->getSceneManager(), "",
			[this](GltfMessage, const std::string& message) { Said += message + "\n"; });
		ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), gltf::Options(), Plain.string()));
		std::string missing;
		if (!makeReference(GetParam().Reference, Plain, Compressed, missing))
			GTEST_SKIP() << missing;
	}
	void TearDown() override { Device->drop(); }

	// Whether the loader makes a mesh of `file`, what it said in `errors`.
	bool loads(const fs::path& file, std::string& errors)
	{
		Said.clear();
		scene::IAnimatedMesh* mesh = Device->getSceneManager()->getMesh(file.string().c_str());
		errors = Said;
		return mesh != 0;
	}

	IrrlichtDevice* Device = 0;
	std::string Said; // the loader's messages
	TemporaryDirectory Directory;
	const fs::path Plain = Directory.file("figure.glb");
	const fs::path Compressed = Directory.file("compressed.glb");
};
} // namespace

// The undamaged file loads; each damage is refused, naming what is wrong.
TEST_P(DamagedCompressed, IsRefusedWithWhatIsWrong)
{
	std::string errors;
	ASSERT_TRUE(loads(Compressed, errors)) << errors;
	Glb glb = readGlb(Compressed);
	GetParam().Damage(glb);
	const fs::path damaged = Directory.file("damaged.glb");
	writeGlb(damaged, glb);
	EXPECT_FALSE(loads(damaged, errors));
	EXPECT_NE(std::string::npos, errors.find(GetParam().Message)) << errors;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedCompressed, ::testing::Values(
	DamageCase{ { "MeshoptPastItsBuffer" }, GltfpackMeshopt,
		[](Glb& glb) { meshoptView(glb.Json, "ATTRIBUTES")["byteOffset"] = 1 << 30; },
		"meshopt data reaches past the end of buffer 0" },
	DamageCase{ { "MeshoptTooMany" }, GltfpackMeshopt,
		[](Glb& glb) { meshoptView(glb.Json, "ATTRIBUTES")["count"] = uint64_t(1) << 40; },
		"decodes to more data than the loader reads" },
	DamageCase{ { "MeshoptTrianglesNotInThrees" }, GltfpackMeshopt,
		[](Glb& glb) { meshoptView(glb.Json, "TRIANGLES")["count"] = 1535; },
		"meshopt mode \"TRIANGLES\" does not fit its stride or count" },
	DamageCase{ { "MeshoptUnknownMode" }, GltfpackMeshopt,
		[](Glb& glb) { meshoptView(glb.Json, "TRIANGLES")["mode"] = "STRIPS"; },
		"meshopt mode \"STRIPS\" does not fit its stride or count" },
	DamageCase{ { "MeshoptFilterOnIndices" }, GltfpackMeshopt,
		[](Glb& glb) { meshoptView(glb.Json, "TRIANGLES")["filter"] = "OCTAHEDRAL"; },
		"meshopt filter \"OCTAHEDRAL\" does not fit its mode or stride" },
	DamageCase{ { "MeshoptCutShort" }, GltfpackMeshopt,
		[](Glb& glb) {
			nlohmann::json& view = meshoptView(glb.Json, "TRIANGLES");
			view["byteLength"] = view["byteLength"].get<size_t>() / 2;
		},
		"meshopt data cannot be decoded" },
	// The fallback buffer has no bytes: a view that reads it, uncompressed,
	// reads nothing.
	DamageCase{ { "MeshoptFallbackRead" }, GltfpackMeshopt,
		[](Glb& glb) {
			for (nlohmann::json& view : glb.Json["bufferViews"])
				if (view.contains("extensions") && view["extensions"]["EXT_meshopt_compression"]["mode"] == "TRIANGLES")
					view.erase("extensions");
		},
		"reaches past the end of its buffer" },
	DamageCase{ { "DracoViewMissing" }, TransformDraco, [](Glb& glb) { dracoOf(glb.Json)["bufferView"] = 999; },
		"primitive 0 of mesh 0 names a Draco buffer view that does not exist" },
	DamageCase{ { "DracoNotDraco" }, TransformDraco,
		[](Glb& glb) {
			const size_t view = dracoOf(glb.Json)["bufferView"];
			const size_t offset = glb.Json["bufferViews"][view].value("byteOffset", size_t(0));
			glb.Rest.replace(8 + offset, 5, "XXXXX"); // past the binary chunk's header; Draco's "DRACO"
		},
		"primitive 0 of mesh 0 has Draco data that cannot be decoded" },
	DamageCase{ { "DracoAttributeMissing" }, TransformDraco,
		[](Glb& glb) { dracoOf(glb.Json)["attributes"]["POSITION"] = 99; },
		"names Draco attribute 99 for POSITION, which its data lacks" },
	DamageCase{ { "DracoCountDiffers" }, TransformDraco,
		[](Glb& glb) { accessorOf(glb.Json, "NORMAL")["count"] = accessorOf(glb.Json, "NORMAL")["count"].get<size_t>() + 1; },
		"(NORMAL) of another type or count than accessor" },
	DamageCase{ { "DracoTypeDiffers" }, TransformDraco,
		[](Glb& glb) { accessorOf(glb.Json, "JOINTS_0")["componentType"] = 5123; },
		"(JOINTS_0) of another type or count than accessor" },
	DamageCase{ { "DracoIndicesDiffer" }, TransformDraco,
		[](Glb& glb) { accessorOf(glb.Json, "indices")["count"] = 3; },
		"has Draco triangles of another count than its indices" }),
	caseName<DamageCase>);

// The fuzzer's seeds of compressed files (scripts/fuzz.sh runs this with
// GLTF_SEED_DIR set): each loads.
TEST(CompressedSeeds, FuzzSeedsLoad)
{
	TemporaryDirectory directory;
	const char* given = getenv("GLTF_SEED_DIR");
	const fs::path seeds = given ? fs::path(given) : fs::path(directory.path());
	const fs::path plain = directory.file("figure.glb");
	ASSERT_TRUE(gltf::write(figure::swayingTube(figure::Options()), gltf::Options(), plain.string()));
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	std::string errors;
	registerGltfLoader(device->getSceneManager(), "",
		[&errors](GltfMessage, const std::string& message) { errors += message + "\n"; });
	std::string missing;
	for (const ReferenceCase& c : { GltfpackMeshopt, TransformDraco,
			 ReferenceCase{ { "GltfpackQuantized" }, Tool::Gltfpack, "", "KHR_mesh_quantization" },
			 ReferenceCase{ { "TransformMeshopt" }, Tool::GltfTransform, "meshopt", "EXT_meshopt_compression" } })
	{
		const fs::path seed = seeds / (std::string("compressed-") + c.Name + ".glb");
		if (!makeReference(c, plain, seed, missing))
			continue;
		errors.clear();
		EXPECT_TRUE(device->getSceneManager()->getMesh(seed.string().c_str())) << seed << errors;
	}
	device->drop();
	if (!missing.empty())
		GTEST_SKIP() << "only gltfpack's seeds are written: " << missing;
}
