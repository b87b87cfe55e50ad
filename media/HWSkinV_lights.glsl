#version 110

// Hardware skinning, lighting on.
//
// Each vertex brings up to four joints and their weights:
// - the colour holds the joint numbers, filled red, green, blue, alpha
//   (number / 255, 0 for none); joint n moves the vertex and its normal by
//   its palette entry, JointTransform[3n - 3] to [3n - 1];
// - texture coordinate set 1 holds the weights of the first three joints;
//   the fourth joint's weight is what is left of 1;
// - texture coordinate set 2 holds the model's own colour (RGB); with
//   VertexAlpha defined, its third number is 256 alpha + blue, each from 0
//   to 255.
// A palette entry is the first three rows of the joint's affine skinning
// matrix, blended linearly; with DualQuaternion defined, the joint's motion
// as a unit dual quaternion in two rows, blended as dual quaternions
// (JointTransform[2n - 2] and [2n - 1]), the normal turned by the blend's
// rotation. The program defines MaxJoints, the entries the palette holds, in
// front of this text. A vertex with no joint keeps its bind pose.
//
// The skinned vertex is lit as the fixed-function pipeline lights it with the
// engine's default colour material: the material's emissive colour and its
// ambient colour under the scene's ambient light, plus, per light, the light's
// ambient colour on the material's and the light's diffuse colour on the
// model's colour. Like the engine's, the skinned normal is not renormalised.
// The texture is applied by the fixed-function pixel stage.
//
// The fog coordinate is the depth from the eye, which the fixed-function
// pipeline's fog measures; range fog is not followed.
//
// Written for speed on a software renderer: the loop stops at the first
// empty channel (most vertices have one joint).

#ifdef DualQuaternion
// Two rows a joint: the unit dual quaternion of its motion, the rotation
// (x, y, z, w), then the dual part.
uniform vec4 JointTransform[MaxJoints * 2];

vec3 rotated(vec4 real, vec3 v)
{
	return v + 2.0 * cross(real.xyz, cross(real.xyz, v) + real.w * v);
}

// The point moved by a unit dual quaternion: turned, then shifted by the
// vector part of 2 dual conj(real).
vec3 moved(vec4 real, vec4 dual, vec3 point)
{
	return rotated(real, point) + 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
}

// The vertex's joints blended: each joint's rotation taken on the side of the
// first joint's (q and -q are the same motion, but only quaternions on one
// side blend), summed by weight and divided by the real part's length. False
// for a vertex no joint pulls.
bool blendJoints(vec4 joints, vec4 weights, out vec4 real, out vec4 dual)
{
	real = vec4(0.0);
	dual = vec4(0.0);
	vec4 first = JointTransform[2 * int(clamp(joints.x, 1.0, float(MaxJoints))) - 2];
	while (joints.x > 0.5)
	{
		int row = 2 * int(min(joints.x, float(MaxJoints))) - 2;
		vec4 rotation = JointTransform[row];
		float weight = dot(rotation, first) < 0.0 ? -weights.x : weights.x;
		real += rotation * weight;
		dual += JointTransform[row + 1] * weight;
		joints = vec4(joints.yzw, 0.0);
		weights = vec4(weights.yzw, 0.0);
	}
	float length2 = dot(real, real);
	if (length2 <= 0.0)
		return false;
	float scale = inversesqrt(length2);
	real *= scale;
	dual *= scale;
	return true;
}
#else
uniform vec4 JointTransform[MaxJoints * 3];
#endif

// The crowd is lit by four lights, which the engine puts in the first four
// light slots. Every further slot would cost as much as a light.
const int LightCount = 4;

// The model's colour and alpha.
vec4 modelColour()
{
#ifdef VertexAlpha
	float alpha = floor(gl_MultiTexCoord2.z / 256.0);
	return vec4(gl_MultiTexCoord2.xy, gl_MultiTexCoord2.z - 256.0 * alpha, alpha) / vec4(1.0, 1.0, 255.0, 255.0);
#else
	return vec4(gl_MultiTexCoord2.xyz, 1.0);
#endif
}

void main()
{
	vec4 joints = floor(gl_Color * 255.0 + 0.5);
	vec3 firstWeights = gl_MultiTexCoord1.xyz;
	vec4 weights = vec4(firstWeights, 1.0 - firstWeights.x - firstWeights.y - firstWeights.z);
	// A model that morphs: the program begins with HWSkinMorphs.glsl.
	vec4 rest = gl_Vertex;
	vec3 restNormal = gl_Normal;
#ifdef MaxMorphs
	morph(rest, restNormal);
#endif
	vec4 position = rest;
	vec3 normal = restNormal;
#ifdef DualQuaternion
	vec4 real, dual;
	if (blendJoints(joints, weights, real, dual))
	{
		position = vec4(moved(real, dual, rest.xyz), 1.0);
		normal = rotated(real, restNormal);
	}
#else
	vec3 sumPosition = vec3(0.0);
	vec3 sumNormal = vec3(0.0);
	float total = 0.0;
	while (joints.x > 0.5)
	{
		int row = 3 * int(min(joints.x, float(MaxJoints))) - 3;
		vec4 x = JointTransform[row], y = JointTransform[row + 1], z = JointTransform[row + 2];
		sumPosition += vec3(dot(x, rest), dot(y, rest), dot(z, rest)) * weights.x;
		sumNormal += vec3(dot(x.xyz, restNormal), dot(y.xyz, restNormal), dot(z.xyz, restNormal)) * weights.x;
		total += weights.x;
		joints = vec4(joints.yzw, 0.0);
		weights = vec4(weights.yzw, 0.0);
	}
	if (total > 0.0)
	{
		position = vec4(sumPosition / total, 1.0);
		normal = sumNormal / total;
	}
#endif

	vec3 eyePosition = (gl_ModelViewMatrix * position).xyz;
	vec3 eyeNormal = gl_NormalMatrix * normal;
#ifdef NormalizeNormals
	eyeNormal = normalize(eyeNormal);
#endif
	vec4 colour = modelColour();

	vec3 lit = gl_FrontLightModelProduct.sceneColor.rgb;
	for (int i = 0; i < LightCount; ++i)
	{
		vec3 toLight = gl_LightSource[i].position.xyz - eyePosition;
		float distance = length(toLight);
		float attenuation = 1.0 / (gl_LightSource[i].constantAttenuation
			+ distance * (gl_LightSource[i].linearAttenuation
			+ distance * gl_LightSource[i].quadraticAttenuation));
		float diffuse = max(dot(eyeNormal, toLight / distance), 0.0);
		lit += (gl_FrontLightProduct[i].ambient.rgb + gl_LightSource[i].diffuse.rgb * colour.rgb * diffuse)
			* attenuation;
	}

	gl_Position = gl_ModelViewProjectionMatrix * position;
	gl_TexCoord[0] = gl_MultiTexCoord0;
	gl_FrontColor = vec4(lit, colour.a);
	gl_FogFragCoord = abs(eyePosition.z);
}
