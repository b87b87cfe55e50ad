// GltfWriter: writes a model described for the .x writer (XFile.h) as glTF
// 2.0, so that the same figure can be loaded from both formats and the two
// compared. The model is mirrored from the engine's left-handed space into
// glTF's right-handed one (z negated), which also turns the .x file's
// clockwise front faces into glTF's counter-clockwise ones.
//
//   gltf::Options options;
//   options.Packing = gltf::Packing::Binary;
//   gltf::write(xfile::swayingTube(...), options, "figure.glb");
//
// Every frame becomes a node (a pure translation as `translation`, anything
// else as `matrix`), every mesh one node of its own with one primitive per
// material, skinned by the frames its skin names; the animation becomes one
// glTF animation of the same name, its keys at Tick / TicksPerSecond seconds.
#pragma once

#include "XFile.h"

#include <string>
#include <vector>

namespace gltf
{

enum class Packing
{
	Binary,   // one .glb file
	Embedded, // one .gltf file, the buffer and images in data URIs
	Separate  // a .gltf file, its buffer in NAME.bin and its images as files beside it
};

enum class Keys
{
	Linear,
	Step,       // a key holds until the next: the same as Linear at the keys themselves
	CubicSpline // with tangents that follow the straight line between keys
};

struct Options
{
	gltf::Packing Packing = gltf::Packing::Binary;
	gltf::Keys Keys = gltf::Keys::Linear;
	// JOINTS_0 as unsigned bytes (else unsigned shorts); WEIGHTS_0 as floats,
	// or as normalised unsigned bytes or shorts (1 or 2).
	bool ByteJoints = true;
	int WeightBytes = 0;
	// Where the materials' texture files are read from, to embed them;
	// Separate packing names them without reading them.
	std::string TextureDirectory = ".";
	// A translation given to each skinned mesh's node, which glTF says is
	// ignored: a loader must not move the mesh by it.
	xfile::Vector3 SkinnedNodeOffset{ 0, 0, 0 };
};

// Writes the model to `file` (and, packed separately, its .bin beside it),
// its animation and `moreAnimations` after it, each a glTF animation. False
// when a file cannot be written or a texture to embed cannot be read.
bool write(const xfile::Model& model, const Options& options, const std::string& file,
	const std::vector<xfile::AnimationSet>& moreAnimations = {});

} // namespace gltf
