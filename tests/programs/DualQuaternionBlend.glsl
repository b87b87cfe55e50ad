#version 110

// The dual quaternion blend of a vertex's joints: the vertex input as in
// HWSkinV.glsl, the palette holding each joint's
// motion as a unit dual quaternion in two rows, the rotation (x, y, z, w) and
// then the dual part. It does what skinDualQuaternion in the tests'
// SkinningReference does:
// - each joint's rotation is taken on the side of the vertex's first joint's
//   (the sign of the real parts' dot product) and summed by weight;
// - the sum is divided by the length of its real part (the weights need not
//   add up to 1);
// - the position is moved by the blended motion, the normal turned by its
//   rotation.
// The model's colour is shaded by a light at the eye, so the normals show.

#ifndef JOINT_COUNT
#define JOINT_COUNT 55
#endif

uniform vec4 JointMotion[2 * JOINT_COUNT];

vec3 rotated(vec4 real, vec3 v)
{
	return v + 2.0 * cross(real.xyz, cross(real.xyz, v) + real.w * v);
}

// The blend of the joints numbered in `joints` (1 and up, 0 for none, the
// used channels first), with their weights.
void blendJoints(vec4 joints, vec4 weights, out vec4 real, out vec4 dual)
{
	real = vec4(0.0);
	dual = vec4(0.0);
	vec4 pivot = JointMotion[2 * (int(min(joints.x, float(JOINT_COUNT))) - 1)];
	while (joints.x > 0.5)
	{
		int row = 2 * (int(min(joints.x, float(JOINT_COUNT))) - 1);
		vec4 rotation = JointMotion[row];
		float weight = dot(rotation, pivot) < 0.0 ? -weights.x : weights.x;
		real += rotation * weight;
		dual += JointMotion[row + 1] * weight;
		joints = vec4(joints.yzw, 0.0);
		weights = vec4(weights.yzw, 0.0);
	}
	float length2 = dot(real, real);
	if (length2 > 0.0)
	{
		float scale = inversesqrt(length2);
		real *= scale;
		dual *= scale;
	}
}

void main()
{
	vec4 joints = floor(gl_Color * 255.0 + 0.5);
	vec3 firstWeights = gl_MultiTexCoord1.xyz;
	vec4 weights = vec4(firstWeights, 1.0 - firstWeights.x - firstWeights.y - firstWeights.z)
		* step(joints, vec4(float(JOINT_COUNT) + 0.5));
	vec4 real, dual;
	blendJoints(joints, weights, real, dual);

	vec4 position = gl_Vertex;
	vec3 normal = gl_Normal;
	if (dot(real, real) > 0.0)
	{
		// The translation is the vector part of 2 dual conj(real).
		vec3 translation = 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
		position = vec4(rotated(real, gl_Vertex.xyz) + translation, 1.0);
		normal = rotated(real, gl_Normal);
	}

	gl_Position = gl_ModelViewProjectionMatrix * position;
	gl_TexCoord[0] = gl_MultiTexCoord0;
	float facing = max(normalize(gl_NormalMatrix * normal).z, 0.0);
	gl_FrontColor = vec4(gl_MultiTexCoord2.xyz * facing, 1.0);
}
