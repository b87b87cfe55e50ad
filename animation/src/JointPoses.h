// A skinned mesh's joints posed from its keys, and poses blended: what a
// clip player needs of the engine's own animation, per character, without
// the shared mesh.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// A joint's local transform. The rotation is in the engine's convention for
// its keys (the joint's matrix is the quaternion's getMatrix_transposed).
struct JointPose
{
	irr::core::vector3df Position;
	irr::core::quaternion Rotation;
	irr::core::vector3df Scale{ 1, 1, 1 };
};
using Pose = std::vector<JointPose>; // one for each of the mesh's joints

// Every joint of `mesh` at `frame` as the engine animates it: between keys,
// positions and scales linearly, rotations by its slerp; a joint without keys
// of a kind keeps its own.
void samplePose(const irr::scene::ISkinnedMesh* mesh, irr::f32 frame, Pose& pose);

// Every joint of `mesh` at its own pose, the bind pose.
void bindPose(const irr::scene::ISkinnedMesh* mesh, Pose& pose);

// `to`'s share `weight` of one joint (see blendPoses).
JointPose blendJoint(const JointPose& from, const JointPose& to, irr::f32 weight);

// `to`'s share `weight` (0 to 1) of each joint, the rest `from`'s:
// positions and scales linearly, rotations by slerp (the shorter way
// round), so that a limb keeps its length. `blended` may be `from`.
void blendPoses(const Pose& from, const Pose& to, irr::f32 weight, Pose& blended);

// Sets the node's joints to the pose: the node must draw its joints
// (setJointMode(EJUOR_CONTROL)). Each bone is marked as not animated by the
// skin (EBAM_UNANIMATED), which tells the hardware skinning's shadows and
// picking to pose the node from its bones too.
void poseJoints(irr::scene::IAnimatedMeshSceneNode* node, const Pose& pose);
} // namespace hwskin
