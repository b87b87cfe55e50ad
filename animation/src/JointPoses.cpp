#include "JointPoses.h"

using namespace irr;

namespace hwskin
{
namespace
{
// The index of the first key at or after `frame` (or the last), as the
// engine's getFrameData looks for it.
template <typename Key>
u32 keyAtOrAfter(const core::array<Key>& keys, f32 frame)
{
	u32 low = 0, high = keys.size() - 1;
	while (low < high)
	{
		const u32 middle = (low + high) / 2;
		if (keys[middle].frame >= frame)
			high = middle;
		else
			low = middle + 1;
	}
	return low;
}

// Between the keys around `frame`: 0 at the earlier, 1 at the later; the
// earlier key's index in `earlier`.
template <typename Key>
f32 shareBetween(const core::array<Key>& keys, f32 frame, u32& earlier, u32& later)
{
	later = keyAtOrAfter(keys, frame);
	earlier = later > 0 ? later - 1 : 0;
	const f32 span = keys[later].frame - keys[earlier].frame;
	if (later == earlier || span <= 0 || frame >= keys[later].frame)
	{
		earlier = later;
		return 0;
	}
	return (frame - keys[earlier].frame) / span;
}

// The joint's own pose, from its matrix: the rotation in the keys'
// convention (transposed), without the scale.
JointPose ownPose(const scene::ISkinnedMesh::SJoint& joint)
{
	JointPose pose;
	pose.Position = joint.LocalMatrix.getTranslation();
	pose.Scale = joint.LocalMatrix.getScale();
	core::matrix4 rotation;
	rotation.setRotationDegrees(joint.LocalMatrix.getRotationDegrees());
	pose.Rotation = core::quaternion(rotation);
	pose.Rotation.makeInverse();
	return pose;
}
} // namespace

void samplePose(const scene::ISkinnedMesh* mesh, f32 frame, Pose& pose)
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	pose.resize(joints.size());
	for (u32 j = 0; j < joints.size(); ++j)
	{
		const scene::ISkinnedMesh::SJoint& joint = *joints[j];
		JointPose& out = pose[j];
		out = ownPose(joint);
		u32 a, b;
		if (joint.PositionKeys.size())
		{
			const f32 share = shareBetween(joint.PositionKeys, frame, a, b);
			out.Position = joint.PositionKeys[a].position.getInterpolated(joint.PositionKeys[b].position, 1 - share);
		}
		if (joint.ScaleKeys.size())
		{
			const f32 share = shareBetween(joint.ScaleKeys, frame, a, b);
			out.Scale = joint.ScaleKeys[a].scale.getInterpolated(joint.ScaleKeys[b].scale, 1 - share);
		}
		else if (joint.PositionKeys.size() || joint.RotationKeys.size())
			out.Scale.set(1, 1, 1); // the engine scales a joint by its keys only
		if (joint.RotationKeys.size())
		{
			const f32 share = shareBetween(joint.RotationKeys, frame, a, b);
			out.Rotation.slerp(joint.RotationKeys[a].rotation, joint.RotationKeys[b].rotation, share);
		}
	}
}

void blendPoses(const Pose& from, const Pose& to, f32 weight, Pose& blended)
{
	blended.resize(to.size());
	for (size_t j = 0; j < to.size() && j < from.size(); ++j)
	{
		blended[j].Position = to[j].Position.getInterpolated(from[j].Position, weight);
		blended[j].Scale = to[j].Scale.getInterpolated(from[j].Scale, weight);
		blended[j].Rotation.slerp(from[j].Rotation, to[j].Rotation, weight);
	}
}

void poseJoints(scene::IAnimatedMeshSceneNode* node, const Pose& pose)
{
	const u32 count = core::min_(node->getJointCount(), u32(pose.size()));
	for (u32 j = 0; j < count; ++j)
	{
		scene::IBoneSceneNode* bone = node->getJointNode(j);
		if (!bone)
			continue;
		core::matrix4 rotation;
		pose[j].Rotation.getMatrix_transposed(rotation);
		bone->setPosition(pose[j].Position);
		bone->setRotation(rotation.getRotationDegrees());
		bone->setScale(pose[j].Scale);
	}
}
} // namespace hwskin
