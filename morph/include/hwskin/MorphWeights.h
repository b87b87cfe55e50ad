// A character's own morph weights. Each character of a crowd showing one
// model has its own: its frame of the model's animation sets them where the
// model has keys for them, and a game sets any target itself, by its name or
// its number, which then holds over the animation.
#pragma once

#include <hwskin/Morphs.h>

#include <string>
#include <vector>

namespace hwskin
{
// A frame of the model's timeline and its share of a character's weights.
struct FrameShare
{
	irr::f32 Frame;
	irr::f32 Share;
};

class MorphWeights
{
public:
	// The weights of `parts`, which must outlive this object, at rest.
	explicit MorphWeights(const MorphList& parts);

	// Sets the weight of the target called `name` in every part that has
	// one; false when no part has.
	bool set(const std::string& name, irr::f32 weight);
	// Sets the weight of target `target` of part `part`; false when there is
	// no such target.
	bool set(irr::u32 part, irr::u32 target, irr::f32 weight);
	// Gives every target the game set back to the animation.
	void followAnimation();

	// The animation's weights from now on: those at these frames, each by
	// its share, as a clip player blends and fades its clips; empty: those
	// at the frame at() is given.
	void playFrames(const std::vector<FrameShare>& frames);

	// The weights at `frame` of the model's timeline (or of the frames
	// played), per part and target: the animation's, or the part's own
	// without keys, where the game set none.
	const std::vector<std::vector<irr::f32>>& at(irr::f32 frame);
	const MorphList& parts() const { return Parts; }
	// The weights at() gave last.
	const std::vector<std::vector<irr::f32>>& current() const { return Weights; }

private:
	const MorphList& Parts;
	std::vector<FrameShare> Played;
	std::vector<irr::f32> Sampled; // room for one frame's weights
	std::vector<std::vector<irr::f32>> Weights;
	std::vector<std::vector<irr::f32>> Set;  // the game's weights, NaN where it set none
};
} // namespace hwskin
