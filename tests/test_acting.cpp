// The demo's acting crowd (--acting): the acting dwarf's columns walk, run,
// blend the two and wave over the walk, hardware skinning drawing what the
// engine's skinning draws, lit and unlit; each column a pose of its own.

#include "Acting.h"
#include "Demo.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

using namespace irr;

namespace
{
// The crowd of the acting dwarf, acting or all walking as the demo's
// crowd does, after 2.3 s (the clock then held at 0, which moves no player),
// seen from the front, drawn by OpenGL; null without a display.
video::IImage* drawActing(char skinningKey, char lightingKey, bool acting = true)
{
	RunOptions options{ '2', skinningKey, lightingKey, false, { ActingModel }, false };
	options.Acting = acting;
	unsigned glError = 0;
	video::IImage* frame = renderCrowd(options, &glError, "", [](IrrlichtDevice* device) {
		for (u32 ms = 1; ms <= 2300; ms += 100)
		{
			device->getTimer()->setTime(ms);
			device->getSceneManager()->getRootSceneNode()->OnAnimate(ms);
		}
		// From the front, above the middle of the first row.
		scene::ICameraSceneNode* camera = device->getSceneManager()->getActiveCamera();
		camera->removeAnimators();
		camera->setPosition(core::vector3df(3 * GridStep, 90, -110));
		camera->setTarget(core::vector3df(3 * GridStep, 30, 2 * GridStep));
	});
	EXPECT_EQ(0u, glError);
	return frame;
}
} // namespace

TEST(Acting, HardwareSkinningDrawsTheActingCrowdAsTheEngineDoes)
{
	for (const char lighting : { '2', '1' })
	{
		video::IImage* hardware = drawActing('1', lighting);
		video::IImage* engine = drawActing('2', lighting);
		ASSERT_TRUE(hardware && engine) << "no OpenGL display";
		const std::string name = std::string("acting-") + (lighting == '1' ? "lit" : "unlit");
		keepPicture(hardware, name + "-hardware");
		keepPicture(engine, name + "-engine");
		EXPECT_GT(fractionNotColour(engine, ClearColour, 8), 0.05) << name << ": the crowd is drawn";
		EXPECT_LT(differingFraction(hardware, engine, 24), 0.002) << name;
		hardware->drop();
		engine->drop();
	}
}

// Acting, the crowd is not the crowd that walks.
TEST(Acting, DiffersFromTheWalkingCrowd)
{
	video::IImage* acting = drawActing('1', '2');
	video::IImage* walking = drawActing('1', '2', false);
	ASSERT_TRUE(acting && walking) << "no OpenGL display";
	EXPECT_GT(differingFraction(acting, walking, 24), 0.05);
	acting->drop();
	walking->drop();
}
