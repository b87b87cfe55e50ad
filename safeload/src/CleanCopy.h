// The clean copy of a model the engine has loaded: the same frames, meshes,
// materials, skin weights and animation keys as the engine holds them, as a
// model for the project's .x writer, which the engine reads back into the
// same mesh. Every number is checked finite and every index and joint
// reference in range, so that a damaged file that the engine's loader
// survived can hand on nothing it should not.
#pragma once

#include "XFile.h"

#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

namespace hwskin
{
// The copies of the textures a model uses: the file the copy names, by the
// name of the texture the engine made.
using TextureFiles = std::map<std::string, std::string>;

// Copies the mesh into `model`. False, with the reason (for example "a
// weight is not a number"), when there is something no model may hold.
bool copyModel(irr::scene::IAnimatedMesh* mesh, const TextureFiles& textures, xfile::Model& model,
	std::string& reason);

// The engine's .x loader scales every vertex's weights to sum to 1, and
// every rotation key to length 1; where they do so only nearly, that may
// move the last bit of a number (a .b3d model's keys are as its file holds
// them). So the copy's weights and rotation keys are also written beside
// it, as floats, in the order the engine holds them once it has loaded the
// copy, and set again after it has.

// The weights, then the rotation keys (x, y, z, w), of the copy's model in
// that order.
std::vector<float> numbersAsLoaded(const xfile::Model& model);

// The file of those numbers beside the copy.
std::string numbersFile(const std::string& copy);

// Sets the weights and rotation keys of the mesh loaded from a clean copy to
// those written beside it; does nothing when there are none, or not as many
// as the mesh has.
void restoreNumbers(irr::scene::IAnimatedMesh* mesh, const std::string& copy);

// The .x format knows no material types, which a glTF model's alpha modes
// choose: the types of the buffers the copy holds (those with triangles), in
// order, are written beside it, one byte each, and set again once the engine
// has loaded the copy.
std::string materialTypes(irr::scene::IAnimatedMesh* mesh);
std::string materialTypesFile(const std::string& copy);

// Sets the material types of the mesh loaded from a clean copy to those
// written beside it; does nothing when there are none, not one a buffer, or
// one that is not the engine's own.
void restoreMaterialTypes(irr::scene::IAnimatedMesh* mesh, const std::string& copy);

// The copy as the bytes of a binary .x file, whose floats the engine reads
// back as the very numbers the copy holds: its text reader is quick rather
// than exact, and misreads some.
std::string copyBytes(const xfile::Model& model);
} // namespace hwskin
