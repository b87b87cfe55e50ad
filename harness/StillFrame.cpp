#include "StillFrame.h"

#include "BackBuffer.h"
#include "Demo.h"
#include "TargetFrame.h"

#include <hwskin/Morphing.h>

#include <chrono>
#include <thread>

using namespace irr;
using namespace hwskin;

video::IImage* drawStill(IrrlichtDevice* device, u32 timeMs, bool outOfStep, f32 progress)
{
	device->getTimer()->setTime(timeMs);
	device->getTimer()->stop();

	video::IImage* image = 0;
	for (int pass = 0; pass < 3; ++pass)
	{
		// The first pass lets the nodes catch up with the clock; after it
		// their frames stay where they are put. The passes are a palette
		// interval apart, so hardware skinning shows the pose put.
		if (pass == 1)
			poseCrowd(device->getSceneManager(), outOfStep, progress);
		std::this_thread::sleep_for(std::chrono::milliseconds(PaletteInterval + 3));
		device->run();
		video::IVideoDriver* driver = device->getVideoDriver();
		if (pass < 2 || driver->getDriverType() == video::EDT_OPENGL)
			drawFrame(device, [&] {
				if (pass == 2)
					image = readBackBuffer(driver);
			});
		else
		{
			driver->beginScene(true, true, ClearColour);
			image = drawIntoTarget(device, ClearColour);
			driver->endScene();
		}
	}
	return image;
}

void showSkinnedByReference(scene::ISceneManager* smgr, SkinningBlend blend, f32 progress)
{
	core::array<scene::ISceneNode*> characters;
	smgr->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, characters);
	if (characters.empty())
		return;
	scene::IAnimatedMeshSceneNode* first = static_cast<scene::IAnimatedMeshSceneNode*>(characters[0]);
	if (first->getMesh()->getMeshType() != scene::EAMT_SKINNED)
		return;
	const bool lit = first->getMaterial(0).Lighting;
	poseCrowd(smgr, false, progress);
	// A character that morphs shows its own mesh, morphed by its weights at
	// the frame posed.
	hwskin::updateMorphs(first);
	scene::ISkinnedMesh* model = static_cast<scene::ISkinnedMesh*>(first->getMesh());
	scene::SMesh* skinned = meshWithVertices(model, blend(bindPoseOf(model), jointMatricesAt(model, first->getFrameNr())));
	scene::SAnimatedMesh* still = new scene::SAnimatedMesh(skinned);
	skinned->drop();
	for (u32 i = 0; i < characters.size(); ++i)
	{
		// Nothing shows another mesh on them (a morphing character its own).
		characters[i]->removeAnimators();
		static_cast<scene::IAnimatedMeshSceneNode*>(characters[i])->setMesh(still);
		characters[i]->setMaterialFlag(video::EMF_LIGHTING, lit);
	}
	still->drop();
}
