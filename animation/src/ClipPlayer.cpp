#include <hwskin/ClipPlayer.h>

#include "JointPoses.h"

#include <cmath>

using namespace irr;

namespace hwskin
{
namespace
{
// A clip at a time.
struct Track
{
	size_t Clip = 0;
	f32 Seconds = 0;
	bool Loop = true;
	bool Ended = false;
};

f32 lengthOf(const Clip& clip)
{
	return clip.FramesPerSecond > 0 ? f32(clip.Last - clip.First) / clip.FramesPerSecond : 0.f;
}

void advance(Track& track, const Clip& clip, f32 seconds)
{
	const f32 length = lengthOf(clip);
	track.Seconds += seconds;
	if (length <= 0)
		track.Seconds = 0;
	else if (track.Loop)
		track.Seconds = std::fmod(track.Seconds, length);
	else if (track.Seconds >= length)
	{
		track.Seconds = length;
		track.Ended = true;
	}
}

f32 frameOf(const Track& track, const Clip& clip)
{
	return f32(clip.First) + track.Seconds * clip.FramesPerSecond;
}
} // namespace

struct ClipPlayer::State
{
	ClipList Clips;
	bool Started = false; // a clip has been played
	Track Current, FadingOut;
	f32 FadeSeconds = 0, Faded = 0; // the fade's length, and how far it is
	f32 Speed = 1;
	u32 LastMs = 0;
	bool Timed = false;      // LastMs holds the last frame's time
	bool JointsPosed = false; // the node's joints are the player's
	const Clip* FrameLoop = 0; // the clip the node's frames were set to
	Pose Sampled, Fading, Blended;
};

ClipPlayer::ClipPlayer(const ClipList& clips) : Playing(new State)
{
	Playing->Clips = clips;
}

ClipPlayer::~ClipPlayer() = default;

PlayResult ClipPlayer::play(const std::string& name, f32 fadeSeconds, bool loop)
{
	State& s = *Playing;
	const Clip* found = findClip(s.Clips, name);
	if (!found)
		return PlayResult::UnknownClip;
	const bool fade = s.Started && fadeSeconds > 0;
	if (fade)
		s.FadingOut = s.Current;
	s.FadeSeconds = fade ? fadeSeconds : 0;
	s.Faded = 0;
	s.Current = Track();
	s.Current.Clip = size_t(found - s.Clips.data());
	s.Current.Loop = loop;
	s.Started = true;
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
	return Playing->Started ? &Playing->Clips[Playing->Current.Clip] : 0;
}

f32 ClipPlayer::time() const
{
	return Playing->Current.Seconds;
}

bool ClipPlayer::ended() const
{
	return Playing->Started && Playing->Current.Ended;
}

void ClipPlayer::animateNode(scene::ISceneNode* node, u32 timeMs)
{
	State& s = *Playing;
	const f32 seconds = s.Timed ? f32(timeMs - s.LastMs) / 1000.f * s.Speed : 0.f;
	s.LastMs = timeMs;
	s.Timed = true;
	if (!s.Started || !node || node->getType() != scene::ESNT_ANIMATED_MESH)
		return;
	scene::IAnimatedMeshSceneNode* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
	scene::IAnimatedMesh* mesh = animated->getMesh();
	if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED)
		return;
	if (!s.JointsPosed)
	{
		animated->setJointMode(scene::EJUOR_CONTROL);
		animated->setAnimationSpeed(0); // the player keeps the node's frame
		s.JointsPosed = true;
	}

	const Clip& current = s.Clips[s.Current.Clip];
	advance(s.Current, current, seconds);
	const scene::ISkinnedMesh* skinned = static_cast<const scene::ISkinnedMesh*>(mesh);
	samplePose(skinned, frameOf(s.Current, current), s.Sampled);
	const Pose* pose = &s.Sampled;
	if (s.FadeSeconds > 0)
	{
		s.Faded += seconds;
		if (s.Faded >= s.FadeSeconds)
			s.FadeSeconds = 0;
		else
		{
			const Clip& old = s.Clips[s.FadingOut.Clip];
			advance(s.FadingOut, old, seconds);
			samplePose(skinned, frameOf(s.FadingOut, old), s.Fading);
			blendPoses(s.Fading, s.Sampled, s.Faded / s.FadeSeconds, s.Blended);
			pose = &s.Blended;
		}
	}
	poseJoints(animated, *pose);
	// What reads the node's frame (its box, a shadow, picking) sees the clip
	// it plays.
	if (s.FrameLoop != &current)
	{
		animated->setFrameLoop(current.First, current.Last);
		s.FrameLoop = &current;
	}
	animated->setCurrentFrame(frameOf(s.Current, current));
}

scene::ISceneNodeAnimator* ClipPlayer::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
	ClipPlayer* clone = new ClipPlayer(Playing->Clips);
	*clone->Playing = *Playing;
	clone->Playing->JointsPosed = false; // the clone's joints are its own
	clone->Playing->FrameLoop = 0;
	return clone;
}

ClipPlayer* addClipPlayer(scene::IAnimatedMeshSceneNode* node, const ClipList& clips)
{
	ClipPlayer* player = new ClipPlayer(clips);
	node->addAnimator(player);
	player->drop();
	return player;
}
} // namespace hwskin
