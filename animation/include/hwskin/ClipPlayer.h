// A character's clip player: the clip it plays, at its own speed and time,
// a fade from one clip into the next, a blend of clips in step and a layer
// on part of the body. It is an animator of the node
// (addClipPlayer): each frame it poses the node's joints (the engine's
// EJUOR_CONTROL), which every skinning mode then draws, the vertex program
// as the engine.
#pragma once

#include <hwskin/Clips.h>
#include <hwskin/SharedPoses.h>

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

namespace hwskin
{
enum class PlayResult
{
	Playing,      // the clip plays (or fades in)
	UnknownClip,  // no clip has that name: the node keeps what it played
	UnknownJoint, // no joint has that name: the node keeps what it played
	NoWeight      // the weights add to 0: the node shows its bind pose
};

// A clip's share of a blend.
struct ClipWeight
{
	std::string Clip;
	irr::f32 Weight;
};

class ClipPlayer : public irr::scene::ISceneNodeAnimator
{
public:
	// The clips of the node's mesh (see loadModel), and the mesh, whose
	// joints a layer names; `shared`, when given, the poses this player
	// shares with others (it is held). Until a clip is played the node is at
	// its bind pose.
	ClipPlayer(const ClipList& clips, const irr::scene::IAnimatedMesh* mesh, SharedPoses* shared = 0);
	~ClipPlayer() override;

	// Plays the clip called `name` from its start, looped or once, fading
	// over `fadeSeconds` from the pose played so far (which plays on while it
	// fades out, a fade still under way with it, up to four at once). 0: at
	// once.
	PlayResult play(const std::string& name, irr::f32 fadeSeconds = 0, bool loop = true);

	// Plays the clips at once, looped, each pose weighted by its share of the
	// weights' sum, their phases in step: each at the same share of its
	// length, the blend taking the weighted mean of their lengths a turn, so
	// that the feet of a walk and a run land together. Called again with the
	// same clips (a speed that changes) it keeps the phase and takes the new
	// weights at once; other clips start from their beginning, fading in.
	PlayResult blend(const std::vector<ClipWeight>& clips, irr::f32 fadeSeconds = 0);

	// Plays the clip called `name`, looped, on the joint called `joint` and
	// the joints below it, over what plays, by `weight` (0 to 1): a wave on
	// the upper body while the legs walk. It keeps its own time; a weight of
	// 0 ends it.
	PlayResult layer(const std::string& name, const std::string& joint, irr::f32 weight);

	// How fast the clips play: 1 at their own pace, 0 held.
	void setSpeed(irr::f32 speed);
	irr::f32 speed() const;

	// The clip playing (the first of a blend), or null; the seconds into
	// it, or into the clip called `name` where it plays (-1 where it does
	// not); and whether a clip played once has reached its end (and holds
	// its last pose).
	const Clip* clip() const;
	irr::f32 time() const;
	irr::f32 timeOf(const std::string& name) const;
	bool ended() const;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
		irr::scene::ISceneManager* newManager = 0) override;

private:
	struct State;
	std::unique_ptr<State> Playing;
};

// Gives the node a clip player, which the node holds, and returns it: the
// node's joints are posed by it from then on. The players of a crowd given
// one `shared` compute each pose they share once a frame.
ClipPlayer* addClipPlayer(irr::scene::IAnimatedMeshSceneNode* node, const ClipList& clips,
	SharedPoses* shared = 0);
} // namespace hwskin
