// Joint motions as unit dual quaternions, for skinning that blends rigid
// motions instead of matrices (Kavan, Collins, Žára and O'Sullivan's dual
// quaternion skinning): where a limb's joints turn far from each other, a
// blend of matrices shrinks the skin, a blend of rigid motions keeps it.
//
// A rigid motion p -> R p + t is the pair of quaternions
//   Real = r, the rotation R (unit length),
//   Dual = (0, t) r / 2, the translation carried along with it;
// q and -q are the same motion. Each part is stored x, y, z, w (the vector
// part, then the scalar), as a vertex program reads a vec4.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
struct DualQuaternion
{
	irr::f32 Real[4];
	irr::f32 Dual[4];
};

// How far a joint matrix's 3x3 part may stray from a rotation (any element
// of R^T R - I) and still count as one: float noise of a chain of joints
// stays far below it, a scale of 0.1% reaches it.
const irr::f32 RigidTolerance = 1e-3f;

// Whether the matrix moves points rigidly: its 3x3 part (elements 0-2, 4-6,
// 8-10, the columns the engine's transformVect applies) is a rotation within
// RigidTolerance, and not a reflection. A dual quaternion cannot hold scale,
// shear or a mirror: a model with such joints is skinned by the linear blend.
bool isRigid(const irr::core::matrix4& matrix);

// Whether every joint's skinning matrix (animated times inverse bind pose)
// is rigid at every frame of the mesh's animation. It leaves the mesh
// animated at its last frame, its vertices in their bind pose and the
// engine's skinning of them on (hardware skinning off).
bool jointsStayRigid(irr::scene::ISkinnedMesh* mesh);

// The unit dual quaternion of a rigid joint matrix (see isRigid; the rotation
// of a matrix that is nearly one is rounded to the nearest unit quaternion).
// Of q and -q, the one with Real's w >= 0.
DualQuaternion dualQuaternionOf(const irr::core::matrix4& matrix);

// The motion of a unit dual quaternion applied to a point, and to a direction
// (rotation only).
irr::core::vector3df transformPoint(const DualQuaternion& motion, const irr::core::vector3df& point);
irr::core::vector3df rotateVector(const DualQuaternion& motion, const irr::core::vector3df& vector);

// The dot product of two motions' rotations: negative when they lie on
// opposite sides, and one must be negated before the two are blended.
irr::f32 realDot(const DualQuaternion& a, const DualQuaternion& b);

// sum += motion * weight, both parts.
void addWeighted(DualQuaternion& sum, const DualQuaternion& motion, irr::f32 weight);

// A weighted sum of motions made a unit dual quaternion again: both parts
// divided by the length of the real part. (The dual part's component along
// the real part, which a sum usually gains, moves nothing in transformPoint,
// so it is left in.)
DualQuaternion normalised(const DualQuaternion& sum);
} // namespace hwskin
