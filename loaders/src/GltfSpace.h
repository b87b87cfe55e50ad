// From glTF's coordinate system to the engine's. glTF is right-handed (+Y
// up, +Z towards the viewer), the engine left-handed: mirroring z turns one
// into the other. The mirrored model seen by the mirrored viewer looks as
// the model did, its front faces still counter-clockwise on the screen; the
// engine's front faces are clockwise, so each triangle's corners are taken
// in the opposite order.
#pragma once

#include "GltfAnimation.h"

#include <irrlicht.h>

namespace hwskin
{
// A point or direction.
inline irr::core::vector3df engineVector(const irr::f32 v[3])
{
	return irr::core::vector3df(v[0], v[1], -v[2]);
}

// A matrix given as glTF stores it (column by column, which is the engine's
// element order too), mirrored on both sides: S M S with S = diag(1, 1, -1).
template <typename Number>
irr::core::matrix4 engineMatrix(const Number* m)
{
	irr::core::matrix4 result(irr::core::matrix4::EM4CONST_NOTHING);
	for (int i = 0; i < 16; ++i)
	{
		const bool flipped = (i % 4 == 2) != (i / 4 == 2);
		result[i] = irr::f32(flipped ? -m[i] : m[i]);
	}
	return result;
}

// A rotation (x, y, z, w) as the engine's animation keys hold it: mirrored,
// (-x, -y, z, w), and inverted, as the engine turns a key's quaternion into
// a matrix with getMatrix_transposed.
inline irr::core::quaternion engineRotation(const irr::f32 q[4])
{
	irr::core::quaternion rotation(q[0], q[1], -q[2], q[3]);
	return rotation.normalize();
}

// The matrix of a pose, built as the engine builds a joint's matrix from its
// keys: translation, then rotation, then scale.
inline irr::core::matrix4 engineTransform(const NodePose& pose)
{
	irr::core::matrix4 m;
	engineRotation(pose.Rotation).getMatrix_transposed(m);
	irr::core::matrix4 scale;
	scale.setScale(irr::core::vector3df(pose.Scale[0], pose.Scale[1], pose.Scale[2]));
	m *= scale;
	m.setTranslation(engineVector(pose.Translation));
	return m;
}
} // namespace hwskin
