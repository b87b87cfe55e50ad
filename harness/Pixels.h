// Comparing pixels: how far apart two colours are.
#pragma once

#include <irrlicht.h>

#include <cstdlib>

// The largest difference of the two colours in one of red, green and blue.
inline irr::u32 channelDistance(irr::video::SColor a, irr::video::SColor b)
{
	return irr::core::max_(abs(irr::s32(a.getRed()) - irr::s32(b.getRed())),
		abs(irr::s32(a.getGreen()) - irr::s32(b.getGreen())), abs(irr::s32(a.getBlue()) - irr::s32(b.getBlue())));
}
