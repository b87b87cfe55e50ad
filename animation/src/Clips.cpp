/*
 * Looks clips up by name, makes one of a whole timeline, hands one to the engine to play, and
 * turns a clip list into text and back, a line for each clip with its numbers ahead of its name.
 */
#include <hwskin/Clips.h>

#include <cmath>
#include <sstream>

using namespace irr;

namespace hwskin
{
const Clip* findClip(const ClipList& clips, const std::string& name)
{
	for (const Clip& clip : clips)
		if (clip.Name == name)
			return &clip;
	return 0;
}

Clip wholeTimeline(scene::IAnimatedMesh* mesh)
{
	Clip clip;
	const u32 frames = mesh ? mesh->getFrameCount() : 0;
	// Both ends are played, so 41 frames give First 0 and Last 40.
	clip.Last = frames > 0 ? s32(frames - 1) : 0;
	if (mesh)
		clip.FramesPerSecond = mesh->getAnimationSpeed();
	return clip;
}

void playClip(scene::IAnimatedMeshSceneNode* node, const Clip& clip, bool loop)
{
	node->setLoopMode(loop);
	node->setFrameLoop(clip.First, clip.Last); // which starts it at its first frame
}

std::string clipsText(const ClipList& clips)
{
	std::ostringstream text;
	// Nine significant digits bring a 32-bit float back as the same value.
	text.precision(9);
	for (const Clip& clip : clips)
		text << clip.First << ' ' << clip.Last << ' ' << clip.FramesPerSecond << ' ' << clip.Name << '\n';
	return text.str();
}

bool readClips(const std::string& text, ClipList& clips)
{
	ClipList read;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line))
	{
		std::istringstream fields(line);
		Clip clip;
		// get() takes just the one space clipsText writes, so spaces that begin a name stay part
		// of it.
		if (!(fields >> clip.First >> clip.Last >> clip.FramesPerSecond) || clip.First < 0 || clip.Last < clip.First
			|| !std::isfinite(clip.FramesPerSecond) || fields.get() != ' ')
			return false;
		std::getline(fields, clip.Name);
		read.push_back(clip);
	}
	clips = read;
	return true;
}
} // namespace hwskin
