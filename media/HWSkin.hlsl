// Hardware skinning for Direct3D 9 (vs_2_0), lighting on or off.
//
// Each vertex brings up to four joints and their weights:
// - the colour holds the joint numbers, filled red, green, blue, alpha
//   (number / 255, 0 for none); joint n moves the vertex and its normal by
//   its palette entry, JointTransform[3n - 3] to [3n - 1];
// - TEXCOORD1 (the tangent) holds the weights of the first three joints; the
//   fourth joint's weight is what is left of 1;
// - TEXCOORD2 (the binormal) holds the model's own colour (RGB); with
//   VertexAlpha defined, its third number is 256 alpha + blue, each from 0
//   to 255.
// A palette entry is the first three rows of the joint's affine skinning
// matrix, blended linearly; with DualQuaternion defined, the joint's motion
// as a unit dual quaternion in two rows, the rotation (x, y, z, w) and the
// dual part, blended as dual quaternions (JointTransform[2n - 2] and
// [2n - 1]), the normal turned by the blend's rotation. The program defines
// MaxJoints, the entries the palette holds, in front of this text. A vertex
// with no joint keeps its bind pose.
//
// With Lighting defined, the skinned vertex is lit as Direct3D 9's
// fixed-function pipeline lights it with the engine's colour material: the
// scene colour (the material's emissive colour and its ambient colour under
// the scene's ambient light), plus, per light within its range and
// attenuated by distance, the light's ambient colour on the material's and
// its diffuse colour on the model's colour. Like the engine's, the skinned
// normal is not renormalised, unless NormalizeNormals is defined (a
// material that asks for it, as a scaled node's does). Without lighting, the model's colour is
// handed on as it is. The texture is applied by the fixed-function pixel
// stage.
//
// The engine writes each matrix's 16 floats into the constant registers in
// order, so with the default column-major packing mul(matrix, vector) applies
// them. The palette takes three registers a joint; the transforms, the eight
// lights, the scene colour and the literal numbers take the rest of the 256.

float4x4 mWorldViewProj;
float4x4 mWorld;
#ifdef Lighting
float4 lightPosArray[8];          // x, y, z, unused
float4 lightColorArray[8];        // diffuse
float4 lightAttenuationArray[8];  // constant, linear, quadratic, range
float4 lightAmbientArray[8];      // the light's ambient times the material's
float4 sceneColour;
#endif
#ifdef DualQuaternion
float4 JointTransform[MaxJoints * 2];

float3 rotated(float4 real, float3 v)
{
	return v + 2.0 * cross(real.xyz, cross(real.xyz, v) + real.w * v);
}
#else
float4 JointTransform[MaxJoints * 3];
#endif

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

// The model's colour and alpha.
float4 modelColour(float3 packed)
{
#ifdef VertexAlpha
	float alpha = floor(packed.z / 256.0);
	return float4(packed.xy, packed.z - 256.0 * alpha, alpha) / float4(1.0, 1.0, 255.0, 255.0);
#else
	return float4(packed, 1.0);
#endif
}

VertexOutput vertexMain(VertexInput input)
{
	float4 joints = floor(input.Joints * 255.0 + 0.5);
	float4 weights = float4(input.Weights, 1.0 - dot(input.Weights, 1.0)) * step(0.5, joints);
	float total = dot(weights, 1.0);

	float4 position = input.Position;
	float3 normal = input.Normal;
	if (total > 0.0)
	{
#ifdef DualQuaternion
		// Each joint's rotation taken on the side of the first joint's (q and
		// -q are the same motion, but only quaternions on one side blend).
		int4 row = (int4)clamp(joints, 1.0, MaxJoints) * 2 - 2;
		float4 first = JointTransform[row.x];
		weights *= 2.0 * step(0.0, float4(1.0, dot(JointTransform[row.y], first), dot(JointTransform[row.z], first),
			dot(JointTransform[row.w], first))) - 1.0;
		float4 real = JointTransform[row.x] * weights.x + JointTransform[row.y] * weights.y
			+ JointTransform[row.z] * weights.z + JointTransform[row.w] * weights.w;
		float4 dual = JointTransform[row.x + 1] * weights.x + JointTransform[row.y + 1] * weights.y
			+ JointTransform[row.z + 1] * weights.z + JointTransform[row.w + 1] * weights.w;
		float scale = rsqrt(dot(real, real));
		real *= scale;
		dual *= scale;
		// Turned, then shifted by the vector part of 2 dual conj(real).
		float3 shift = 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
		position = float4(rotated(real, input.Position.xyz) + shift, 1.0);
		normal = rotated(real, input.Normal);
#else
		int4 row = (int4)clamp(joints, 1.0, MaxJoints) * 3 - 3;
		float4 x = JointTransform[row.x] * weights.x + JointTransform[row.y] * weights.y
			+ JointTransform[row.z] * weights.z + JointTransform[row.w] * weights.w;
		float4 y = JointTransform[row.x + 1] * weights.x + JointTransform[row.y + 1] * weights.y
			+ JointTransform[row.z + 1] * weights.z + JointTransform[row.w + 1] * weights.w;
		float4 z = JointTransform[row.x + 2] * weights.x + JointTransform[row.y + 2] * weights.y
			+ JointTransform[row.z + 2] * weights.z + JointTransform[row.w + 2] * weights.w;
		position = float4(dot(x, input.Position), dot(y, input.Position), dot(z, input.Position), total) / total;
		normal = float3(dot(x.xyz, input.Normal), dot(y.xyz, input.Normal), dot(z.xyz, input.Normal)) / total;
#endif
	}

	VertexOutput output;
	output.Position = mul(mWorldViewProj, position);
	output.TexCoord = input.TexCoord;
	float4 colour = modelColour(input.Colour);

#ifdef Lighting
	float3 worldPosition = mul(mWorld, position).xyz;
	float3 worldNormal = mul(mWorld, float4(normal, 0.0)).xyz;
#ifdef NormalizeNormals
	worldNormal = normalize(worldNormal);
#endif
	float3 lit = sceneColour.rgb;
	for (int i = 0; i < 8; ++i)
	{
		float3 toLight = lightPosArray[i].xyz - worldPosition;
		float distance = length(toLight);
		float4 fade = lightAttenuationArray[i];
		float attenuation = step(distance, fade.w) / (fade.x + distance * (fade.y + distance * fade.z));
		float diffuse = max(dot(worldNormal, toLight / distance), 0.0);
		lit += (lightAmbientArray[i].rgb + lightColorArray[i].rgb * colour.rgb * diffuse) * attenuation;
	}
	output.Diffuse = float4(saturate(lit), colour.a);
#else
	output.Diffuse = colour;
#endif
	return output;
}
