// Skinning on the CPU, written from the maths, to check what the vertex
// programs draw (skincheck and the tests): the linear blend of joint matrices
// (what the engine does) and the dual quaternion blend of the same joints'
// rigid motions.
#pragma once

#include "JointWeights.h"

#include <irrlicht.h>

#include <vector>


// A mesh in its bind pose: the vertices of all its buffers one after another,
// and the joints pulling each, in joint order.
struct BindPose
{
	std::vector<irr::core::vector3df> Positions;
	std::vector<irr::core::vector3df> Normals;
	std::vector<std::vector<hwskin::JointInfluence>> Influences;
};

struct SkinnedVertices
{
	std::vector<irr::core::vector3df> Positions;
	std::vector<irr::core::vector3df> Normals;
};

// Joints' skinning matrices (animated pose times inverse bind pose), one per
// joint.
using JointMatrices = std::vector<irr::core::matrix4>;

// Each vertex moved by the weighted mean of its joints' matrices, the weights
// scaled to a sum of 1; normals by the matrices' 3x3 parts, not renormalised.
// A vertex no joint pulls keeps its bind pose.
SkinnedVertices skinLinear(const BindPose& pose, const JointMatrices& joints);

// Each vertex moved by the blend of its joints' motions as dual quaternions:
// each joint's quaternion taken on the side of the vertex's first joint's
// (the sign of the dot product of the real parts), summed by weight,
// normalised by the length of the real part; the position transformed by it
// and the normal rotated. The joints must be rigid (see isRigid).
SkinnedVertices skinDualQuaternion(const BindPose& pose, const JointMatrices& joints);

// Both switch the mesh to hardware skinning: the engine then keeps its buffers
// in the bind pose and only moves the joints.

// The bind pose of a skinned mesh: weights naming no vertex are skipped.
BindPose bindPoseOf(irr::scene::ISkinnedMesh* mesh);

// The mesh's skinning matrices at an animation frame.
JointMatrices jointMatricesAt(irr::scene::ISkinnedMesh* mesh, irr::f32 frame);

// A static copy of the skinned mesh's buffers (materials, colours, texture
// coordinates, triangles) with the skinned positions and normals, to be drawn
// as a mesh whose vertices are set here. The caller drops it.
irr::scene::SMesh* meshWithVertices(irr::scene::ISkinnedMesh* mesh, const SkinnedVertices& skinned);
