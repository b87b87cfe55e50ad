#include "Acting.h"

#include <hwskin/ClipPlayer.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;

namespace
{
// The clip called `name`, or the one at `fallback` (negative: from the end).
const std::string& clipNamed(const hwskin::ClipList& clips, const char* name, int fallback)
{
	if (const hwskin::Clip* named = hwskin::findClip(clips, name))
		return named->Name;
	const int count = int(clips.size());
	return clips[size_t(std::min(count - 1, fallback < 0 ? count + fallback : fallback))].Name;
}

// Blends walk and run by a speed that rises and falls, every frame.
class SpeedBlend : public scene::ISceneNodeAnimator
{
public:
	SpeedBlend(hwskin::ClipPlayer* player, const std::string& walk, const std::string& run)
		: Player(player), Walk(walk), Run(run)
	{
	}

	void animateNode(scene::ISceneNode*, u32 timeMs) override
	{
		const f32 speed = 0.5f - 0.5f * std::cos(2 * core::PI * f32(timeMs) / (1000 * SpeedSeconds));
		Player->blend({ { Walk, 1 - speed }, { Run, speed } });
	}

	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return 0; }

private:
	hwskin::ClipPlayer* Player; // the node's, which the node holds
	std::string Walk, Run;
};
} // namespace

void giveRole(scene::IAnimatedMeshSceneNode* character, const hwskin::ClipList& clips, u32 column, f32 pace,
	hwskin::SharedPoses* shared)
{
	const std::string &walk = clipNamed(clips, "Walk", 0), &run = clipNamed(clips, "Run", 1),
					  &wave = clipNamed(clips, "Wave", -1);
	hwskin::ClipPlayer* player = hwskin::addClipPlayer(character, clips, shared);
	player->setSpeed(pace);
	switch (column % 4)
	{
	case 0:
		player->play(walk);
		break;
	case 1:
		player->play(run);
		break;
	case 2:
	{
		// Before the player among the node's animators: the weights are set
		// before the pose is taken.
		player->grab();
		character->removeAnimator(player);
		SpeedBlend* blend = new SpeedBlend(player, walk, run);
		character->addAnimator(blend);
		blend->drop();
		character->addAnimator(player);
		player->drop();
		player->blend({ { walk, 1 }, { run, 0 } });
		break;
	}
	default:
		player->play(walk);
		if (player->layer(wave, "LeftShoulder", 1) != hwskin::PlayResult::Playing)
			player->play(wave);
	}
}
