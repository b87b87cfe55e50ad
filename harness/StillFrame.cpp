#include "StillFrame.h"

#include "BackBuffer.h"
#include "Demo.h"
#include "TargetFrame.h"

#include <chrono>
#include <thread>

using namespace irr;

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
