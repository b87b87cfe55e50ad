/*
 * Readies compressed glTF for the parser and, once the model is parsed, swaps its compressed data
 * for plain buffers. prepareForParser edits the JSON before parsing; decodeCompressedGeometry runs
 * after it and needs the JSON as it was before that edit, since the indices erased there are read
 * again when Draco data is decoded. The lookups the decoders share turn a missing or wrongly typed
 * property into an empty, null or default result, so damaged JSON throws nothing here.
 */
#include "GltfCompression.h"

namespace hwskin
{
const std::vector<std::string>& readableExtensions()
{
	static const std::vector<std::string> extensions = { "KHR_mesh_quantization", "EXT_meshopt_compression",
		"KHR_texture_transform",
#ifdef HWSKIN_GLTF_DRACO
		"KHR_draco_mesh_compression",
#endif
	};
	return extensions;
}

const nlohmann::json& arrayOf(const nlohmann::json& json, const char* name)
{
	// Static, because a reference to it is returned and must outlive the call.
	static const nlohmann::json none = nlohmann::json::array();
	const auto found = json.find(name);
	return found != json.end() && found->is_array() ? *found : none;
}

namespace
{
// Calls `visit` on each element of the array `name` of `json`, if it has one.
template <typename Visit>
void forEachIn(nlohmann::json& json, const char* name, Visit visit)
{
	const auto found = json.is_object() ? json.find(name) : json.end();
	if (found != json.end() && found->is_array())
		for (nlohmann::json& element : *found)
			visit(element);
}
} // namespace

const nlohmann::json* extensionOf(const nlohmann::json& object, const char* name)
{
	if (!object.is_object())
		return nullptr;
	const auto extensions = object.find("extensions");
	if (extensions == object.end() || !extensions->is_object())
		return nullptr;
	const auto found = extensions->find(name);
	return found != extensions->end() && found->is_object() ? &*found : nullptr;
}

size_t wholeNumberOf(const nlohmann::json& object, const char* name, size_t otherwise)
{
	// A negative number, or one written with a fraction such as 2.0, is not stored as unsigned and
	// gives `otherwise`.
	const auto found = object.find(name);
	return found != object.end() && found->is_number_unsigned() ? found->get<size_t>() : otherwise;
}

bool prepareForParser(nlohmann::json& json)
{
	bool changed = false;
	forEachIn(json, "buffers", [&changed](nlohmann::json& buffer) {
		const nlohmann::json* extension = extensionOf(buffer, "EXT_meshopt_compression");
		if (!extension || !extension->contains("fallback") || (*extension)["fallback"] != true
			|| buffer.contains("uri"))
			return;
		// The length has to agree with the single byte the URI below holds.
		buffer["byteLength"] = 1;
		buffer["uri"] = "data:application/octet-stream;base64,AA==";
		changed = true;
	});
	forEachIn(json, "meshes", [&changed](nlohmann::json& mesh) {
		forEachIn(mesh, "primitives", [&changed](nlohmann::json& primitive) {
			// erase returns how many entries it removed, so a primitive without indices does not
			// count as a change.
			if (extensionOf(primitive, "KHR_draco_mesh_compression") && primitive.erase("indices"))
				changed = true;
		});
	});
	return changed;
}

int addDecodedBuffer(tinygltf::Model& model, std::vector<unsigned char> bytes)
{
	tinygltf::Buffer buffer;
	buffer.data = std::move(bytes);
	model.buffers.push_back(std::move(buffer));
	return int(model.buffers.size() - 1);
}

bool decodeCompressedGeometry(const nlohmann::json& json, tinygltf::Model& model, std::string& problem)
{
	// One budget for both decoders: what meshopt views take is no longer there for Draco.
	size_t budget = MaxDecodedBytes;
	if (!decodeMeshoptViews(json, model, budget, problem))
		return false;
#ifdef HWSKIN_GLTF_DRACO
	return decodeDracoPrimitives(json, model, budget, problem);
#else
	return true;
#endif
}
} // namespace hwskin
