// A hardware-skinned character in a game's scene: the engine's features that
// touch a skinned node behave as they do under the engine's skinning. Each
// picture is drawn both ways in the same scene and compared: stencil
// shadows, see-through materials (blended in the file's order of
// triangles), lighting switched on after the attach, a model loaded again
// after it was forgotten; and
// picking, whose rays must hit what is drawn.

#include "Demo.h"
#include "SkinningReference.h"
#include "StillFrame.h"
#include "support/Cases.h"
#include "support/Pictures.h"

#include <hwskin/Skinning.h>

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <functional>
#include <vector>

using namespace irr;
using namespace hwskin;

namespace
{
enum class Skinner { Engine, Hardware, HardwareDualQuaternion, DualQuaternionReference };

// What a picture shows: the dwarf at mid-walk, skinned by `Skin`, its
// materials of type `Type` (with a striped, half cut-out texture when
// `Striped`, its own texture at one alpha when `TextureAlpha`, its vertices
// fading when `VertexAlpha` or at one alpha when `EveryVertexAlpha`), lit
// (from the start, or switched on after the attach), in fog, with a stencil
// shadow on a ground below it, in front of a checkerboard. One light shines
// from above.
struct Look
{
	Skinner Skin = Skinner::Engine;
	bool Lit = false;
	bool LitAfterAttach = false;
	video::E_MATERIAL_TYPE Type = video::EMT_SOLID;
	bool TypeAfterAttach = false;
	bool Wireframe = false; // switched on after the attach
	bool Striped = false;
	bool Shadow = false;
	bool Ground = false; // the ground without the shadow
	bool VertexAlpha = false; // the vertices fade from the head down (see fadeDown)
	bool Fog = false; // switched on after the attach
	u32 TextureAlpha = 0; // 0: the texture as it is
	u32 EveryVertexAlpha = 0; // 0: the vertices as they are
	bool Checkerboard = false;
	bool DepthWritten = true; // false: the character's materials write no depth
	bool DepthOnBlends = false; // the scene lets blending materials write depth
	bool BothSides = false; // back faces drawn too
	// Each buffer's triangles in the vertex cache's order before the attach,
	// as attaching put even a blending buffer's.
	bool CacheOrdered = false;
	// After the attach the model is forgotten, its node removed and its mesh
	// released from the mesh cache; then it is loaded, shown and attached
	// again, as when a game changes levels.
	bool LoadedAgain = false;
};

const video::SColor Clear(255, 20, 30, 60);

// Vertical stripes: opaque red, and green at alpha 0 (cut out) or 64 (a
// ghost), so a cut-out or blended texture shows the scene through it.
video::ITexture* stripes(video::IVideoDriver* driver)
{
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
	for (u32 y = 0; y < 64; ++y)
		for (u32 x = 0; x < 64; ++x)
			image->setPixel(x, y, (x / 8) % 2 ? video::SColor(255, 220, 40, 40) : video::SColor(y < 32 ? 0 : 64, 40, 220, 40));
	video::ITexture* texture = driver->addTexture("stripes", image);
	image->drop();
	return texture;
}

// The vertices' alpha, by their place.
void setVertexAlpha(scene::IMesh* mesh, const std::function<u32(const core::vector3df&)>& alphaAt)
{
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		{
			video::S3DVertex& vertex = static_cast<video::S3DVertex*>(buffer->getVertices())[v];
			vertex.Color.setAlpha(alphaAt(vertex.Pos));
		}
	}
}

// The vertices' alpha from 255 at the top of the box to 32 at its foot.
void fadeDown(scene::IMesh* mesh, const core::aabbox3df& box)
{
	setVertexAlpha(mesh, [&](const core::vector3df& position) {
		const f32 height = (position.Y - box.MinEdge.Y) / box.getExtent().Y;
		return u32(core::clamp(32.f + 223.f * height, 0.f, 255.f));
	});
}

// The texture's image with every texel at `alpha`.
video::ITexture* withAlpha(video::IVideoDriver* driver, video::ITexture* texture, u32 alpha)
{
	video::IImage* loaded = driver->createImageFromFile(texture->getName().getPath());
	EXPECT_TRUE(loaded) << texture->getName().getPath().c_str();
	if (!loaded)
		return texture;
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, loaded->getDimension());
	loaded->copyTo(image);
	loaded->drop();
	for (u32 y = 0; y < image->getDimension().Height; ++y)
		for (u32 x = 0; x < image->getDimension().Width; ++x)
		{
			video::SColor texel = image->getPixel(x, y);
			texel.setAlpha(alpha);
			image->setPixel(x, y, texel);
		}
	video::ITexture* seeThrough = driver->addTexture("see-through", image);
	image->drop();
	return seeThrough;
}

// A board of black and white squares behind the character, facing the
// camera, drawn as it is.
void addCheckerboard(scene::ISceneManager* smgr, const core::aabbox3df& box)
{
	video::IVideoDriver* driver = smgr->getVideoDriver();
	video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
	for (u32 y = 0; y < 64; ++y)
		for (u32 x = 0; x < 64; ++x)
			image->setPixel(x, y, (x / 8 + y / 8) % 2 ? video::SColor(255, 240, 240, 240) : video::SColor(255, 10, 10, 10));
	video::SMaterial material;
	material.Lighting = false;
	material.setTexture(0, driver->addTexture("checkerboard", image));
	image->drop();
	const f32 side = 4 * box.getExtent().Y;
	scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh(core::dimension2df(side, side),
		core::dimension2du(1, 1), &material, core::dimension2df(2, 2));
	smgr->addMeshSceneNode(plane, 0, -1, box.getCenter() + core::vector3df(0, 0, box.getExtent().Z),
		core::vector3df(-90, 0, 0));
	plane->drop();
}

// Each buffer's triangles in the vertex cache's order.
void orderForTheCache(scene::IMesh* mesh)
{
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		meshopt_optimizeVertexCache(buffer->getIndices(), buffer->getIndices(), buffer->getIndexCount(),
			buffer->getVertexCount());
	}
}

using Query = std::function<void(IrrlichtDevice*, scene::IAnimatedMeshSceneNode*, Skinning*, video::IImage*)>;

// Draws the look; `query`, when given, runs on the scene and its frame once
// it is drawn. Null when there is no display.
video::IImage* draw(const Look& look, const Query& query = nullptr)
{
	SIrrlichtCreationParameters parameters;
	parameters.DriverType = video::EDT_OPENGL;
	parameters.WindowSize = core::dimension2du(320, 240);
	parameters.Stencilbuffer = look.Shadow;
	parameters.LoggingLevel = ELL_NONE;
	IrrlichtDevice* device = createDeviceEx(parameters);
	if (!device)
		return 0;
	scene::ISceneManager* smgr = device->getSceneManager();
	video::IVideoDriver* driver = device->getVideoDriver();
	scene::IAnimatedMesh* mesh = smgr->getMesh("dwarf.x");
	EXPECT_TRUE(mesh);
	// The scene is placed by the bind pose's box: attached, the mesh's box
	// becomes the whole animation's.
	const core::aabbox3df box = mesh->getBoundingBox();
	if (look.VertexAlpha)
		fadeDown(mesh, box);
	if (look.EveryVertexAlpha)
		setVertexAlpha(mesh, [&](const core::vector3df&) { return look.EveryVertexAlpha; });
	if (look.CacheOrdered)
		orderForTheCache(mesh);
	scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
	node->setMaterialFlag(video::EMF_LIGHTING, look.Lit && !look.LitAfterAttach);
	if (!look.TypeAfterAttach)
		node->setMaterialType(look.Type);
	if (look.Striped)
		node->setMaterialTexture(0, stripes(driver));
	if (look.TextureAlpha)
		node->setMaterialTexture(0, withAlpha(driver, node->getMaterial(0).getTexture(0), look.TextureAlpha));

	smgr->getParameters()->setAttribute(scene::ALLOW_ZWRITE_ON_TRANSPARENT, look.DepthOnBlends);
	SkinningOptions options;
	options.Blending = look.Skin == Skinner::HardwareDualQuaternion ? Blend::DualQuaternion : Blend::Linear;
	Skinning* skinning = createSkinning(device, options);
	if (look.Skin == Skinner::Hardware || look.Skin == Skinner::HardwareDualQuaternion)
	{
		EXPECT_TRUE(skinning->attach(node).hardware());
	}
	if (look.LoadedAgain)
	{
		EXPECT_TRUE(skinning->forget(mesh));
		node->remove();
		smgr->getMeshCache()->removeMesh(mesh);
		node = smgr->addAnimatedMeshSceneNode(smgr->getMesh("dwarf.x"));
		node->setMaterialFlag(video::EMF_LIGHTING, look.Lit);
		const AttachResult again = skinning->attach(node);
		EXPECT_TRUE(again.hardware() && again.Prepared);
	}
	if (look.LitAfterAttach)
		node->setMaterialFlag(video::EMF_LIGHTING, true);
	if (look.TypeAfterAttach)
		node->setMaterialType(look.Type);
	node->setMaterialFlag(video::EMF_WIREFRAME, look.Wireframe);
	node->setMaterialFlag(video::EMF_ZWRITE_ENABLE, look.DepthWritten);
	node->setMaterialFlag(video::EMF_BACK_FACE_CULLING, !look.BothSides);
	const f32 height = box.getExtent().Y;
	if (look.Fog)
	{
		node->setMaterialFlag(video::EMF_FOG_ENABLE, true);
		driver->setFog(video::SColor(255, 170, 170, 190), video::EFT_FOG_LINEAR, 0.9f * height, 1.4f * height);
	}

	if (look.Checkerboard)
		addCheckerboard(smgr, box);
	const core::vector3df centre = box.getCenter();
	smgr->addCameraSceneNode(0, centre + core::vector3df(0.3f, 0.4f, -1.f) * height, centre);
	smgr->addLightSceneNode(0, centre + core::vector3df(-0.6f, 1.5f, -0.4f) * height,
		video::SColorf(1.f, 0.9f, 0.8f), 4 * height);
	if (look.Shadow || look.Ground)
	{
		scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh(core::dimension2df(height, height),
			core::dimension2du(4, 4), 0, core::dimension2df(1, 1));
		scene::IMeshSceneNode* ground = smgr->addMeshSceneNode(plane, 0, -1, core::vector3df(0, box.MinEdge.Y, 0));
		plane->drop();
		ground->getMaterial(0).DiffuseColor.set(255, 200, 200, 200);
		smgr->setShadowColor(video::SColor(160, 0, 0, 0));
	}
	if (look.Skin == Skinner::DualQuaternionReference)
	{
		poseCrowd(smgr, false, 0.5f);
		showSkinnedByReference(smgr, skinDualQuaternion);
	}
	if (look.Shadow)
	{
		EXPECT_TRUE(node->addShadowVolumeSceneNode());
	}

	video::IImage* frame = drawStill(device, 0, false);
	if (query && frame)
		query(device, node, skinning, frame);
	skinning->drop();
	device->closeDevice();
	device->run();
	device->drop();
	return frame;
}

// The share of the pixels that differ between the two looks.
double apart(const Look& a, const Look& b, const char* name, u32 tolerance)
{
	video::IImage* first = draw(a);
	video::IImage* second = draw(b);
	EXPECT_TRUE(first && second) << "no OpenGL display";
	if (!first || !second)
		return 1;
	keepPicture(first, std::string(name) + "-first");
	keepPicture(second, std::string(name) + "-second");
	const double share = differingFraction(first, second, tolerance);
	first->drop();
	second->drop();
	return share;
}

struct FeatureCase : NamedCase
{
	Look Hardware, Engine;
	// Hardware skinning as it was before, which the test must tell apart
	// from the engine's picture.
	Look Unmended;
	// How far a channel may differ in a pixel that counts as alike.
	u32 Tolerance = 24;
};

Look look(Skinner skin, std::function<void(Look&)> set)
{
	Look l;
	l.Skin = skin;
	set(l);
	return l;
}

class Feature : public ::testing::TestWithParam<FeatureCase>
{
};

// What blends a see-through dwarf over a checkerboard: its texture's alpha
// or its vertices'.
enum class SeeThrough { Texture, Vertices };

// What decides the see-through dwarf's picture besides its colours: the
// order of its triangles (its materials write no depth, both sides are
// drawn), or the depth its blending writes (the materials as they are).
enum class Decides { TriangleOrder, DepthWrites };

// The dwarf see-through all over, its material blending from the attach or
// from after it. Blending draws the triangles in the order they come, the
// file's; the engine writes no depth for a blending material, whatever its
// flag. The order changes colours a little, so they are compared exactly.
FeatureCase seeThrough(const char* name, SeeThrough by, bool afterAttach, Decides decides)
{
	const bool byOrder = decides == Decides::TriangleOrder;
	const auto set = [=](bool unmended) {
		return [=](Look& l) {
			l.Checkerboard = true;
			l.DepthWritten = !byOrder;
			// Each part's far side shows through its near side: the order of
			// a buffer's triangles decides which is drawn over which.
			l.BothSides = byOrder;
			l.TypeAfterAttach = afterAttach;
			// As attaching drew it before: every buffer in the vertex cache's
			// order, depth written by the flag.
			l.CacheOrdered = unmended && byOrder;
			l.DepthOnBlends = unmended && !byOrder;
			if (by == SeeThrough::Texture)
			{
				l.TextureAlpha = 90;
				l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
			}
			else
			{
				l.EveryVertexAlpha = 64;
				l.Type = video::EMT_TRANSPARENT_VERTEX_ALPHA;
			}
		};
	};
	return FeatureCase{ { name }, look(Skinner::Hardware, set(false)), look(Skinner::Engine, set(false)),
		look(Skinner::Hardware, set(true)), 0 };
}
} // namespace

TEST_P(Feature, HardwareSkinningDrawsWhatTheEnginesSkinningDraws)
{
	const FeatureCase& c = GetParam();
	const double hardware = apart(c.Hardware, c.Engine, c.Name, c.Tolerance);
	EXPECT_LT(hardware, 0.004) << "hardware skinning against the engine's";
	const double unmended = apart(c.Unmended, c.Engine, (std::string(c.Name) + "-unmended").c_str(), c.Tolerance);
	EXPECT_GT(unmended, 4 * hardware + 0.004) << "the scene tells the fault from the mend";
}

INSTANTIATE_TEST_SUITE_P(Scenes, Feature, ::testing::Values(
	// The program chosen at the attach was unlit; the engine lights the node.
	// The program chosen at the attach was unlit; lit from the start, the
	// node is drawn by the lit one.
	FeatureCase{ { "LightingSwitchedOnAfterTheAttach" },
		look(Skinner::Hardware, [](Look& l) { l.Lit = l.LitAfterAttach = true; }),
		look(Skinner::Hardware, [](Look& l) { l.Lit = true; }),
		look(Skinner::Hardware, [](Look& l) { l.Lit = false; }) },
	FeatureCase{ { "MaterialTypeChangedAfterTheAttach" },
		look(Skinner::Hardware, [](Look& l) { l.Striped = l.TypeAfterAttach = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF; }),
		look(Skinner::Engine, [](Look& l) { l.Striped = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF; }),
		look(Skinner::Hardware, [](Look& l) { l.Striped = true; }) },
	// A driver's state: nothing of the library's may stand in its way.
	FeatureCase{ { "WireframeAfterTheAttach" },
		look(Skinner::Hardware, [](Look& l) { l.Wireframe = true; }),
		look(Skinner::Engine, [](Look& l) { l.Wireframe = true; }),
		look(Skinner::Hardware, [](Look&) {}) },
	FeatureCase{ { "AlphaCutOut" },
		look(Skinner::Hardware, [](Look& l) { l.Striped = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF; }),
		look(Skinner::Engine, [](Look& l) { l.Striped = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF; }),
		look(Skinner::Hardware, [](Look& l) { l.Striped = true; }) },
	// The colour's alpha carries the fourth joint; the alpha travels with the
	// blue. Before, such a model was drawn opaque. Something opaque is drawn
	// first: where a blending material is the only one of a frame, the
	// engine skips setting it after the clear, which leaves depth writes on.
	FeatureCase{ { "VertexAlpha" },
		look(Skinner::Hardware, [](Look& l) { l.Checkerboard = l.VertexAlpha = true; l.Type = video::EMT_TRANSPARENT_VERTEX_ALPHA; }),
		look(Skinner::Engine, [](Look& l) { l.Checkerboard = l.VertexAlpha = true; l.Type = video::EMT_TRANSPARENT_VERTEX_ALPHA; }),
		look(Skinner::Hardware, [](Look& l) { l.Checkerboard = l.VertexAlpha = true; }) },
	FeatureCase{ { "VertexAlphaLit" },
		look(Skinner::Hardware, [](Look& l) { l.Checkerboard = l.Lit = l.VertexAlpha = true; l.Type = video::EMT_TRANSPARENT_VERTEX_ALPHA; }),
		look(Skinner::Engine, [](Look& l) { l.Checkerboard = l.Lit = l.VertexAlpha = true; l.Type = video::EMT_TRANSPARENT_VERTEX_ALPHA; }),
		look(Skinner::Hardware, [](Look& l) { l.Checkerboard = l.Lit = l.VertexAlpha = true; }) },
	// Before, the programs wrote no fog coordinate: no fog was drawn.
	FeatureCase{ { "Fog" },
		look(Skinner::Hardware, [](Look& l) { l.Fog = true; }),
		look(Skinner::Engine, [](Look& l) { l.Fog = true; }),
		look(Skinner::Hardware, [](Look&) {}) },
	FeatureCase{ { "FogLit" },
		look(Skinner::Hardware, [](Look& l) { l.Lit = l.Fog = true; }),
		look(Skinner::Engine, [](Look& l) { l.Lit = l.Fog = true; }),
		look(Skinner::Hardware, [](Look& l) { l.Lit = true; }) },
	FeatureCase{ { "HalfTransparent" },
		look(Skinner::Hardware, [](Look& l) { l.Striped = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL; }),
		look(Skinner::Engine, [](Look& l) { l.Striped = true; l.Type = video::EMT_TRANSPARENT_ALPHA_CHANNEL; }),
		look(Skinner::Hardware, [](Look& l) { l.Striped = true; }) },
	seeThrough("SeeThroughTexture", SeeThrough::Texture, false, Decides::TriangleOrder),
	seeThrough("SeeThroughTextureAfterTheAttach", SeeThrough::Texture, true, Decides::TriangleOrder),
	seeThrough("SeeThroughVertices", SeeThrough::Vertices, false, Decides::TriangleOrder),
	seeThrough("SeeThroughVerticesAfterTheAttach", SeeThrough::Vertices, true, Decides::TriangleOrder),
	seeThrough("SeeThroughTextureDepth", SeeThrough::Texture, false, Decides::DepthWrites),
	seeThrough("SeeThroughTextureDepthAfterTheAttach", SeeThrough::Texture, true, Decides::DepthWrites),
	seeThrough("SeeThroughVerticesDepth", SeeThrough::Vertices, false, Decides::DepthWrites),
	// The character is unlit: the shadow, not the lighting, is compared.
	FeatureCase{ { "StencilShadow" },
		look(Skinner::Hardware, [](Look& l) { l.Shadow = true; }),
		look(Skinner::Engine, [](Look& l) { l.Shadow = true; }),
		look(Skinner::Engine, [](Look& l) { l.Ground = true; }) },
	FeatureCase{ { "StencilShadowOfDualQuaternions" },
		look(Skinner::HardwareDualQuaternion, [](Look& l) { l.Shadow = true; }),
		look(Skinner::DualQuaternionReference, [](Look& l) { l.Shadow = true; }),
		look(Skinner::DualQuaternionReference, [](Look& l) { l.Ground = true; }) }),
	caseName<FeatureCase>);

// Rays from the camera through a grid of pixels, and how many of them hit
// the character where it is not drawn or miss it where it is, with the
// selector `select` makes (the rays that meet it: `drawnRays`).
u32 raysAmiss(Skinner skin, const std::function<scene::ITriangleSelector*(IrrlichtDevice*,
	scene::IAnimatedMeshSceneNode*, Skinning*)>& select, u32* drawnRays = 0)
{
	u32 drawn = 0, amiss = 0;
	Look scene;
	scene.Skin = skin;
	video::IImage* frame = draw(scene, [&](IrrlichtDevice* device, scene::IAnimatedMeshSceneNode* node,
		Skinning* skinning, video::IImage* picture) {
		scene::ISceneCollisionManager* collisions = device->getSceneManager()->getSceneCollisionManager();
		scene::ITriangleSelector* selector = select(device, node, skinning);
		for (s32 y = 2; y < 240; y += 4)
			for (s32 x = 2; x < 320; x += 4)
			{
				const bool shown = picture->getPixel(x, y).color != picture->getPixel(0, 0).color;
				drawn += shown;
				const core::line3df ray = collisions->getRayFromScreenCoordinates(core::position2di(x, y));
				core::vector3df point;
				core::triangle3df triangle;
				scene::ISceneNode* hit = 0;
				amiss += shown != collisions->getCollisionPoint(ray, selector, point, triangle, hit);
			}
		selector->drop();
	});
	EXPECT_TRUE(frame) << "no OpenGL display";
	if (frame)
		frame->drop();
	if (drawnRays)
		*drawnRays = drawn;
	return amiss;
}

// A model forgotten and loaded again is drawn by the programs built for the
// first: as the engine draws it, lit or not.
TEST(LoadedAgain, IsDrawnAsTheEngineDrawsIt)
{
	for (const bool lit : { false, true })
	{
		SCOPED_TRACE(lit ? "lit" : "unlit");
		const Look hardware = look(Skinner::Hardware, [&](Look& l) {
			l.Lit = lit;
			l.LoadedAgain = true;
		});
		const Look engine = look(Skinner::Engine, [&](Look& l) { l.Lit = lit; });
		EXPECT_LT(apart(hardware, engine, lit ? "loaded-again-lit" : "loaded-again", 24), 0.004);
	}
}

// The library's selector poses the triangles as the vertex program does: its
// rays go amiss at the silhouette only, as the engine's selector's do for a
// node the engine skins. The engine's own selector of a hardware-skinned
// node sees the bind pose.
TEST(Picking, RaysHitWhatIsDrawn)
{
	const auto engines = [](IrrlichtDevice* device, scene::IAnimatedMeshSceneNode* node, Skinning*) {
		return device->getSceneManager()->createTriangleSelector(node);
	};
	const auto librarys = [](IrrlichtDevice*, scene::IAnimatedMeshSceneNode* node, Skinning* skinning) {
		return skinning->createTriangleSelector(node);
	};
	u32 drawn = 0;
	const u32 ours = raysAmiss(Skinner::Hardware, librarys, &drawn);
	const u32 bindPose = raysAmiss(Skinner::Hardware, engines);
	const u32 engineSkinned = raysAmiss(Skinner::Engine, engines);
	EXPECT_GT(drawn, 300u) << "the character fills a good part of the picture";
	EXPECT_LE(ours, engineSkinned + engineSkinned / 2 + 4) << "of " << drawn << " rays that meet the character";
	EXPECT_GT(bindPose, 2 * ours + 10) << "the bind pose is told apart";
}

// The collision-response animator asks a selector for the triangles within
// a box: the library's answers with the triangles as drawn, as the engine's
// selector does for a node the engine skins, wherever the box is put.
TEST(Picking, ABoxMeetsTheTrianglesAsDrawn)
{
	// The triangles each selector finds in a box of a quarter of the size of
	// `whole`, centred at each of a grid of points over it; an empty `whole`
	// becomes the box of all the triangles the selector finds.
	const auto found = [](Skinner skin, bool library, core::aabbox3df& whole) {
		std::vector<s32> counts;
		Look scene;
		scene.Skin = skin;
		video::IImage* frame = draw(scene, [&](IrrlichtDevice* device, scene::IAnimatedMeshSceneNode* node,
			Skinning* skinning, video::IImage*) {
			scene::ITriangleSelector* selector = library ? skinning->createTriangleSelector(node)
														 : device->getSceneManager()->createTriangleSelector(node);
			std::vector<core::triangle3df> triangles(size_t(selector->getTriangleCount()));
			if (whole.getExtent() == core::vector3df())
			{
				s32 count = 0;
				selector->getTriangles(triangles.data(), s32(triangles.size()), count);
				whole.reset(triangles[0].pointA);
				for (s32 t = 0; t < count; ++t)
					for (const core::vector3df& corner : { triangles[t].pointA, triangles[t].pointB, triangles[t].pointC })
						whole.addInternalPoint(corner);
			}
			const core::vector3df size = whole.getExtent() / 4;
			for (f32 x = 0.125f; x < 1; x += 0.25f)
				for (f32 y = 0.125f; y < 1; y += 0.25f)
					for (f32 z = 0.125f; z < 1; z += 0.25f)
					{
						const core::vector3df centre = whole.MinEdge + whole.getExtent() * core::vector3df(x, y, z);
						s32 count = 0;
						selector->getTriangles(triangles.data(), s32(triangles.size()), count,
							core::aabbox3df(centre - size / 2, centre + size / 2));
						counts.push_back(count);
					}
			selector->drop();
		});
		EXPECT_TRUE(frame) << "no OpenGL display";
		if (frame)
			frame->drop();
		return counts;
	};
	core::aabbox3df whole(core::vector3df(0, 0, 0));
	const std::vector<s32> engineSkinned = found(Skinner::Engine, false, whole);
	const std::vector<s32> ours = found(Skinner::Hardware, true, whole), bindPose = found(Skinner::Hardware, false, whole);
	ASSERT_EQ(engineSkinned.size(), ours.size());
	ASSERT_EQ(engineSkinned.size(), bindPose.size());
	s32 apart = 0, bindApart = 0, met = 0;
	for (size_t b = 0; b < ours.size(); ++b)
	{
		apart += std::abs(ours[b] - engineSkinned[b]);
		bindApart += std::abs(bindPose[b] - engineSkinned[b]);
		met += engineSkinned[b];
	}
	EXPECT_GT(met, 1000) << "the boxes meet the character";
	EXPECT_LE(apart, met / 100) << "the triangles found, box by box, as the engine's skinning finds them";
	EXPECT_GT(bindApart, 4 * apart + met / 50) << "the bind pose is told apart";
}
