/*
 * Draws the scene into a temporary texture as large as the screen and copies its pixels into an
 * image that outlives the texture.
 */
#include "TargetFrame.h"

using namespace irr;

video::IImage* drawIntoTarget(IrrlichtDevice* device, video::SColor clear)
{
	video::IVideoDriver* driver = device->getVideoDriver();
	const core::dimension2du size = driver->getScreenSize();
	video::ITexture* target = driver->addRenderTargetTexture(size, "drawIntoTarget", video::ECF_A8R8G8B8);
	if (!target)
		return 0;
	video::IImage* image = 0;
	// The copy below reads 4 bytes a pixel over the whole screen size, so a texture of another
	// size or format is turned down.
	if (target->getSize() == size && target->getColorFormat() == video::ECF_A8R8G8B8
		&& driver->setRenderTarget(target, true, true, clear))
	{
		device->getSceneManager()->drawAll();
		// Drawing goes back to the window before the texture is locked for reading.
		driver->setRenderTarget(0, false, false);
		if (const u8* pixels = static_cast<const u8*>(target->lock(video::ETLM_READ_ONLY)))
		{
			image = driver->createImage(video::ECF_R8G8B8, size);
			for (u32 y = 0; y < size.Height; ++y)
				for (u32 x = 0; x < size.Width; ++x)
				{
					const u8* p = pixels + y * target->getPitch() + x * 4; // B, G, R, A
					image->setPixel(x, y, video::SColor(255, p[2], p[1], p[0]));
				}
			target->unlock();
		}
	}
	driver->removeTexture(target);
	return image;
}
