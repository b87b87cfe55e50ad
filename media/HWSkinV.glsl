#version 110

// Hardware skinning, lighting off.
//
// Each vertex brings up to four joints and their weights:
// - the colour holds the joint numbers, filled red, green, blue, alpha
//   (number / 255, 0 for none); joint n moves the vertex by its palette
//   entry, JointTransform[3n - 3] to [3n - 1];
// - texture coordinate set 1 holds the weights of the first three joints;
//   the fourth joint's weight is what is left of 1;
// - texture coordinate set 2 holds the model's own colour (RGB), which is
//   handed on as the vertex colour, as the engine does.
// A palette entry is the first three rows of the joint's affine skinning
// matrix; the program defines MaxJoints, the entries the palette holds, in
// front of this text. A vertex with no joint keeps its bind pose. The
// texture is applied by the fixed-function pixel stage.
//
// Written for speed on a software renderer: the loop stops at the first
// empty channel (most vertices have one joint).

uniform vec4 JointTransform[MaxJoints * 3];

void main()
{
	vec4 joints = floor(gl_Color * 255.0 + 0.5);
	vec3 firstWeights = gl_MultiTexCoord1.xyz;
	vec4 weights = vec4(firstWeights, 1.0 - firstWeights.x - firstWeights.y - firstWeights.z);
	vec4 position = gl_Vertex;
	vec3 sum = vec3(0.0);
	float total = 0.0;
	while (joints.x > 0.5)
	{
		int row = 3 * int(min(joints.x, float(MaxJoints))) - 3;
		vec4 x = JointTransform[row], y = JointTransform[row + 1], z = JointTransform[row + 2];
		sum += vec3(dot(x, gl_Vertex), dot(y, gl_Vertex), dot(z, gl_Vertex)) * weights.x;
		total += weights.x;
		joints = vec4(joints.yzw, 0.0);
		weights = vec4(weights.yzw, 0.0);
	}
	if (total > 0.0)
		position = vec4(sum / total, 1.0);

	gl_Position = gl_ModelViewProjectionMatrix * position;
	gl_TexCoord[0] = gl_MultiTexCoord0;
	gl_FrontColor = vec4(gl_MultiTexCoord2.xyz, 1.0);
}
