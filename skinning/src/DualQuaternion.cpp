#include "DualQuaternion.h"

#include <cmath>

using namespace irr;

namespace hwskin
{
namespace
{
// Element (row, column) of the 3x3 part that transformVect applies as
// out = R * in: the engine keeps each column in four consecutive floats.
f32 element(const core::matrix4& m, int row, int column)
{
	return m[column * 4 + row];
}

core::vector3df column(const core::matrix4& m, int c)
{
	return core::vector3df(m[c * 4], m[c * 4 + 1], m[c * 4 + 2]);
}

core::vector3df vectorPart(const f32 q[4])
{
	return core::vector3df(q[0], q[1], q[2]);
}

// The unit quaternion (x, y, z, w) of a rotation matrix, from its largest
// diagonal term, where the division is best conditioned.
void rotationOf(const core::matrix4& m, f32 q[4])
{
	const f32 xx = element(m, 0, 0), yy = element(m, 1, 1), zz = element(m, 2, 2);
	const f32 trace = xx + yy + zz;
	if (trace > 0)
	{
		const f32 s = 2 * std::sqrt(trace + 1);
		q[3] = s / 4;
		q[0] = (element(m, 2, 1) - element(m, 1, 2)) / s;
		q[1] = (element(m, 0, 2) - element(m, 2, 0)) / s;
		q[2] = (element(m, 1, 0) - element(m, 0, 1)) / s;
	}
	else if (xx > yy && xx > zz)
	{
		const f32 s = 2 * std::sqrt(1 + xx - yy - zz);
		q[3] = (element(m, 2, 1) - element(m, 1, 2)) / s;
		q[0] = s / 4;
		q[1] = (element(m, 0, 1) + element(m, 1, 0)) / s;
		q[2] = (element(m, 0, 2) + element(m, 2, 0)) / s;
	}
	else if (yy > zz)
	{
		const f32 s = 2 * std::sqrt(1 + yy - xx - zz);
		q[3] = (element(m, 0, 2) - element(m, 2, 0)) / s;
		q[0] = (element(m, 0, 1) + element(m, 1, 0)) / s;
		q[1] = s / 4;
		q[2] = (element(m, 1, 2) + element(m, 2, 1)) / s;
	}
	else
	{
		const f32 s = 2 * std::sqrt(1 + zz - xx - yy);
		q[3] = (element(m, 1, 0) - element(m, 0, 1)) / s;
		q[0] = (element(m, 0, 2) + element(m, 2, 0)) / s;
		q[1] = (element(m, 1, 2) + element(m, 2, 1)) / s;
		q[2] = s / 4;
	}
	const f32 length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
	const f32 scale = (q[3] < 0 ? -1 : 1) / length;
	for (int i = 0; i < 4; ++i)
		q[i] *= scale;
}
} // namespace

bool isRigid(const core::matrix4& matrix)
{
	for (int i = 0; i < 3; ++i)
		for (int j = i; j < 3; ++j)
		{
			const f32 expected = i == j ? 1.f : 0.f;
			if (std::fabs(column(matrix, i).dotProduct(column(matrix, j)) - expected) > RigidTolerance)
				return false;
		}
	// Orthonormal columns span a left-handed frame when the matrix mirrors.
	return column(matrix, 0).dotProduct(column(matrix, 1).crossProduct(column(matrix, 2))) > 0;
}

bool jointsStayRigid(scene::ISkinnedMesh* mesh)
{
	// Skinning builds the joints' global matrices; with hardware skinning
	// on, it leaves the vertices alone.
	mesh->setHardwareSkinning(true);
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	bool rigid = true;
	for (u32 frame = 0; frame < core::max_(mesh->getFrameCount(), 1u) && rigid; ++frame)
	{
		mesh->animateMesh(f32(frame), 1.f);
		mesh->skinMesh();
		for (u32 j = 0; j < joints.size() && rigid; ++j)
			rigid = isRigid(joints[j]->GlobalAnimatedMatrix * joints[j]->GlobalInversedMatrix);
	}
	mesh->setHardwareSkinning(false);
	return rigid;
}

DualQuaternion dualQuaternionOf(const core::matrix4& matrix)
{
	DualQuaternion motion;
	rotationOf(matrix, motion.Real);
	// Dual = (0, t) Real / 2.
	const core::vector3df t = matrix.getTranslation();
	const core::vector3df r = vectorPart(motion.Real);
	const core::vector3df d = (t * motion.Real[3] + t.crossProduct(r)) * 0.5f;
	motion.Dual[0] = d.X;
	motion.Dual[1] = d.Y;
	motion.Dual[2] = d.Z;
	motion.Dual[3] = -0.5f * t.dotProduct(r);
	return motion;
}

core::vector3df rotateVector(const DualQuaternion& motion, const core::vector3df& vector)
{
	const core::vector3df r = vectorPart(motion.Real);
	return vector + r.crossProduct(r.crossProduct(vector) + vector * motion.Real[3]) * 2.f;
}

core::vector3df transformPoint(const DualQuaternion& motion, const core::vector3df& point)
{
	// The translation is the vector part of 2 Dual conj(Real).
	const core::vector3df r = vectorPart(motion.Real), d = vectorPart(motion.Dual);
	const core::vector3df translation = (d * motion.Real[3] - r * motion.Dual[3] + r.crossProduct(d)) * 2.f;
	return rotateVector(motion, point) + translation;
}

f32 realDot(const DualQuaternion& a, const DualQuaternion& b)
{
	return a.Real[0] * b.Real[0] + a.Real[1] * b.Real[1] + a.Real[2] * b.Real[2] + a.Real[3] * b.Real[3];
}

void addWeighted(DualQuaternion& sum, const DualQuaternion& motion, f32 weight)
{
	for (int i = 0; i < 4; ++i)
	{
		sum.Real[i] += motion.Real[i] * weight;
		sum.Dual[i] += motion.Dual[i] * weight;
	}
}

DualQuaternion normalised(const DualQuaternion& sum)
{
	const f32 length = std::sqrt(realDot(sum, sum));
	DualQuaternion unit;
	for (int i = 0; i < 4; ++i)
	{
		unit.Real[i] = sum.Real[i] / length;
		unit.Dual[i] = sum.Dual[i] / length;
	}
	return unit;
}
} // namespace hwskin
