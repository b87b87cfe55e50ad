// The poses of one frame, by what they show: a mesh, its clips, their
// weights and the phase.
#pragma once

#include "Motion.h"

#include <hwskin/SharedPoses.h>

#include <unordered_map>
#include <vector>

namespace hwskin
{
class PoseStore : public SharedPoses
{
public:
	irr::u32 computed() const override { return Computed; }
	irr::u32 reused() const override { return Reused; }

	// The pose of `motion` of `mesh` in the frame at `timeMs`: computed
	// once a frame (into room kept from frame to frame), then handed out.
	const Pose& pose(const irr::scene::ISkinnedMesh* mesh, const ClipList& clips, const Motion& motion,
		irr::u32 timeMs, Pose& sampled);

private:
	struct Key
	{
		const irr::scene::ISkinnedMesh* Mesh;
		std::vector<size_t> Clips;
		std::vector<irr::f32> Weights;
		irr::f32 Phase;
		bool operator==(const Key& other) const;
	};
	struct KeyHash
	{
		size_t operator()(const Key& key) const;
	};

	irr::u32 FrameTime = 0;
	std::unordered_map<Key, size_t, KeyHash> Found; // this frame's, by key
	std::vector<Pose> Poses; // room for them, kept
	irr::u32 Computed = 0, Reused = 0;
};
} // namespace hwskin
