// EXT_meshopt_compression: each compressed buffer view names its bytes in a
// buffer, how many elements of how many bytes they decode to, the codec
// (ATTRIBUTES, TRIANGLES or INDICES) and a filter applied after it.
#include "GltfCompression.h"

#include <meshoptimizer.h>

namespace hwskin
{
namespace
{
// What one compressed view says, checked.
struct MeshoptView
{
	const unsigned char* Source = nullptr;
	size_t SourceBytes = 0;
	size_t Count = 0;
	size_t Stride = 0;
	std::string Mode, Filter;
};

// Reads and checks view `index`'s extension object; false, with what is
// wrong, when it is malformed or names bytes outside its buffer.
bool readMeshoptView(const nlohmann::json& extension, const tinygltf::Model& model, size_t index,
	size_t budget, MeshoptView& view, std::string& problem)
{
	const std::string name = "buffer view " + std::to_string(index);
	const size_t none = ~size_t(0);
	const size_t buffer = wholeNumberOf(extension, "buffer", none);
	const size_t offset = wholeNumberOf(extension, "byteOffset", 0);
	const size_t length = wholeNumberOf(extension, "byteLength", none);
	view.Count = wholeNumberOf(extension, "count", none);
	view.Stride = wholeNumberOf(extension, "byteStride", none);
	const auto stringOf = [&extension](const char* key, const char* otherwise) {
		const auto found = extension.find(key);
		return found == extension.end() ? std::string(otherwise)
			: found->is_string() ? found->get<std::string>() : std::string();
	};
	view.Mode = stringOf("mode", "");
	view.Filter = stringOf("filter", "NONE");
	if (buffer >= model.buffers.size() || length == none || view.Count == none || view.Stride == none)
	{
		problem = name + "'s meshopt compression lacks its buffer, length, count or stride";
		return false;
	}
	const std::vector<unsigned char>& bytes = model.buffers[buffer].data;
	if (offset > bytes.size() || length > bytes.size() - offset)
	{
		problem = name + "'s meshopt data reaches past the end of buffer " + std::to_string(buffer);
		return false;
	}
	view.Source = bytes.data() + offset;
	view.SourceBytes = length;
	const bool indices = view.Mode == "TRIANGLES" || view.Mode == "INDICES";
	const bool strideFits = view.Mode == "ATTRIBUTES"
		? view.Stride > 0 && view.Stride <= 256 && view.Stride % 4 == 0
		: indices && (view.Stride == 2 || view.Stride == 4);
	if (!strideFits || (view.Mode == "TRIANGLES" && view.Count % 3 != 0))
	{
		problem = name + "'s meshopt mode \"" + view.Mode.substr(0, 40) + "\" does not fit its stride or count";
		return false;
	}
	const bool filterFits = view.Filter == "NONE"
		|| (view.Mode == "ATTRIBUTES"
			&& ((view.Filter == "OCTAHEDRAL" && (view.Stride == 4 || view.Stride == 8))
				|| (view.Filter == "QUATERNION" && view.Stride == 8) || view.Filter == "EXPONENTIAL"));
	if (!filterFits)
	{
		problem = name + "'s meshopt filter \"" + view.Filter.substr(0, 40) + "\" does not fit its mode or stride";
		return false;
	}
	// Count times stride must not overflow, and stays within the budget.
	if (view.Count > budget / view.Stride)
	{
		problem = name + " decodes to more data than the loader reads";
		return false;
	}
	return true;
}

// Decodes `view` into `out`; false when its bytes are not what its codec
// wrote (meshoptimizer's decoders check their input's length themselves).
bool decodeMeshoptView(const MeshoptView& view, std::vector<unsigned char>& out)
{
	out.assign(view.Count * view.Stride, 0);
	int failed = 0;
	if (view.Mode == "ATTRIBUTES")
		failed = meshopt_decodeVertexBuffer(out.data(), view.Count, view.Stride, view.Source, view.SourceBytes);
	else if (view.Mode == "TRIANGLES")
		failed = meshopt_decodeIndexBuffer(out.data(), view.Count, view.Stride, view.Source, view.SourceBytes);
	else
		failed = meshopt_decodeIndexSequence(out.data(), view.Count, view.Stride, view.Source, view.SourceBytes);
	if (failed)
		return false;
	if (view.Filter == "OCTAHEDRAL")
		meshopt_decodeFilterOct(out.data(), view.Count, view.Stride);
	else if (view.Filter == "QUATERNION")
		meshopt_decodeFilterQuat(out.data(), view.Count, view.Stride);
	else if (view.Filter == "EXPONENTIAL")
		meshopt_decodeFilterExp(out.data(), view.Count, view.Stride);
	return true;
}
} // namespace

bool decodeMeshoptViews(const nlohmann::json& json, tinygltf::Model& model, size_t& budget, std::string& problem)
{
	const nlohmann::json& views = arrayOf(json, "bufferViews");
	// Decoded buffers are added after the file's, so the views' sources stay
	// where they are.
	for (size_t v = 0; v < views.size() && v < model.bufferViews.size(); ++v)
	{
		const nlohmann::json* extension = extensionOf(views[v], "EXT_meshopt_compression");
		if (!extension)
			continue;
		MeshoptView view;
		std::vector<unsigned char> decoded;
		if (!readMeshoptView(*extension, model, v, budget, view, problem))
			return false;
		if (!decodeMeshoptView(view, decoded))
		{
			problem = "buffer view " + std::to_string(v) + "'s meshopt data cannot be decoded";
			return false;
		}
		budget -= decoded.size();
		// The view's own length and stride stay: the accessors' reader checks
		// them against the decoded bytes.
		tinygltf::BufferView& target = model.bufferViews[v];
		target.buffer = addDecodedBuffer(model, std::move(decoded));
		target.byteOffset = 0;
	}
	return true;
}
} // namespace hwskin
