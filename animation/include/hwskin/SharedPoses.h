// Poses computed once a frame for the characters that share them: every
// character of a model that plays the same clips at the same point (an
// in-step crowd) takes one pose, not one each. The players of a crowd are
// given one (addClipPlayer); a fade or a layer is still each character's.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
class SharedPoses : public virtual irr::IReferenceCounted
{
public:
	// How many poses were computed since it was made, and how many times a
	// player took one that another had computed in the same frame.
	virtual irr::u32 computed() const = 0;
	virtual irr::u32 reused() const = 0;
};

// Makes an empty one; drop it when done (the players hold it too).
SharedPoses* createSharedPoses();
} // namespace hwskin
