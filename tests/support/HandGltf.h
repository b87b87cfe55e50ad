// A small glTF model written by hand, byte by byte, for the loader's tests
// and the fuzzer's seeds: two joints with a node between them that is not a
// joint, a skinned node with a transform of its own (which glTF ignores),
// four vertices pulled through JOINTS_0/WEIGHTS_0 and JOINTS_1/WEIGHTS_1, and
// two animations. Its numbers are here, so that a test can compute the poses
// from the glTF format's own formulas.
#pragma once

#include "Cases.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace hand
{
using Vector = std::array<float, 3>;
using Quaternion = std::array<float, 4>; // x, y, z, w
using Matrix = std::array<float, 16>;    // column by column, as glTF stores it

// Nodes: 0 "Hips" (a joint, the root), 1 "Spacer" (not a joint, child of
// Hips), 2 "Arm" (a joint, child of Spacer), 3 "Body" (the skinned mesh, a
// root). Their translations, rotations and no scales:
const Vector HipsTranslation = { 1, 0, 0 };
const Vector SpacerTranslation = { 0, 2, 0 };
const Quaternion SpacerRotation = { 0, 0, 0.70710678f, 0.70710678f }; // 90° about z
const Vector ArmTranslation = { 0, 1, 0 };
const Vector BodyTranslation = { 50, 50, 50 };

// The skin's joints are Hips and Arm, in that order.
const int JointNodes[2] = { 0, 2 };

// Four vertices and two triangles (0, 1, 2) and (0, 2, 3), with normals
// (accessor 12, the last). Each vertex's pulls, as (skin joint, weight)
// pairs over both sets.
const Vector Positions[4] = { { 1, 0, 0.5f }, { 1, 3, 0.5f }, { 0, 2, 0 }, { 2, 2, 0 } };
const Vector Normals[4] = { { 0, 0, 1 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0.6f, 0, 0.8f } };
const std::array<std::pair<int, float>, 2> Pulls[4] = {
	{ { { 0, 1.f }, { 0, 0.f } } },
	{ { { 1, 1.f }, { 0, 0.f } } },
	{ { { 0, 0.5f }, { 1, 0.5f } } },
	{ { { 0, 0.25f }, { 1, 0.75f } } }, // the second in JOINTS_1/WEIGHTS_1
};

// Animation "Wave" (keys at 0 and 1 s): Arm turns LINEAR from no rotation to
// 90° about y; Hips moves by STEP from HipsTranslation to WaveHipsEnd;
// Spacer, not a joint, moves LINEAR from SpacerTranslation to WaveSpacerEnd,
// and the arm with it.
const Quaternion WaveArmEnd = { 0, 0.70710678f, 0, 0.70710678f };
const Vector WaveHipsEnd = { 3, 0, 0 };
const Vector WaveSpacerEnd = { 0, 10, 0 };
// Animation "Jump": Hips moves by CUBICSPLINE from HipsTranslation back to
// it, with out-tangent JumpOutTangent at 0 s and in-tangent JumpInTangent at 1 s.
const Vector JumpOutTangent = { 0, 4, 0 };
const Vector JumpInTangent = { 0, -4, 0 };

// The glTF file's text and its buffer's bytes; the buffer is named
// `bufferUri` (nothing for a .glb, whose buffer is its own).
struct Files
{
	std::string Json;
	std::string Buffer;
	std::vector<std::pair<size_t, size_t>> Views; // each accessor's bytes in the buffer: offset, length
};
Files twoJointModel(const std::string& bufferUri = "two.bin");

// One accessor of a model written by hand: its type ("VEC3"), component
// type, whether it is normalized, and its bytes.
struct Accessor
{
	std::string Type;
	int ComponentType;
	bool Normalized;
	size_t Count;
	std::string Bytes;
};

// An accessor of `values`, `components` numbers an element, of the
// component type of T (float, int8_t, uint8_t, int16_t, uint16_t).
template <typename T>
Accessor accessor(const std::vector<T>& values, unsigned components, bool normalized = false);

// A model of one mesh without a skin, of one primitive, on one node.
struct OneMesh
{
	std::vector<std::pair<std::string, Accessor>> Attributes; // "POSITION" and so on
	std::vector<uint16_t> Indices;                           // none: not indexed
	std::string Node;     // more of the node's properties, such as "\"scale\": [-1, 1, 1]"
	std::string Material; // the material's JSON object; empty: none
	std::string Top;      // more top-level properties, each followed by a comma
	// Morph targets: each its attributes ("POSITION" and so on).
	std::vector<std::vector<std::pair<std::string, Accessor>>> Targets = {};
	std::string Mesh = {}; // more of the mesh's properties, such as "\"weights\": [0.5]"
	// More accessors, for Top's animations. The accessors are numbered in
	// order: Attributes, Indices, each target's, then these.
	std::vector<Accessor> Extra = {};
};
Files oneMeshModel(const OneMesh& mesh, const std::string& bufferUri);

// Writes `mesh` as `file` with its buffer beside it, named as the file
// with .bin for its extension.
void writeOneMesh(const std::filesystem::path& file, const OneMesh& mesh);

// The model as one .glb file.
std::string twoJointGlb();

// Writes the model as NAME.gltf with its buffer beside it, NAME.bin.
void writeTwoJointModel(const std::filesystem::path& directory, const std::string& name);

// The joints' inverse bind matrices, from the nodes' transforms.
Matrix inverseBindMatrix(int joint);

// glTF's transform of a node: T * R * S (no scale here).
Matrix transform(const Vector& translation, const Quaternion& rotation);
Matrix multiply(const Matrix& a, const Matrix& b);
Vector transformPoint(const Matrix& m, const Vector& p);
// The inverse of a rotation and translation.
Matrix rigidInverse(const Matrix& m);

// The model damaged in each of the ways a loader must survive, each ending in
// a message about the file.
struct Damaged : NamedCase
{
	const char* File;                                 // the name to write it as
	void (*Make)(const std::filesystem::path& file); // writes it (and its buffer beside it)
	const char* Message;                              // after "The character model "FILE" "
};
const std::vector<Damaged>& damagedModels();

} // namespace hand
