// Joint matrices as dual quaternions, and the CPU skinning that blends them:
// the conversion moves points as the matrix does and refuses scale, shear
// and mirrors; the blend keeps a twisted tube round where the linear blend
// of the same joints pinches it.

#include "DualQuaternion.h"
#include "support/Cases.h"
#include "support/Fixtures.h"
#include "SkinningReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using namespace hwskin;

namespace
{
const f32 Pi = core::PI;

// The origin shows the translation alone, the three unit points show each axis of the rotation,
// and the last two mix all coordinates.
const core::vector3df Probes[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 },
	{ 3, -2, 5 }, { -40, 25, 12 } };

// The engine's matrix starts as the identity. The rotation and the translation go to different
// elements, so neither call undoes the other.
core::matrix4 rotation(core::vector3df degrees, core::vector3df offset = {})
{
	core::matrix4 m;
	m.setRotationDegrees(degrees);
	m.setTranslation(offset);
	return m;
}

// A half turn about an axis off the coordinate axes: R = 2 n n^T - I, whose
// trace is -1, so the conversion cannot start from the trace.
core::matrix4 halfTurnAbout(core::vector3df axis, core::vector3df offset)
{
	// The formula holds for a unit axis only. For (1, 1, 0) it gives a matrix that swaps x and y
	// and negates z, with the trace 0 + 0 - 1 = -1.
	axis.normalize();
	const f32 n[3] = { axis.X, axis.Y, axis.Z };
	core::matrix4 m;
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 3; ++column)
			m[column * 4 + row] = 2 * n[row] * n[column] - (row == column ? 1 : 0);
	m.setTranslation(offset);
	return m;
}

// The engine applies the right-hand matrix first, so the points are scaled along their own axes
// and then moved by m.
core::matrix4 scaled(core::matrix4 m, core::vector3df scale)
{
	core::matrix4 s;
	s.setScale(scale);
	return m * s;
}

void expectNear(const core::vector3df& expected, const core::vector3df& actual, f32 tolerance)
{
	EXPECT_NEAR(expected.X, actual.X, tolerance);
	EXPECT_NEAR(expected.Y, actual.Y, tolerance);
	EXPECT_NEAR(expected.Z, actual.Z, tolerance);
}

struct MotionCase : NamedCase
{
	core::matrix4 Matrix;
};

// The half turns have a quaternion whose real part is 0, where a conversion that divides by it
// breaks down. At -179.9 degrees the real part is cos 89.95°, about 0.0009: not zero, but small
// enough to magnify rounding errors.
const MotionCase RigidMotions[] = {
	{ { "Identity" }, core::matrix4() },
	{ { "Translation" }, rotation({ 0, 0, 0 }, { 5, -7, 30 }) },
	{ { "QuarterTurnX" }, rotation({ 90, 0, 0 }) },
	{ { "HalfTurnX" }, rotation({ 180, 0, 0 }, { 1, 2, 3 }) },
	{ { "HalfTurnY" }, rotation({ 0, 180, 0 }, { -4, 0, 9 }) },
	{ { "HalfTurnZ" }, rotation({ 0, 0, 180 }) },
	{ { "AlmostHalfTurn" }, rotation({ 0, 0, -179.9f }, { 0, 10, 0 }) },
	{ { "HalfTurnOffAxis" }, halfTurnAbout({ 1, 1, 0 }, { 2, 0, -6 }) },
	{ { "HalfTurnOffAxisZ" }, halfTurnAbout({ 0.3f, -0.2f, 1 }, {}) },
	{ { "Oblique" }, rotation({ 30, -70, 110 }, { 12, 40, -3 }) },
	{ { "ObliqueFar" }, rotation({ -150, 20, 75 }, { -100, 60, 250 }) },
};

class RigidMotion : public ::testing::TestWithParam<MotionCase>
{
};

TEST_P(RigidMotion, MovesPointsAsTheMatrixDoes)
{
	const core::matrix4& matrix = GetParam().Matrix;
	// The conversion is meant for rigid matrices only, so this is settled before its result is
	// looked at.
	ASSERT_TRUE(isRigid(matrix));
	const DualQuaternion motion = dualQuaternionOf(matrix);
	EXPECT_NEAR(1.f, realDot(motion, motion), 1e-5f);
	// q and -q describe the same motion. The conversion returns the one whose real part is not
	// negative, and the joint test further down relies on that when it compares with an absolute
	// value.
	EXPECT_GE(motion.Real[3], 0.f);
	// A unit dual quaternion's parts are orthogonal.
	EXPECT_NEAR(0.f, motion.Real[0] * motion.Dual[0] + motion.Real[1] * motion.Dual[1]
		+ motion.Real[2] * motion.Dual[2] + motion.Real[3] * motion.Dual[3], 1e-4f);

	// -q is the same motion as q.
	DualQuaternion negated{};
	addWeighted(negated, motion, -1);
	for (const core::vector3df& p : Probes)
	{
		core::vector3df expected, turned;
		matrix.transformVect(expected, p);
		matrix.rotateVect(turned, p);
		expectNear(expected, transformPoint(motion, p), 1e-3f);
		expectNear(expected, transformPoint(negated, p), 1e-3f);
		// A direction is turned but not moved. Without the offset the numbers stay smaller, which
		// allows a tighter tolerance than for points.
		expectNear(turned, rotateVector(motion, p), 1e-4f);
	}
}

INSTANTIATE_TEST_SUITE_P(Conversion, RigidMotion, ::testing::ValuesIn(RigidMotions), caseName<MotionCase>);

struct RigidityCase : NamedCase
{
	core::matrix4 Matrix;
	bool Rigid;
};

// The accepted error lies between 0.0001, which counts as float noise, and the one percent of the
// uniform scale. The mirrors keep all axes at length 1 and at right angles, so they can only be
// told from rotations by their handedness.
const RigidityCase Rigidity[] = {
	{ { "FloatNoise" }, scaled(rotation({ 10, 20, 30 }), { 1.0001f, 0.9999f, 1 }), true },
	{ { "UniformScaleUp" }, scaled(rotation({ 10, 20, 30 }), { 1.01f, 1.01f, 1.01f }), false },
	{ { "UniformScaleDown" }, scaled(rotation({ 0, 0, 0 }, { 1, 2, 3 }), { 0.5f, 0.5f, 0.5f }), false },
	{ { "StretchedAlongY" }, scaled(rotation({ 0, 90, 0 }), { 1, 1.2f, 1 }), false },
	{ { "Shear" }, rotation({ 0, 0, 0 }) * halfTurnAbout({ 0, 0, 1 }, {}) * [] {
		core::matrix4 shear;
		// The y axis becomes (0.3, 1, 0), which is no longer at right angles to the x axis and
		// about 1.044 long.
		shear[4] = 0.3f; // y moves x
		return shear;
	}(), false },
	{ { "MirrorX" }, scaled(rotation({ 0, 0, 0 }), { -1, 1, 1 }), false },
	{ { "MirroredHalfTurn" }, scaled(halfTurnAbout({ 1, 1, 0 }, {}), { 1, 1, -1 }), false },
	{ { "PointReflection" }, scaled(rotation({ 0, 0, 0 }), { -1, -1, -1 }), false },
};

class Rigid : public ::testing::TestWithParam<RigidityCase>
{
};

TEST_P(Rigid, OnlyRotationsAndTranslationsAre)
{
	EXPECT_EQ(GetParam().Rigid, isRigid(GetParam().Matrix));
}

INSTANTIATE_TEST_SUITE_P(Conversion, Rigid, ::testing::ValuesIn(Rigidity), caseName<RigidityCase>);

// One vertex of each probe, pulled by the given joints.
BindPose probesPulledBy(const std::vector<JointInfluence>& influences)
{
	BindPose pose;
	for (const core::vector3df& p : Probes)
	{
		pose.Positions.push_back(p);
		// Normalizes a copy, as the probes are constant. The origin has no direction, and the
		// engine leaves its normal at zero.
		pose.Normals.push_back(core::vector3df(p).normalize());
		pose.Influences.push_back(influences);
	}
	return pose;
}

TEST_P(RigidMotion, OneJointMovesTheMeshRigidly)
{
	const core::matrix4& matrix = GetParam().Matrix;
	// The single weight is 0.7 and not 1, so both blends have to divide by the sum of the weights;
	// otherwise the linear one would shrink the mesh to 0.7. Joint 0 has a motion of its own and
	// pulls nothing, so a wrong joint index would show.
	const BindPose pose = probesPulledBy({ { 1, 0.7f } });
	const JointMatrices joints = { rotation({ 0, 45, 0 }, { 9, 9, 9 }), matrix };
	for (const SkinnedVertices& skinned : { skinLinear(pose, joints), skinDualQuaternion(pose, joints) })
		for (size_t v = 0; v < pose.Positions.size(); ++v)
		{
			core::vector3df expected, turned;
			matrix.transformVect(expected, pose.Positions[v]);
			matrix.rotateVect(turned, pose.Normals[v]);
			expectNear(expected, skinned.Positions[v], 1e-3f);
			expectNear(turned, skinned.Normals[v], 1e-4f);
		}
}

TEST(DualQuaternionSkinning, AVertexNoJointPullsKeepsItsBindPose)
{
	const BindPose pose = probesPulledBy({});
	const SkinnedVertices skinned = skinDualQuaternion(pose, { rotation({ 0, 90, 0 }, { 1, 1, 1 }) });
	// Compared without a tolerance: with no influences the vertex is copied, not blended, although
	// the only joint would move it.
	EXPECT_EQ(pose.Positions, skinned.Positions);
	EXPECT_EQ(pose.Normals, skinned.Normals);
}

// Two joints turned about the y axis through the origin, a vertex one away
// from it pulled equally by both.
struct BlendCase : NamedCase
{
	f32 FirstDegrees, SecondDegrees;
	// Pairs of a joint's index and its weight. The weights need not add up to one.
	std::vector<JointInfluence> Influences;
	f32 ExpectedDegrees; // where the dual quaternion blend puts the vertex
	f32 LinearRadius;    // how far from the axis the linear blend leaves it
};

const BlendCase Blends[] = {
	{ { "QuarterTurnApart" }, 0, 90, { { 0, 0.5f }, { 1, 0.5f } }, 45, std::cos(Pi / 4) },
	{ { "WeightsScaledToOne" }, 0, 90, { { 0, 0.2f }, { 1, 0.2f } }, 45, std::cos(Pi / 4) },
	{ { "UnequalWeights" }, 0, 90, { { 0, 0.75f }, { 1, 0.25f } }, 21.5980f, 0.7906f },
	// The joints' quaternions lie on opposite sides (real parts' dot
	// product cos 170° < 0): aligned, the blend takes the short way round,
	// through 180°, not back through 0°.
	{ { "AntipodalShortWay" }, 170, -170, { { 0, 0.5f }, { 1, 0.5f } }, 180, std::cos(Pi / 18) },
	{ { "AntipodalFirstJointFirst" }, -170, 170, { { 1, 0.5f }, { 0, 0.5f } }, 180, std::cos(Pi / 18) },
};

class TwoJoints : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(TwoJoints, TheDualQuaternionBlendTurnsTheVertexWithoutShrinkingIt)
{
	const BlendCase& c = GetParam();
	BindPose pose;
	// The vertex is at distance 1 from the axis, so the length of its blended position is directly
	// the share of the radius that is left.
	pose.Positions = { { 1, 0, 0 } };
	pose.Normals = { { 1, 0, 0 } };
	pose.Influences = { c.Influences };
	const JointMatrices joints = { rotation({ 0, c.FirstDegrees, 0 }), rotation({ 0, c.SecondDegrees, 0 }) };

	core::vector3df expected(1, 0, 0);
	rotation({ 0, c.ExpectedDegrees, 0 }).transformVect(expected);
	const SkinnedVertices blended = skinDualQuaternion(pose, joints);
	expectNear(expected, blended.Positions[0], 1e-4f);
	expectNear(expected, blended.Normals[0], 1e-4f);

	const SkinnedVertices linear = skinLinear(pose, joints);
	EXPECT_NEAR(c.LinearRadius, linear.Positions[0].getLength(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Blend, TwoJoints, ::testing::ValuesIn(Blends), caseName<BlendCase>);

TEST(DualQuaternionSkinning, TranslationsBlendAsTheLinearBlendDoes)
{
	const BindPose pose = probesPulledBy({ { 0, 0.3f }, { 1, 0.7f } });
	// Both joints have the same rotation, so only the offsets are blended: 0.3 * (10, 0, 0) + 0.7
	// * (0, -20, 4) = (3, -14, 2.8). In this case the two ways of skinning must agree.
	const JointMatrices joints = { rotation({ 0, 30, 0 }, { 10, 0, 0 }), rotation({ 0, 30, 0 }, { 0, -20, 4 }) };
	const SkinnedVertices blended = skinDualQuaternion(pose, joints), linear = skinLinear(pose, joints);
	for (size_t v = 0; v < pose.Positions.size(); ++v)
	{
		expectNear(linear.Positions[v], blended.Positions[v], 1e-3f);
		expectNear(linear.Normals[v], blended.Normals[v], 1e-4f);
	}
}

// The twisted tube as the engine loads it, at its twisted frame.
class TwistedTube : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		Device->getLogger()->setLogLevel(ELL_ERROR);
		std::string text = xfile::toText(figure::twistedTube(150));
		// The memory file reads from the string without copying it, so the string has to live
		// until the mesh is loaded and the file dropped.
		io::IReadFile* file = Device->getFileSystem()->createMemoryReadFile(text.data(), s32(text.size()), "tube.x");
		scene::IAnimatedMesh* loaded = Device->getSceneManager()->getMesh(file);
		file->drop();
		// A fatal failure in SetUp skips the test itself, so no test meets a null mesh. TearDown
		// still runs and releases the device, which also owns the mesh.
		ASSERT_TRUE(loaded && loaded->getMeshType() == scene::EAMT_SKINNED);
		Mesh = static_cast<scene::ISkinnedMesh*>(loaded);
		Pose = bindPoseOf(Mesh);
		Joints = jointMatricesAt(Mesh, f32(figure::TwistedTubeTick));
	}

	void TearDown() override { Device->drop(); }

	// The least and greatest distance of the vertices from the tube's axis,
	// as fractions of the radius.
	static std::pair<f32, f32> radiusRange(const SkinnedVertices& skinned)
	{
		// The range starts inside out, so the first vertex replaces both ends.
		std::pair<f32, f32> range(1e9f, 0.f);
		for (const core::vector3df& p : skinned.Positions)
		{
			// The tube's axis is the y axis, so only x and z count for the distance.
			const f32 r = core::vector2df(p.X, p.Z).getLength() / figure::TwistedTubeRadius;
			range = { std::min(range.first, r), std::max(range.second, r) };
		}
		return range;
	}

	IrrlichtDevice* Device = 0;
	scene::ISkinnedMesh* Mesh = 0;
	BindPose Pose;
	JointMatrices Joints;
};

TEST_F(TwistedTube, EveryJointTurnsAFurther150DegreesAboutTheAxis)
{
	ASSERT_EQ(size_t(figure::TwistedTubeJoints), Joints.size());
	for (size_t j = 0; j < Joints.size(); ++j)
	{
		EXPECT_TRUE(isRigid(Joints[j])) << "joint " << j;
		const DualQuaternion motion = dualQuaternionOf(Joints[j]);
		// A quaternion holds half the angle. Joint 0 is turned by 150 degrees and has the half
		// angle 75; joint 1 is turned by 300 and has 150, whose cosine is negative. The absolute
		// value is needed because the conversion flips such a quaternion to a real part that is
		// not negative.
		const f32 half = 150.f * (j + 1) / 2 * Pi / 180;
		EXPECT_NEAR(std::fabs(std::cos(half)), motion.Real[3], 1e-4f) << "joint " << j;
		EXPECT_NEAR(std::fabs(std::sin(half)), std::fabs(motion.Real[1]), 1e-4f) << "joint " << j;
		// The point on the axis at the height of joint j must stay where it is: the joints twist
		// the tube without shifting it.
		expectNear({ 0, 0, 0 }, transformPoint(motion, { 0, 10.f * j, 0 }) - core::vector3df(0, 10.f * j, 0), 1e-3f);
	}
}

TEST_F(TwistedTube, TheDualQuaternionBlendKeepsTheRadiusWhereTheLinearBlendPinches)
{
	const std::pair<f32, f32> blended = radiusRange(skinDualQuaternion(Pose, Joints));
	const std::pair<f32, f32> linear = radiusRange(skinLinear(Pose, Joints));
	printf("radius / bind radius: dual quaternion %.4f to %.4f, linear %.4f to %.4f\n",
		blended.first, blended.second, linear.first, linear.second);
	// Recorded as well as printed, so that the measured radii end up in the test report.
	RecordProperty("DualQuaternionLeastRadius", std::to_string(blended.first));
	RecordProperty("LinearLeastRadius", std::to_string(linear.first));
	EXPECT_GT(blended.first, 0.97f);
	EXPECT_LT(blended.second, 1.03f);
	// Halfway between two joints 150° apart the linear blend keeps cos 75°.
	EXPECT_LT(linear.first, 0.3f);
	// A weighted mean of points on a circle cannot lie outside it, so the linear blend may pinch
	// the tube but not widen it.
	EXPECT_LT(linear.second, 1.03f);
}

TEST(OurDwarf, EveryJointIsRigidThroughoutTheWalk)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	scene::IAnimatedMesh* loaded = device->getSceneManager()->getMesh("dwarf.x");
	ASSERT_TRUE(loaded && loaded->getMeshType() == scene::EAMT_SKINNED) << "dwarf.x in the working directory";
	scene::ISkinnedMesh* mesh = static_cast<scene::ISkinnedMesh*>(loaded);
	// Counts the matrices seen, so that a mesh without frames or joints cannot pass by checking
	// nothing.
	size_t checked = 0;
	// Half steps also test the poses between whole frames, where the joints are interpolated.
	for (f32 frame = 0; frame < f32(mesh->getFrameCount()); frame += 0.5f)
		for (const core::matrix4& joint : jointMatricesAt(mesh, frame))
		{
			EXPECT_TRUE(isRigid(joint)) << "frame " << frame;
			++checked;
		}
	EXPECT_GT(checked, 100u);
	device->drop();
}
} // namespace
