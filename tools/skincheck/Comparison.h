// skincheck's pictures: how far hardware skinning's differs from the
// engine's, and the four pictures side by side.
#pragma once

#include <irrlicht.h>

// Two pixels differ when a colour channel differs by more than this.
const irr::u32 PixelTolerance = 8;

struct Comparison
{
	irr::u32 CharacterPixels = 0; // not the clear colour in either picture
	irr::u32 DifferingPixels = 0; // of those, where the two pictures differ

	double share() const { return CharacterPixels ? double(DifferingPixels) / CharacterPixels : 0.0; }
};

Comparison compare(irr::video::IImage* hardware, irr::video::IImage* engine);

// Hardware and engine above, the unskinned picture and the differences below
// (where hardware and engine differ, in magenta on a dimmed engine picture).
// The caller drops the image.
irr::video::IImage* sideBySide(irr::video::IVideoDriver* driver, irr::video::IImage* hardware,
	irr::video::IImage* engine, irr::video::IImage* none);
