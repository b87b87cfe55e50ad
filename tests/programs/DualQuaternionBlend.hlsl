// The dual quaternion blend of a vertex's joints for Direct3D 9 (vs_2_0): the
// vertex input as in HWSkin.hlsl, the palette holding each joint's motion as
// a unit dual quaternion in two rows, the rotation (x, y, z, w) and then the
// dual part. It does what skinDualQuaternion in the tests'
// SkinningReference does:
// - each joint's rotation is taken on the side of the vertex's first joint's
//   (the sign of the real parts' dot product) and summed by weight;
// - the sum is divided by the length of its real part (the weights need not
//   add up to 1);
// - the position is moved by the blended motion, the normal turned by its
//   rotation.
// The model's colour is shaded by a light along the world's z axis, so the
// normals show.

#ifndef JOINT_COUNT
#define JOINT_COUNT 55
#endif

float4x4 mWorldViewProj;
float4x4 mWorld;
float4 JointMotion[2 * JOINT_COUNT];

struct VertexInput
{
	float4 Position : POSITION;
	float3 Normal : NORMAL;
	float4 Joints : COLOR0;
	float2 TexCoord : TEXCOORD0;
	float3 Weights : TEXCOORD1;
	float3 Colour : TEXCOORD2;
};

struct VertexOutput
{
	float4 Position : POSITION;
	float4 Diffuse : COLOR0;
	float2 TexCoord : TEXCOORD0;
};

float3 rotated(float4 real, float3 v)
{
	return v + 2.0 * cross(real.xyz, cross(real.xyz, v) + real.w * v);
}

// -1 where a joint's rotation lies on the other side of the pivot's, else 1.
float side(float4 rotation, float4 pivot)
{
	return dot(rotation, pivot) < 0.0 ? -1.0 : 1.0;
}

VertexOutput vertexMain(VertexInput input)
{
	float4 joints = floor(input.Joints * 255.0 + 0.5);
	float4 weights = float4(input.Weights, 1.0 - dot(input.Weights, 1.0))
		* step(0.5, joints) * step(joints, JOINT_COUNT + 0.5);

	int4 row = 2 * ((int4)clamp(joints, 1.0, JOINT_COUNT) - 1);
	float4 pivot = JointMotion[row.x];
	weights *= float4(1.0, side(JointMotion[row.y], pivot), side(JointMotion[row.z], pivot),
		side(JointMotion[row.w], pivot));
	float4 real = JointMotion[row.x] * weights.x + JointMotion[row.y] * weights.y
		+ JointMotion[row.z] * weights.z + JointMotion[row.w] * weights.w;
	float4 dual = JointMotion[row.x + 1] * weights.x + JointMotion[row.y + 1] * weights.y
		+ JointMotion[row.z + 1] * weights.z + JointMotion[row.w + 1] * weights.w;

	float4 position = input.Position;
	float3 normal = input.Normal;
	float length2 = dot(real, real);
	if (length2 > 0.0)
	{
		float scale = rsqrt(length2);
		real *= scale;
		dual *= scale;
		// The translation is the vector part of 2 dual conj(real).
		float3 translation = 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
		position = float4(rotated(real, input.Position.xyz) + translation, 1.0);
		normal = rotated(real, input.Normal);
	}

	VertexOutput output;
	output.Position = mul(mWorldViewProj, position);
	output.TexCoord = input.TexCoord;
	float3 worldNormal = normalize(mul(mWorld, float4(normal, 0.0)).xyz);
	output.Diffuse = float4(input.Colour * max(-worldNormal.z, 0.0), 1.0);
	return output;
}
