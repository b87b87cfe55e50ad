vs_2_0
// Hardware skinning for Direct3D 9 in vs.2.0 assembly: what HWSkin.hlsl does
// with its linear blend, for HLSL compilers that cannot build that program.
//
// The vertex brings its joints as HWSkin.hlsl describes: the numbers in the
// colour, the first three weights in texture coordinate set 1 (the fourth is
// what is left of 1), the model's colour in set 2. Joint n's three palette
// rows are c[41 + 3n] to c[43 + 3n]; joints 0 and beyond MaxJoints (defined
// in front of this text) pull nothing. A vertex with no joint keeps its bind
// pose. With Lighting defined, it is lit as HWSkin.hlsl lights it; with
// VertexAlpha defined, the colour's third number is 256 alpha + blue.
//
// Constant registers (four floats each):
//   c0-c3    world x view x projection, c4-c7 world (the engine's matrices,
//            a register per four floats: out = x c0 + y c1 + z c2 + c3)
//   c8-c15   light positions          c16-c23  light diffuse colours
//   c24-c31  light attenuation: constant, linear, quadratic, range
//   c32-c39  light ambient x material ambient
//   c40      scene colour: emissive + material ambient x scene ambient
//   c41-c43  literal numbers          c44-     the palette
//   i0       the light loop: eight lights, from 0, a step of 1
def c41, 255.0, 0.5, 1.0, 0.0
def c42, 3.0, MaxJoints, -0.5, 0.0
def c43, 0.00390625, 1.00392157, 0.00392156863, 0.0
defi i0, 8, 0, 1, 0
dcl_position v0
dcl_normal v1
dcl_color v2
dcl_texcoord0 v3
dcl_texcoord1 v4
dcl_texcoord2 v5

// r0: joint numbers; r1: their weights, zero for joints that pull nothing
mul r0, v2, c41.x
mov r1.xyz, v4
dp3 r1.w, v4, c41.z
sub r1.w, c41.z, r1.w
sge r2, r0, c41.y
mul r1, r1, r2
sub r2, c42.y, r0
sge r2, r2, c42.z
mul r1, r1, r2
// a0 = 3n, kept within the palette (clamped joints weigh nothing)
max r0, r0, c41.z
min r0, r0, c42.y
mul r0, r0, c42.x

// r4-r6: the weighted sum of the joints' rows
mova a0.x, r0.x
mul r4, r1.x, c41[a0.x]
mul r5, r1.x, c42[a0.x]
mul r6, r1.x, c43[a0.x]
mova a0.x, r0.y
mad r4, r1.y, c41[a0.x], r4
mad r5, r1.y, c42[a0.x], r5
mad r6, r1.y, c43[a0.x], r6
mova a0.x, r0.z
mad r4, r1.z, c41[a0.x], r4
mad r5, r1.z, c42[a0.x], r5
mad r6, r1.z, c43[a0.x], r6
mova a0.x, r0.w
mad r4, r1.w, c41[a0.x], r4
mad r5, r1.w, c42[a0.x], r5
mad r6, r1.w, c43[a0.x], r6

// r8: x total weight, y 1 when a joint pulls, z 1 / total (or 1), w 1 - y
dp4 r8.x, r1, c41.z
slt r8.y, c41.w, r8.x
sub r8.w, c41.z, r8.y
add r8.z, r8.x, r8.w
rcp r8.z, r8.z

// r9: skinned position, r10: skinned normal; without joints, as loaded
dp4 r9.x, r4, v0
dp4 r9.y, r5, v0
dp4 r9.z, r6, v0
mul r9.xyz, r9, r8.z
mad r9.xyz, v0, r8.w, r9
mov r9.w, c41.z
dp3 r10.x, r4, v1
dp3 r10.y, r5, v1
dp3 r10.z, r6, v1
mul r10.xyz, r10, r8.z
mad r10.xyz, v1, r8.w, r10

mul r11, c0, r9.x
mad r11, c1, r9.y, r11
mad r11, c2, r9.z, r11
add oPos, c3, r11
mov oT0.xy, v3

#ifdef Lighting
// r2: world position, r3: world normal (not renormalised, as the engine's)
mul r2.xyz, c4, r9.x
mad r2.xyz, c5, r9.y, r2
mad r2.xyz, c6, r9.z, r2
add r2.xyz, c7, r2
mul r3.xyz, c4, r10.x
mad r3.xyz, c5, r10.y, r3
mad r3.xyz, c6, r10.z, r3

// Each light: r5 towards it (w: distance squared), r6.x 1 / distance,
// r6.y distance, r6.z attenuation (0 beyond the range), r6.w diffuse
// factor; r11 sums the diffuse light, r4 the ambient. The loop counter aL
// runs over the eight lights.
mov r11, c41.w
mov r4, c41.w
loop aL, i0
sub r5.xyz, c8[aL], r2
dp3 r5.w, r5, r5
rsq r6.x, r5.w
mul r6.y, r5.w, r6.x
mov r7, c24[aL]
mad r6.z, r7.z, r5.w, r7.x
mad r6.z, r7.y, r6.y, r6.z
rcp r6.z, r6.z
sge r6.w, r7.w, r6.y
mul r6.z, r6.z, r6.w
dp3 r6.w, r3, r5
mul r6.w, r6.w, r6.x
max r6.w, r6.w, c41.w
mul r6.w, r6.w, r6.z
mad r11.xyz, c16[aL], r6.w, r11
mad r4.xyz, c32[aL], r6.z, r4
endloop
#endif

// r7: the model's colour and alpha; packed, z / 256 is alpha + blue / 256
#ifdef VertexAlpha
mul r6.x, v5.z, c43.x
frc r6.y, r6.x
sub r6.x, r6.x, r6.y
mov r7.xy, v5
mul r7.z, r6.y, c43.y
mul r7.w, r6.x, c43.z
#else
mov r7.xyz, v5
mov r7.w, c41.z
#endif

#ifdef Lighting
// the scene colour, the lights' ambient, and their diffuse on the model's
// colour (the pipeline clamps it to 0 to 1)
mad r0.xyz, r7, r11, r4
add oD0.xyz, r0, c40
#else
mov oD0.xyz, r7
#endif
mov oD0.w, r7.w
