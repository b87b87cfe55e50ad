// Reading a glTF 2.0 file into tinygltf's model: a .gltf (JSON, with its
// buffers and images in files beside it or in data URIs) or a .glb (binary,
// the JSON and a buffer in one file).
#pragma once

#include <tiny_gltf.h>

#include <string>
#include <vector>

namespace hwskin
{
// The largest file the loader reads, model, buffer or image (bytes).
const size_t MaxGltfFileBytes = size_t(1) << 30;

// How deeply the JSON may nest; real models nest about ten levels, and the
// parser descends into `extras` recursively.
const int MaxGltfNesting = 64;

// Parses `bytes`, the contents of `fileName`, into `model`. Files it names
// are looked up beside `fileName`, and must lie in its folder or below
// (URIs percent-decoded, '+' kept). Images are decoded to 8-bit RGBA, at most
// 8192 pixels a side and 1 GB for all of them; one that is missing or cannot
// be decoded is left empty (Image::image), with a note. False, with what is wrong in `problem`, when
// the file cannot be read as glTF.
bool readGltfDocument(const std::string& fileName, const std::vector<unsigned char>& bytes,
	tinygltf::Model& model, std::string& problem, std::vector<std::string>& notes);
} // namespace hwskin
