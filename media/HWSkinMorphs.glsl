// Morph targets, before the skin: the library puts this text in front of
// HWSkinV.glsl or HWSkinV_lights.glsl (after their version line, which it
// makes OpenGL 3.0's) for a model that morphs, with MaxMorphs (the most
// targets that move one buffer) and MorphTexelsPerRow defined.
//
// The vertex becomes base + sum of weight * move over the character's
// targets that move it. Each target's moves of the buffer drawn are a block
// of the MorphMoves texture, two texels a vertex (the position's move, then
// the normal's), read by the vertex's number; Morph holds the first texel
// and the weight of each of the MorphCount targets the character gives
// weight to in this draw (a target of weight 0 is not read).

uniform sampler2D MorphMoves;
uniform vec2 Morph[MaxMorphs];
uniform int MorphCount;

vec3 morphMove(int texel)
{
	return texelFetch(MorphMoves, ivec2(texel % MorphTexelsPerRow, texel / MorphTexelsPerRow), 0).xyz;
}

void morph(inout vec4 position, inout vec3 normal)
{
	for (int m = 0; m < MorphCount; ++m)
	{
		int texel = int(Morph[m].x) + 2 * gl_VertexID;
		position.xyz += Morph[m].y * morphMove(texel);
		normal += Morph[m].y * morphMove(texel + 1);
	}
	if (MorphCount > 0 && dot(normal, normal) > 0.0)
		normal = normalize(normal);
}
