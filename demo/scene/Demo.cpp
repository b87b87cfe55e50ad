#include "Demo.h"

#include "Acting.h"

#include <hwskin/GltfLoader.h>
#include <hwskin/XLoader.h>
#include <hwskin/HWSkinCB.h>
#include <hwskin/LevelOfDetail.h>
#include <hwskin/Morphing.h>
#include <hwskin/SafeLoad.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace
{
void addCircleAnimator(scene::ISceneManager* smgr, scene::ISceneNode* node,
	const core::vector3df& centre, f32 radius, f32 speed)
{
	scene::ISceneNodeAnimator* circle = smgr->createFlyCircleAnimator(
		centre, radius, speed, core::vector3df(0, 1, 0), 0.f, 0.f);
	node->addAnimator(circle);
	circle->drop();
}

// The characters in the order they were added to the scene.
core::array<scene::ISceneNode*> charactersOf(scene::ISceneManager* smgr)
{
	core::array<scene::ISceneNode*> characters;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	return characters;
}

// Steps of the golden ratio's fraction spread any number of characters evenly
// over the walk, with neighbours far apart; a second such number (the
// plastic ratio's) gives the paces, unrelated to the offsets.
f32 walkOffset(u32 character)
{
	return core::fract(character * 0.6180340f);
}

f32 paceFactor(u32 character)
{
	return 0.9f + 0.2f * core::fract(character * 0.7548777f);
}

// The clips and morph targets of the glTF and .x files the demo's devices
// loaded, by the file's absolute path (as the engine names the file to its
// loader).
std::map<std::string, hwskin::ClipList> ClipsLoaded;
std::map<std::string, hwskin::MorphList> MorphsLoaded;

struct LightSetup
{
	f32 Radius;
	f32 Speed;
	video::SColorf Colour;
};

// Beyond the farthest character from any light (about 350).
const f32 LightReach = 1000.f;

const LightSetup Lights[] = {
	{ 100.f, 0.001f, video::SColorf(0.5f, 0.5f, 0.f, 0.f) },
	{ 100.f, -0.001f, video::SColorf(0.f, 1.f, 0.f, 0.f) },
	{ 80.f, 0.001f, video::SColorf(0.f, 0.5f, 1.f, 0.f) },
	{ 60.f, -0.002f, video::SColorf(0.8f, 0.2f, 0.f, 0.f) },
};
} // namespace

IrrlichtDevice* createDemoDevice(const RunOptions& options)
{
	IrrlichtDevice* device = 0;
	if (options.DriverKey == '1')
	{
		// Asked first: a failed attempt opens and closes an X connection, and
		// a virtual display left with no client resets under the next window.
		if (IrrlichtDevice::isDriverSupported(video::EDT_DIRECT3D9))
			device = createDevice(video::EDT_DIRECT3D9, WindowSize, 16, false, options.Shadows, false, 0);
		if (!device)
			fprintf(stderr, "Direct3D 9 is not available on this system, using OpenGL instead.\n");
	}
	if (!device)
		device = createDevice(video::EDT_OPENGL, WindowSize, 16, false, options.Shadows, false, 0);
	if (!device)
		fprintf(stderr, "Could not open a %ux%u OpenGL window: "
			"is there a display (DISPLAY) with OpenGL?\n", WindowSize.Width, WindowSize.Height);
	else
	{
		const auto heardClips = [](const std::string& file, const hwskin::ClipList& clips) { ClipsLoaded[file] = clips; };
		hwskin::registerGltfLoader(device->getSceneManager(), options.Animation,
			[](hwskin::GltfMessage, const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); },
			heardClips, hwskin::GltfImages(),
			[](const std::string& file, const hwskin::MorphList& morphs) { MorphsLoaded[file] = morphs; });
		hwskin::registerXLoader(device->getSceneManager(),
			[](hwskin::XMessage, const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); },
			heardClips);
	}
	return device;
}

scene::IAnimatedMesh* loadCharacterModel(IrrlichtDevice* device, const io::path& file, const io::path& name,
	hwskin::ClipList* clips, hwskin::MorphList* morphs)
{
	std::string why;
	scene::IAnimatedMesh* mesh = hwskin::loadModel(device, file, &why, clips, morphs);
	// A glTF or .x file of the program's own, not a clean copy, has nothing
	// beside it: its loader told its clips and morph targets.
	const std::string path = device->getFileSystem()->getAbsolutePath(file).c_str();
	const auto told = ClipsLoaded.find(path);
	if (mesh && clips && told != ClipsLoaded.end() && !told->second.empty())
		*clips = told->second;
	const auto toldMorphs = MorphsLoaded.find(path);
	if (mesh && morphs && toldMorphs != MorphsLoaded.end() && !toldMorphs->second.empty())
		*morphs = toldMorphs->second;
	if (!why.empty())
		fprintf(stderr, "The character model \"%s\" %s.\n", file.c_str(), why.c_str());
	if (!mesh)
		fprintf(stderr, "Could not load the character model \"%s\" from the working directory %s.\n",
			name.c_str(), device->getFileSystem()->getWorkingDirectory().c_str());
	return mesh;
}

namespace
{
// Switching the engine to hardware skinning with no vertex program leaves a
// character in its bind pose: the mesh it draws, the model's or (morphing)
// its own.
void leaveAtBindPose(scene::IAnimatedMeshSceneNode* character)
{
	scene::IAnimatedMesh* mesh = hwskin::drawnMeshOf(character);
	if (scene::ISkinnedMesh* skinned = hwskin::skinnedMeshOf(mesh))
	{
		skinned->setHardwareSkinning(true);
		// The mesh never changes but by its morphs: the renderer keeps it in
		// a buffer of its own instead of copying it from the mesh on every
		// draw.
		mesh->setHardwareMappingHint(scene::EHM_STATIC);
	}
}

// The first character of a model, skinned as the options ask, scaled by
// `scale`, playing the clip the options name (or its first), morphing by its
// animation. A model without joints is drawn without skinning, with a note.
scene::IAnimatedMeshSceneNode* addCharacter(IrrlichtDevice* device, const RunOptions& options,
	scene::IAnimatedMesh* mesh, const hwskin::ClipList& clips, const hwskin::MorphList& morphs, const io::path& name,
	f32 scale)
{
	scene::ISkinnedMesh* skinned = hwskin::skinnedMeshOf(mesh);
	if (!skinned || skinned->getJointCount() == 0)
		fprintf(stderr, "The character model \"%s\" has no joints: it is drawn without skinning.\n", name.c_str());

	scene::IAnimatedMeshSceneNode* node = device->getSceneManager()->addAnimatedMeshSceneNode(mesh);
	// Before anything else: the node gets a mesh of its own.
	if (options.Morphs)
		hwskin::addMorphs(node, morphs);
	const hwskin::Clip* named = hwskin::findClip(clips, options.Animation);
	hwskin::playClip(node, named ? *named : clips.front());
	node->setScale(core::vector3df(scale, scale, scale));
	// The lights see the normals as scaled; they are made unit length again.
	node->setMaterialFlag(video::EMF_NORMALIZE_NORMALS, scale != 1.f);

	if (options.SkinningKey == '3')
	{
		leaveAtBindPose(node);
		if (!skinned)
			fprintf(stderr, "The character model is not a skinned mesh: it is drawn as the engine animates it.\n");
	}
	node->setMaterialFlag(video::EMF_LIGHTING, options.LightingKey == '1');

	// The clones copy the node's materials, so the skinning material is set
	// up first.
	if (options.SkinningKey == '1')
	{
		HWSkinCB* skinning = HWSkinCB::instance();
		skinning->blendDualQuaternions(options.DualQuaternion);
		skinning->attachToNode(device, node, PaletteInterval);
		printf("Hardware skinning blends the joints %s.\n",
			skinning->blendsDualQuaternions() ? "as dual quaternions" : "linearly");
	}
	// After the attach, which prepares the buffers the levels are made from;
	// the clones choose their own levels.
	if (options.LevelsOfDetail && skinned)
		hwskin::drawAtLevelsOfDetail(node);
	return node;
}

// A ground under the crowd, and a stencil shadow for every character (the
// scene's shadows need a device with a stencil buffer).
void addGroundAndShadows(scene::ISceneManager* smgr, const CrowdLayout& layout, const Framing& framing)
{
	const f32 margin = 2.f * GridStep;
	const core::dimension2df size(GridStep * (layout.Columns - 1) + 2 * margin, GridStep * (layout.Rows - 1) + 2 * margin);
	scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh(size * framing.Scale, core::dimension2du(1, 1));
	scene::IMeshSceneNode* ground = smgr->addMeshSceneNode(plane, 0, -1,
		framing.place(0.5f * GridStep * (layout.Columns - 1), 0, 0.5f * GridStep * (layout.Rows - 1)));
	plane->drop();
	ground->getMaterial(0).DiffuseColor.set(255, 90, 110, 90);
	const core::array<scene::ISceneNode*> characters = charactersOf(smgr);
	for (u32 i = 0; i < characters.size(); ++i)
		static_cast<scene::IAnimatedMeshSceneNode*>(characters[i])->addShadowVolumeSceneNode();
}

// How much a model of this bind-pose box is scaled to stand as tall as one
// `height` tall; 1 for a model of no height.
f32 scaleToHeight(const core::aabbox3df& box, f32 height)
{
	const f32 own = box.getExtent().Y;
	const f32 scale = height / own;
	return own > 0.f && std::isfinite(scale) && scale > 0.f ? scale : 1.f;
}

// Every character acts as its column does, its model's characters sharing
// their poses; out of step, each at its own pace.
void giveRoles(scene::ISceneManager* smgr, const std::vector<hwskin::ClipList>& modelClips, const Framing& framing,
	bool outOfStep)
{
	std::vector<hwskin::SharedPoses*> shared;
	for (size_t m = 0; m < modelClips.size(); ++m)
		shared.push_back(hwskin::createSharedPoses());
	const core::array<scene::ISceneNode*> characters = charactersOf(smgr);
	for (u32 i = 0; i < characters.size(); ++i)
	{
		const u32 column = u32(core::round32(characters[i]->getPosition().X / (GridStep * framing.Scale)));
		const size_t model = column % modelClips.size();
		giveRole(static_cast<scene::IAnimatedMeshSceneNode*>(characters[i]), modelClips[model], column,
			outOfStep ? paceFactor(i) : 1.f, shared[model]);
	}
	for (hwskin::SharedPoses* poses : shared)
		poses->drop();
}
} // namespace

scene::IAnimatedMeshSceneNode* buildCrowdScene(IrrlichtDevice* device,
	const RunOptions& options, const CrowdLayout& layout, Framing* framingUsed)
{
	scene::ISceneManager* smgr = device->getSceneManager();
	std::vector<std::string> files = options.Models;
	if (files.empty())
		files.push_back(DefaultModel);
	if (files.size() > layout.Columns)
	{
		fprintf(stderr, "The crowd has %u columns: the models after the first %u are left out.\n", layout.Columns,
			layout.Columns);
		files.resize(layout.Columns);
	}

	// The framing and the height are the first model's, taken before
	// anything animates the mesh: the box of its bind pose.
	Framing framing;
	f32 height = 0.f;
	std::vector<scene::IAnimatedMeshSceneNode*> firsts;
	std::vector<hwskin::ClipList> modelClips;
	for (size_t m = 0; m < files.size(); ++m)
	{
		const io::path file = files[m].c_str();
		const io::path name = m < options.ModelNames.size() ? options.ModelNames[m].c_str() : file;
		hwskin::ClipList clips;
		hwskin::MorphList morphs;
		scene::IAnimatedMesh* mesh = loadCharacterModel(device, file, name, &clips, &morphs);
		if (!mesh)
			return 0;
		const core::aabbox3df box = mesh->getBoundingBox();
		if (firsts.empty())
		{
			framing = framingFor(box);
			height = box.getExtent().Y;
		}
		const f32 scale = firsts.empty() ? 1.f : scaleToHeight(box, height);
		if (files.size() > 1)
			printf("The model \"%s\" stands in the crowd at %g times its size.\n", name.c_str(), scale);
		firsts.push_back(addCharacter(device, options, mesh, clips, morphs, name, scale));
		modelClips.push_back(clips);
	}
	if (framingUsed)
		*framingUsed = framing;
	if (options.SkinningKey != '1' && options.DualQuaternion)
		printf("The option --dual-quaternion applies to hardware skinning only.\n");
	fflush(stdout);

	// Column c shows model c in turn. Each clone stays where its model's
	// first node stood; that node moves on and ends on the model's last grid
	// point. The characters stand where the model puts them, on the ground
	// at height 0.
	auto place = [&](u32 column, u32 row) {
		return core::vector3df(f32(GridStep * column), 0, f32(GridStep * row)) * framing.Scale;
	};
	for (u32 m = 1; m < firsts.size(); ++m)
		firsts[m]->setPosition(place(m, 0));
	for (u32 row = 0; row < layout.Rows; ++row)
	{
		for (u32 column = 0; column < layout.Columns; ++column)
		{
			if (row == 0 && column < firsts.size())
				continue;
			scene::IAnimatedMeshSceneNode* first = firsts[column % firsts.size()];
			first->clone();
			first->setPosition(place(column, row));
		}
	}
	// A morphing clone draws a mesh of its own; the others draw their
	// model's, left at its bind pose already.
	if (options.SkinningKey == '3')
	{
		const core::array<scene::ISceneNode*> characters = charactersOf(smgr);
		for (u32 i = 0; i < characters.size(); ++i)
			if (hwskin::morphsOf(characters[i]))
				leaveAtBindPose(static_cast<scene::IAnimatedMeshSceneNode*>(characters[i]));
	}
	if (options.Acting)
		giveRoles(smgr, modelClips, framing, options.OutOfStep);
	else if (options.OutOfStep)
	{
		poseCrowd(smgr, true, 0.f);
		const core::array<scene::ISceneNode*> characters = charactersOf(smgr);
		for (u32 i = 0; i < characters.size(); ++i)
		{
			scene::IAnimatedMeshSceneNode* character = static_cast<scene::IAnimatedMeshSceneNode*>(characters[i]);
			character->setAnimationSpeed(character->getAnimationSpeed() * paceFactor(i));
		}
	}

	scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(
		0, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
	camera->setTarget(framing.place(125, 32, 125));
	camera->setNearValue(camera->getNearValue() * framing.Scale);
	camera->setFarValue(camera->getFarValue() * framing.Scale);
	addCircleAnimator(smgr, camera, framing.place(125, 100, 125), 200.f * framing.Scale, CameraSpeed);

	if (options.Shadows)
		addGroundAndShadows(smgr, layout, framing);
	for (const LightSetup& setup : Lights)
	{
		scene::ILightSceneNode* light = smgr->addLightSceneNode(
			0, core::vector3df(0, 0, 0), video::SColorf(1, 1, 1, 1), 100.f * framing.Scale);
		addCircleAnimator(smgr, light, framing.place(125, 180, 125), setup.Radius * framing.Scale, setup.Speed);
		light->getLightData().DiffuseColor = setup.Colour;
		// Direct3D 9 also cuts a light off beyond its radius: at 100, the
		// lights, circling 180 above the ground, would reach no character.
		// They keep the fading of radius 100 and reach the whole crowd.
		light->getLightData().Radius = LightReach * framing.Scale;
		// One light casts the shadows.
		light->getLightData().CastShadows = &setup == &Lights[0];
	}
	return firsts[0];
}

void holdCameraOverCrowd(scene::ICameraSceneNode* camera, const CrowdLayout& layout, const Framing& framing)
{
	camera->removeAnimators();
	const f32 width = f32(GridStep * (layout.Columns - 1));
	const f32 depth = f32(GridStep * (layout.Rows - 1));
	const core::vector3df centre = framing.place(0.5f * width, 30.f, 0.5f * depth);
	const f32 distance = (0.8f * core::max_(width, depth) + 60.f) * framing.Scale;
	camera->setPosition(centre + core::vector3df(0, 0.6f * distance, -distance));
	camera->setTarget(centre);
	camera->setFarValue(5000.f * framing.Scale);
}

void poseCrowd(scene::ISceneManager* smgr, bool outOfStep, f32 progress)
{
	const core::array<scene::ISceneNode*> characters = charactersOf(smgr);
	for (u32 i = 0; i < characters.size(); ++i)
	{
		scene::IAnimatedMeshSceneNode* character = static_cast<scene::IAnimatedMeshSceneNode*>(characters[i]);
		const f32 start = f32(character->getStartFrame());
		const f32 length = f32(character->getEndFrame()) - start;
		const f32 share = outOfStep ? core::fract(progress + walkOffset(i)) : progress;
		character->setCurrentFrame(start + length * share);
	}
}

void drawFrame(IrrlichtDevice* device, const std::function<void()>& beforeShow)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	driver->beginScene(true, true, ClearColour);
	device->getSceneManager()->drawAll();
	if (beforeShow)
		beforeShow();
	driver->endScene();
}

void runFrameLoop(IrrlichtDevice* device, const RunOptions& options)
{
	FrameRateCaption caption(options.SkinningKey);
	while (device->run())
	{
		drawFrame(device);
		caption.update(device, device->getVideoDriver()->getFPS());
	}
}

DemoDevice::DemoDevice(const RunOptions& options)
	: Options(options), Device(createDemoDevice(options))
{
}

DemoDevice::~DemoDevice()
{
	if (!Device)
		return;
	Device->closeDevice();
	Device->run(); // lets the window go before the device does
	Device->drop();
}

bool DemoDevice::buildScene(const CrowdLayout& layout)
{
	return buildCrowdScene(Device, Options, layout, &SceneFraming) != 0;
}
