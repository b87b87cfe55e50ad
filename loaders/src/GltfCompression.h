// Compressed glTF geometry decoded into plain buffers before any accessor is
// read: EXT_meshopt_compression's buffer views (meshoptimizer's decoder) and
// KHR_draco_mesh_compression's primitives (Draco's decoder, where the build
// has it). Every offset, length and count the file gives is checked before
// it is used; damaged data is refused with what is wrong.
#pragma once

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <string>
#include <vector>

namespace hwskin
{
// The extensions a model may require: those the loader reads.
const std::vector<std::string>& readableExtensions();

// What tinygltf cannot read of a compressed file, taken out of its JSON:
// EXT_meshopt_compression's fallback buffers hold no bytes of their own (no
// URI; in a .glb, not the binary chunk), and each is given a single byte, so
// that only decoded views are read; KHR_draco_mesh_compression's primitives
// lose their indices, whose accessor has no buffer view until it is decoded
// (decodeDracoPrimitives gives them back). True when `json` was changed.
bool prepareForParser(nlohmann::json& json);

// The most bytes all of a model's decoded views and primitives may take.
const size_t MaxDecodedBytes = size_t(1) << 30;

// A buffer of `bytes` added to the model, returned by its index.
int addDecodedBuffer(tinygltf::Model& model, std::vector<unsigned char> bytes);

// A property of a JSON object that is a whole number, or `otherwise`
// (missing, or anything else). The extensions' objects are read from the
// JSON itself: the parser keeps their numbers only as ints.
size_t wholeNumberOf(const nlohmann::json& object, const char* name, size_t otherwise);

// The extension `name` of `object` (an object), or null.
const nlohmann::json* extensionOf(const nlohmann::json& object, const char* name);

// The objects in the array `name` of `json`, or an empty array.
const nlohmann::json& arrayOf(const nlohmann::json& json, const char* name);

// Every buffer view compressed with EXT_meshopt_compression decoded into a
// buffer of its own, the view pointed at it. `budget` (bytes) shrinks by
// what is decoded.
bool decodeMeshoptViews(const nlohmann::json& json, tinygltf::Model& model, size_t& budget, std::string& problem);

// Every primitive compressed with KHR_draco_mesh_compression decoded: its
// accessors (the attributes the extension names, and the indices `json`
// gives it) pointed at buffers holding the decoded values in the accessors'
// own types.
bool decodeDracoPrimitives(const nlohmann::json& json, tinygltf::Model& model, size_t& budget, std::string& problem);

// Both, meshopt first (a Draco stream may lie in a meshopt view); `json` is
// the model's JSON, whose buffer views and meshes tinygltf's follow.
bool decodeCompressedGeometry(const nlohmann::json& json, tinygltf::Model& model, std::string& problem);
} // namespace hwskin
