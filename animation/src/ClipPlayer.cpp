#include <hwskin/ClipPlayer.h>

#include "Motion.h"
#include "PoseStore.h"

#include <hwskin/Morphing.h>

#include <algorithm>
#include <memory>

using namespace irr;

namespace hwskin
{
namespace
{
// A fade from what played into what plays: what played, and the fade it
// was still in, play on while they fade out, so that a fade cut short by
// another goes on from the pose shown.
struct Fade
{
	Motion From;
	std::unique_ptr<Fade> Earlier; // the fade From was still in, or null
	f32 Seconds = 0, Done = 0;     // none when Seconds is 0
	Pose Scratch;

	Fade() = default;
	Fade(const Fade& other) { *this = other; }
	Fade& operator=(const Fade& other)
	{
		From = other.From;
		Earlier.reset(other.Earlier ? new Fade(*other.Earlier) : nullptr);
		Seconds = other.Seconds;
		Done = other.Done;
		return *this;
	}
	Fade(Fade&&) = default;
	Fade& operator=(Fade&&) = default;

	bool underWay() const { return Seconds > 0; }

	// Moves on by `seconds`; false once over.
	bool advance(const ClipList& clips, f32 seconds)
	{
		Done += seconds;
		if (Done >= Seconds)
			return false;
		From.advance(clips, seconds);
		if (Earlier && !Earlier->advance(clips, seconds))
			Earlier.reset();
		return true;
	}

	// The frames fading out, by their shares of `share`, as outgoing blends
	// their poses.
	void outgoingFrames(const ClipList& clips, f32 share, std::vector<FrameShare>& frames) const
	{
		const f32 fromShare = Earlier ? Earlier->Done / Earlier->Seconds : 1.f;
		From.addFrames(clips, share * fromShare, frames);
		if (Earlier)
			Earlier->outgoingFrames(clips, share * (1 - fromShare), frames);
	}

	// The pose fading out: From's, itself still fading from what came before.
	void outgoing(const scene::ISkinnedMesh* mesh, const ClipList& clips, Pose& sampled, Pose& pose)
	{
		From.pose(mesh, clips, sampled, pose);
		if (!Earlier)
			return;
		Earlier->outgoing(mesh, clips, sampled, Scratch);
		blendPoses(Scratch, pose, Earlier->Done / Earlier->Seconds, pose);
	}
};

// The fades under way at once, at most.
const int MostFades = 4;

// A motion on part of the body.
struct Layer
{
	Motion Played;
	std::string Joint; // the joint it starts at
	f32 Weight = 0;    // none when 0
	std::vector<bool> Moves; // per joint of the mesh, once known
};

// The shared poses a player holds (grab and drop), kept as its state is
// copied.
struct Held
{
	PoseStore* Store = 0;

	Held() = default;
	explicit Held(PoseStore* store) : Store(store)
	{
		if (Store)
			Store->grab();
	}
	Held(const Held& other) : Held(other.Store) {}
	Held& operator=(const Held& other)
	{
		if (other.Store)
			other.Store->grab();
		if (Store)
			Store->drop();
		Store = other.Store;
		return *this;
	}
	~Held()
	{
		if (Store)
			Store->drop();
	}
};

// The joint called `name` and every joint below it, per joint of the mesh;
// empty when no joint has that name.
std::vector<bool> jointsBelow(const scene::ISkinnedMesh* mesh, const std::string& name)
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	std::vector<bool> below(joints.size());
	std::vector<const scene::ISkinnedMesh::SJoint*> open;
	for (u32 j = 0; j < joints.size(); ++j)
		if (name == joints[j]->Name.c_str())
			open.push_back(joints[j]);
	if (open.empty())
		return {};
	while (!open.empty())
	{
		const scene::ISkinnedMesh::SJoint* joint = open.back();
		open.pop_back();
		for (u32 j = 0; j < joints.size(); ++j)
			if (joints[j] == joint)
				below[j] = true;
		for (u32 c = 0; c < joint->Children.size(); ++c)
			open.push_back(joint->Children[c]);
	}
	return below;
}

// The motion of these clips, by weight (normalised); false when they add to
// nothing.
bool weighted(const std::vector<std::pair<size_t, f32>>& chosen, Motion& motion)
{
	f32 sum = 0;
	for (const auto& c : chosen)
		sum += std::max(c.second, 0.f);
	motion.Clips.clear();
	motion.Weights.clear();
	if (!(sum > 0))
		return false;
	for (const auto& c : chosen)
	{
		motion.Clips.push_back(c.first);
		motion.Weights.push_back(std::max(c.second, 0.f) / sum);
	}
	return true;
}
} // namespace

struct ClipPlayer::State
{
	ClipList Clips;
	std::vector<std::string> Joints; // the mesh's joint names
	bool Started = false; // something has been played
	Motion Current;
	Fade Fading;
	Layer Over;
	f32 Speed = 1;
	u32 LastMs = 0;
	bool Timed = false;       // LastMs holds the last frame's time
	Held Shared;
	Pose Sampled, Posed, Other;
	std::vector<FrameShare> Frames; // room for the frames played

	// Starts `next`, fading from what played, and from the fade it was in.
	void start(const Motion& next, f32 fadeSeconds)
	{
		Fade fade;
		if (Started && fadeSeconds > 0)
		{
			fade.From = Current;
			fade.Seconds = fadeSeconds;
			if (Fading.underWay())
				fade.Earlier.reset(new Fade(std::move(Fading)));
			// A game that starts a fade every frame keeps a few: the oldest,
			// all but faded out, end.
			Fade* kept = &fade;
			for (int depth = 1; kept->Earlier && depth < MostFades; ++depth)
				kept = kept->Earlier.get();
			kept->Earlier.reset();
		}
		Fading = std::move(fade);
		Current = next;
		Started = true;
	}

	void advance(f32 seconds)
	{
		Current.advance(Clips, seconds);
		if (Fading.underWay() && !Fading.advance(Clips, seconds))
			Fading = Fade();
		if (Over.Weight > 0)
			Over.Played.advance(Clips, seconds);
	}

	// The frames of everything that plays but a layer, by their shares of
	// the pose: the morph weights it plays.
	void frames(std::vector<FrameShare>& out) const
	{
		out.clear();
		const f32 incoming = Fading.underWay() ? Fading.Done / Fading.Seconds : 1.f;
		Current.addFrames(Clips, incoming, out);
		if (Fading.underWay())
			Fading.outgoingFrames(Clips, 1 - incoming, out);
	}

	// The pose of everything that plays: what plays shared with the
	// characters that play it too, then this one's fade and layer.
	const Pose& pose(const scene::ISkinnedMesh* mesh, u32 timeMs)
	{
		if (Shared.Store && !Fading.underWay() && !(Over.Weight > 0))
			return Shared.Store->pose(mesh, Clips, Current, timeMs, Sampled);
		if (Shared.Store)
			Posed = Shared.Store->pose(mesh, Clips, Current, timeMs, Sampled);
		else
			Current.pose(mesh, Clips, Sampled, Posed);
		if (Fading.underWay())
		{
			Fading.outgoing(mesh, Clips, Sampled, Other);
			blendPoses(Other, Posed, Fading.Done / Fading.Seconds, Posed);
		}
		if (Over.Weight > 0)
		{
			if (Over.Moves.size() != Posed.size())
				Over.Moves = jointsBelow(mesh, Over.Joint);
			Over.Played.pose(mesh, Clips, Sampled, Other);
			for (size_t j = 0; j < Posed.size() && j < Over.Moves.size(); ++j)
				if (Over.Moves[j])
					Posed[j] = blendJoint(Posed[j], Other[j], Over.Weight);
		}
		return Posed;
	}
};

ClipPlayer::ClipPlayer(const ClipList& clips, const scene::IAnimatedMesh* mesh, SharedPoses* shared)
	: Playing(new State)
{
	Playing->Clips = clips;
	// Only the library makes them.
	Playing->Shared = Held(static_cast<PoseStore*>(shared));
	if (mesh && mesh->getMeshType() == scene::EAMT_SKINNED)
	{
		const core::array<scene::ISkinnedMesh::SJoint*>& joints =
			static_cast<const scene::ISkinnedMesh*>(mesh)->getAllJoints();
		for (u32 j = 0; j < joints.size(); ++j)
			Playing->Joints.push_back(joints[j]->Name.c_str());
	}
}

ClipPlayer::~ClipPlayer() = default;

PlayResult ClipPlayer::play(const std::string& name, f32 fadeSeconds, bool loop)
{
	State& s = *Playing;
	const Clip* found = findClip(s.Clips, name);
	if (!found)
		return PlayResult::UnknownClip;
	Motion next;
	weighted({ { size_t(found - s.Clips.data()), 1.f } }, next);
	next.Loop = loop;
	s.start(next, fadeSeconds);
	return PlayResult::Playing;
}

PlayResult ClipPlayer::blend(const std::vector<ClipWeight>& clips, f32 fadeSeconds)
{
	State& s = *Playing;
	std::vector<std::pair<size_t, f32>> chosen;
	for (const ClipWeight& c : clips)
	{
		const Clip* found = findClip(s.Clips, c.Clip);
		if (!found)
			return PlayResult::UnknownClip;
		chosen.push_back({ size_t(found - s.Clips.data()), c.Weight });
	}
	Motion next;
	const bool weighs = weighted(chosen, next);
	if (s.Started && s.Current.Loop && next.Clips == s.Current.Clips)
	{
		s.Current.Weights = next.Weights; // the same clips, in step as they were
		return weighs ? PlayResult::Playing : PlayResult::NoWeight;
	}
	s.start(next, fadeSeconds);
	return weighs ? PlayResult::Playing : PlayResult::NoWeight;
}

PlayResult ClipPlayer::layer(const std::string& name, const std::string& joint, f32 weight)
{
	State& s = *Playing;
	const Clip* found = findClip(s.Clips, name);
	if (!found)
		return PlayResult::UnknownClip;
	if (std::find(s.Joints.begin(), s.Joints.end(), joint) == s.Joints.end())
		return PlayResult::UnknownJoint;
	Layer next;
	weighted({ { size_t(found - s.Clips.data()), 1.f } }, next.Played);
	if (s.Over.Weight > 0 && s.Over.Played.Clips == next.Played.Clips)
		next.Played.Phase = s.Over.Played.Phase; // the same clip plays on
	next.Joint = joint;
	next.Weight = core::clamp(weight, 0.f, 1.f);
	s.Over = next;
	return PlayResult::Playing;
}

void ClipPlayer::setSpeed(f32 speed)
{
	Playing->Speed = speed;
}

f32 ClipPlayer::speed() const
{
	return Playing->Speed;
}

const Clip* ClipPlayer::clip() const
{
	const State& s = *Playing;
	return s.Started && !s.Current.Clips.empty() ? &s.Clips[s.Current.Clips[0]] : 0;
}

f32 ClipPlayer::time() const
{
	const Clip* playing = clip();
	return playing ? Playing->Current.Phase * lengthOf(*playing) : 0.f;
}

f32 ClipPlayer::timeOf(const std::string& name) const
{
	const State& s = *Playing;
	for (size_t c = 0; c < s.Current.Clips.size(); ++c)
		if (s.Clips[s.Current.Clips[c]].Name == name)
			return s.Current.Phase * lengthOf(s.Clips[s.Current.Clips[c]]);
	return -1;
}

bool ClipPlayer::ended() const
{
	return Playing->Started && Playing->Current.Ended;
}

void ClipPlayer::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	State& s = *Playing;
	// A clock set back (the device's timer set anew) moves nothing.
	const f32 seconds = s.Timed && timeMs >= s.LastMs ? f32(timeMs - s.LastMs) / 1000.f * s.Speed : 0.f;
	s.LastMs = timeMs;
	s.Timed = true;
	if (!s.Started || !node || node->getType() != scene::ESNT_ANIMATED_MESH)
		return;
	scene::IAnimatedMeshSceneNode* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
	scene::IAnimatedMesh* mesh = animated->getMesh();
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
		return;
	// Every frame, cheaply: a mesh set again (as an attach may) gives the
	// node new joints, read from the mesh, and its own speed and frames.
	animated->setJointMode(scene::EJUOR_CONTROL);
	animated->setAnimationSpeed(0); // the player keeps the node's frame
	s.advance(seconds);
	poseJoints(animated, s.pose(static_cast<const scene::ISkinnedMesh*>(mesh), timeMs));

	// What reads the node's frame (its box, a shadow, picking) sees the clip
	// it plays.
	const Clip* current = clip();
	if (!current)
		return;
	animated->setFrameLoop(current->First, current->Last);
	animated->setCurrentFrame(s.Current.frameOf(s.Clips, 0));
	if (MorphWeights* morphs = morphsOf(animated))
	{
		s.frames(s.Frames);
		morphs->playFrames(s.Frames);
		updateMorphs(animated);
	}
}

scene::ISceneNodeAnimator* ClipPlayer::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
	ClipPlayer* clone = new ClipPlayer(Playing->Clips, 0, 0);
	*clone->Playing = *Playing;
	return clone;
}

ClipPlayer* addClipPlayer(scene::IAnimatedMeshSceneNode* node, const ClipList& clips, SharedPoses* shared)
{
	ClipPlayer* player = new ClipPlayer(clips, node->getMesh(), shared);
	node->addAnimator(player);
	player->drop();
	return player;
}
} // namespace hwskin
