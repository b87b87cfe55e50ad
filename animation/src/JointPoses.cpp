#include "JointPoses.h"

#include <cmath>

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
		// What the keys leave is the joint's own; an animated joint's keys
		// mostly leave nothing, and its own pose costs trigonometry.
		if (!joint.PositionKeys.size() || !joint.RotationKeys.size())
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

void bindPose(const scene::ISkinnedMesh* mesh, Pose& pose)
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	pose.resize(joints.size());
	for (u32 j = 0; j < joints.size(); ++j)
		pose[j] = ownPose(*joints[j]);
}

namespace
{
// The rotation `weight` of the way from a to b, the shorter way: by slerp,
// or for rotations less than a degree apart by a linear blend made unit
// length. (The engine's slerp blends rotations up to 36° apart linearly
// without making them unit length, which shrinks a limb halfway.)
core::quaternion rotationBetween(core::quaternion a, const core::quaternion& b, f32 weight)
{
	f32 cosine = a.dotProduct(b);
	if (cosine < 0)
	{
		a *= -1.f;
		cosine = -cosine;
	}
	core::quaternion between;
	if (cosine < 0.99985f)
	{
		const f32 angle = std::acos(cosine), sine = std::sin(angle);
		between = a * (std::sin((1 - weight) * angle) / sine) + b * (std::sin(weight * angle) / sine);
	}
	else
		between = a * (1 - weight) + b * weight;
	return between.normalize();
}
} // namespace

JointPose blendJoint(const JointPose& from, const JointPose& to, f32 weight)
{
	JointPose blended;
	blended.Position = to.Position.getInterpolated(from.Position, weight);
	blended.Scale = to.Scale.getInterpolated(from.Scale, weight);
	blended.Rotation = rotationBetween(from.Rotation, to.Rotation, weight);
	return blended;
}

void blendPoses(const Pose& from, const Pose& to, f32 weight, Pose& blended)
{
	blended.resize(to.size());
	for (size_t j = 0; j < to.size() && j < from.size(); ++j)
		blended[j] = blendJoint(from[j], to[j], weight);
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
		bone->setAnimationMode(scene::EBAM_UNANIMATED);
		bone->setPosition(pose[j].Position);
		bone->setRotation(rotation.getRotationDegrees());
		bone->setScale(pose[j].Scale);
	}
}
} // namespace hwskin
