/*
 * Works out joint and vertex positions as a chain of functions over the constants in HandGltf.h.
 * specifiedLocals gives the local transforms at one time, globalsOf multiplies them from parent to
 * child, and skinnedPosition weights the results for one vertex; specifiedPosition runs all three.
 * blend fits between the first two, mixing two poses before matrices are made of them.
 */
#include "HandPoses.h"

#include <algorithm>
#include <cmath>

namespace hand
{
Vector lerp(const Vector& a, const Vector& b, float s)
{
	return { a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), a[2] + s * (b[2] - a[2]) };
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float s)
{
	const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
	// Rounding can lift the dot of two unit quaternions just above 1, where acos gives NaN.
	const float angle = std::acos(std::min(std::fabs(dot), 1.f));
	// For nearly equal rotations the weights below would divide by a sine near 0.
	if (angle < 1e-6f)
		return a;
	const float sign = dot < 0 ? -1.f : 1.f;
	const float wa = std::sin((1 - s) * angle) / std::sin(angle), wb = sign * std::sin(s * angle) / std::sin(angle);
	return { wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3] };
}

Locals specifiedLocals(const std::string& animation, float t)
{
	Locals locals{ HipsTranslation, SpacerTranslation, { 0, 0, 0, 1 } };
	if (animation == "Wave")
	{
		locals.Hips = t < 1 ? HipsTranslation : WaveHipsEnd;                          // STEP
		// At t = 0.5 the two quaternions are 45° apart, both weights are 0.541, and Arm is { 0,
		// 0.383, 0, 0.924 }, which is 45° about y.
		locals.Arm = slerp({ 0, 0, 0, 1 }, WaveArmEnd, std::min(t, 1.f));             // LINEAR
		locals.Spacer = lerp(SpacerTranslation, WaveSpacerEnd, std::min(t, 1.f));     // LINEAR
	}
	else
	{
		// CUBICSPLINE with one interval of 1 s: the Hermite basis.
		const float s = std::min(t, 1.f), s2 = s * s, s3 = s2 * s;
		// At s = 0.5 the four factors are 0.5, 0.125, 0.5 and -0.125, so Hips is at { 1, 1, 0 }:
		// each tangent lifts y by 0.5.
		for (size_t i = 0; i < 3; ++i)
			locals.Hips[i] = (2 * s3 - 3 * s2 + 1) * HipsTranslation[i] + (s3 - 2 * s2 + s) * JumpOutTangent[i]
				+ (-2 * s3 + 3 * s2) * HipsTranslation[i] + (s3 - s2) * JumpInTangent[i];
	}
	return locals;
}

Locals blend(const Locals& a, const Locals& b, float weight)
{
	return { lerp(a.Hips, b.Hips, weight), lerp(a.Spacer, b.Spacer, weight), slerp(a.Arm, b.Arm, weight) };
}

std::array<Matrix, 2> globalsOf(const Locals& locals)
{
	const Quaternion none = { 0, 0, 0, 1 };
	// The spacer is not a joint, but its motion moves the arm below it.
	const Matrix hipsGlobal = transform(locals.Hips, none);
	const Matrix armGlobal = multiply(multiply(hipsGlobal, transform(locals.Spacer, SpacerRotation)),
		transform(ArmTranslation, locals.Arm));
	return { hipsGlobal, armGlobal };
}

Vector skinnedPosition(int vertex, const std::array<Matrix, 2>& globals)
{
	Vector sum = { 0, 0, 0 };
	for (const std::pair<int, float>& pull : Pulls[vertex])
	{
		const Vector moved = transformPoint(multiply(globals[pull.first], inverseBindMatrix(pull.first)),
			Positions[vertex]);
		// This adds weight * moved to the sum, so a pull of weight 0 changes nothing.
		sum = lerp(sum, { sum[0] + moved[0], sum[1] + moved[1], sum[2] + moved[2] }, pull.second);
	}
	return sum;
}

Vector specifiedPosition(int vertex, const std::string& animation, float t)
{
	return skinnedPosition(vertex, globalsOf(specifiedLocals(animation, t)));
}

irr::core::vector3df inEngine(const Vector& p)
{
	return irr::core::vector3df(p[0], p[1], -p[2]);
}
} // namespace hand
