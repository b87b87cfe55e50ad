/*
 * Both functions walk the pictures pixel by pixel over the engine picture's size, one counting
 * differences and the other drawing them.
 */
#include "Comparison.h"

#include "Demo.h"
#include "Pixels.h"

using namespace irr;

Comparison compare(video::IImage* hardware, video::IImage* engine)
{
	Comparison result;
	const core::dimension2du size = engine->getDimension();
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
		{
			const video::SColor a = hardware->getPixel(x, y), b = engine->getPixel(x, y);
			// Skipped only when both are background: a pixel drawn in just one picture still
			// counts, so a missing limb shows as a difference.
			if (channelDistance(a, ClearColour) <= PixelTolerance && channelDistance(b, ClearColour) <= PixelTolerance)
				continue;
			++result.CharacterPixels;
			// The comparison adds 0 or 1: a distance of 8 adds nothing, 9 adds one.
			result.DifferingPixels += channelDistance(a, b) > PixelTolerance;
		}
	return result;
}

video::IImage* sideBySide(video::IVideoDriver* driver, video::IImage* hardware, video::IImage* engine,
	video::IImage* none)
{
	const core::dimension2du size = engine->getDimension();
	video::IImage* sheet = driver->createImage(video::ECF_R8G8B8, core::dimension2du(2 * size.Width, 2 * size.Height));
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
		{
			const video::SColor a = hardware->getPixel(x, y), b = engine->getPixel(x, y);
			const video::SColor dimmed(255, b.getRed() / 3, b.getGreen() / 3, b.getBlue() / 3);
			sheet->setPixel(x, y, a);
			sheet->setPixel(size.Width + x, y, b);
			sheet->setPixel(x, size.Height + y, none->getPixel(x, y));
			// Background is not skipped here, so magenta can also mark pixels that compare leaves
			// out.
			sheet->setPixel(size.Width + x, size.Height + y,
				channelDistance(a, b) > PixelTolerance ? video::SColor(255, 255, 0, 255) : dimmed);
		}
	return sheet;
}
