// A character's clip player: the clip it plays, at its own speed and time,
// and a fade from one clip into the next. It is an animator of the node
// (addClipPlayer): each frame it poses the node's joints (the engine's
// EJUOR_CONTROL), which every skinning mode then draws, the vertex program
// as the engine.
#pragma once

#include <hwskin/Clips.h>

#include <irrlicht.h>

#include <memory>
#include <string>

namespace hwskin
{
enum class PlayResult
{
	Playing,    // the clip plays (or fades in)
	UnknownClip // no clip has that name: the node keeps what it played
};

class ClipPlayer : public irr::scene::ISceneNodeAnimator
{
public:
	// The clips of the node's mesh (see loadModel). Until a clip is played
	// the node is at its bind pose.
	explicit ClipPlayer(const ClipList& clips);
	~ClipPlayer() override;

	// Plays the clip called `name` from its start, looped or once, fading
	// over `fadeSeconds` from the pose played so far (which plays on while it
	// fades out; a fade still under way is cut short). 0: at once.
	PlayResult play(const std::string& name, irr::f32 fadeSeconds = 0, bool loop = true);

	// How fast the clips play: 1 at their own pace, 0 held.
	void setSpeed(irr::f32 speed);
	irr::f32 speed() const;

	// The clip playing, or null; the seconds into it; and whether a clip
	// played once has reached its end (and holds its last pose).
	const Clip* clip() const;
	irr::f32 time() const;
	bool ended() const;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
		irr::scene::ISceneManager* newManager = 0) override;

private:
	struct State;
	std::unique_ptr<State> Playing;
};

// Gives the node a clip player, which the node holds, and returns it: the
// node's joints are posed by it from then on.
ClipPlayer* addClipPlayer(irr::scene::IAnimatedMeshSceneNode* node, const ClipList& clips);
} // namespace hwskin
