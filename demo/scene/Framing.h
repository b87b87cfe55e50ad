// The scene sized for the character: the crowd's spacing, the camera and the
// lights were chosen for our dwarf, about ReferenceSize units tall; a
// character of another size gets them scaled, so that it fills the window as
// the dwarves do.
#pragma once

#include <irrlicht.h>

const irr::f32 ReferenceSize = 60.f;

struct Framing
{
	// The character's size over ReferenceSize, on a scale of sixteen steps
	// per doubling: a character within 2% of the dwarf's size keeps every
	// distance exactly as it is.
	irr::f32 Scale = 1.f;
	// The height of the character's lowest point, to a sixteenth of its size.
	irr::f32 Floor = 0.f;

	// Where a point of the dwarf's scene goes for this character.
	irr::core::vector3df place(irr::f32 x, irr::f32 y, irr::f32 z) const
	{
		return irr::core::vector3df(x * Scale, Floor + y * Scale, z * Scale);
	}
};

// The framing for a character with this bounding box: its size is its
// largest extent. An empty box keeps the dwarf's framing.
Framing framingFor(const irr::core::aabbox3df& box);
