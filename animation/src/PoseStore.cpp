/*
 * Hands out one computed pose for each distinct mesh, clips, weights and phase in a frame, and
 * counts what was computed and what was reused. A new time empties the index but keeps the pose
 * buffers.
 */
#include "PoseStore.h"

#include <functional>

using namespace irr;

namespace hwskin
{
bool PoseStore::Key::operator==(const Key& other) const
{
	// Clips compare by index, so players sharing a store need the same clip list; phases must
	// match exactly.
	return Mesh == other.Mesh && Phase == other.Phase && Clips == other.Clips && Weights == other.Weights;
}

size_t PoseStore::KeyHash::operator()(const Key& key) const
{
	size_t hash = std::hash<const void*>()(key.Mesh) ^ (std::hash<f32>()(key.Phase) << 1);
	for (size_t c = 0; c < key.Clips.size(); ++c)
		hash = hash * 31 + key.Clips[c] * 7 + std::hash<f32>()(key.Weights[c]);
	return hash;
}

const Pose& PoseStore::pose(const scene::ISkinnedMesh* mesh, const ClipList& clips, const Motion& motion, u32 timeMs,
	Pose& sampled)
{
	if (timeMs != FrameTime)
	{
		FrameTime = timeMs;
		Found.clear();
	}
	const auto found = Found.emplace(Key{ mesh, motion.Clips, motion.Weights, motion.Phase }, Found.size());
	const size_t slot = found.first->second;
	if (!found.second)
	{
		++Reused;
		return Poses[slot];
	}
	// Growing may move the poses, so a returned reference holds only until the next call.
	if (Poses.size() <= slot)
		Poses.resize(slot + 1);
	motion.pose(mesh, clips, sampled, Poses[slot]);
	++Computed;
	return Poses[slot];
}

SharedPoses* createSharedPoses()
{
	return new PoseStore;
}
} // namespace hwskin
