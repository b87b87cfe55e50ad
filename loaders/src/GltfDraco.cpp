// KHR_draco_mesh_compression: a primitive's extension names the buffer view
// of its Draco stream and, for each attribute, the Draco attribute's id; the
// primitive's accessors say how many decoded values of which type there are.
#include "GltfCompression.h"

#include <draco/compression/decode.h>

#include <cstring>
#include <memory>
#include <set>

namespace hwskin
{
namespace
{
// The glTF component type a Draco attribute's values are stored as, or 0.
int componentTypeOf(draco::DataType type)
{
	// Draco's other types give 0, which is no glTF component type, so copyAttribute's comparison
	// with the accessor's type refuses them.
	switch (type)
	{
	case draco::DT_INT8: return TINYGLTF_COMPONENT_TYPE_BYTE;
	case draco::DT_UINT8: return TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
	case draco::DT_INT16: return TINYGLTF_COMPONENT_TYPE_SHORT;
	case draco::DT_UINT16: return TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
	case draco::DT_UINT32: return TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
	case draco::DT_FLOAT32: return TINYGLTF_COMPONENT_TYPE_FLOAT;
	default: return 0;
	}
}

// Decoding one primitive; each step says what is wrong in Problem.
class DracoPrimitive
{
public:
	// `budget` and `decoded` are held by reference, so that limits and claims carry over from one
	// primitive to the next; both must outlive this object.
	DracoPrimitive(tinygltf::Model& model, const std::string& name, size_t& budget, std::set<int>& decoded)
		: Model(model), Name(name), Budget(budget), Decoded(decoded)
	{
	}

	// Decodes the stream first, then copies attributes and indices out of the mesh. `source` must
	// have the Draco extension. On false, accessors copied before the failure already point at new
	// buffers, so the model is not to be used.
	bool decode(const nlohmann::json& source, tinygltf::Primitive& primitive);

	std::string Problem;

private:
	bool decodeStream(size_t viewIndex);
	bool claim(int accessor, size_t count, size_t elementBytes);
	void pointAt(int accessor, std::vector<unsigned char> bytes);
	bool copyAttribute(const std::string& attribute, int accessor, size_t id);
	bool copyIndices(size_t accessor);
	// Returns false so that a step can report and leave in one statement.
	bool fail(const std::string& problem)
	{
		Problem = Name + " " + problem;
		return false;
	}

	tinygltf::Model& Model;
	const std::string Name;
	size_t& Budget;
	std::set<int>& Decoded; // the accessors given decoded data so far
	// Set by decodeStream; copyAttribute and copyIndices use it without a check, so they may run
	// only after that succeeded.
	std::unique_ptr<draco::Mesh> Mesh;
};

bool DracoPrimitive::decodeStream(size_t viewIndex)
{
	if (viewIndex >= Model.bufferViews.size())
		return fail("names a Draco buffer view that does not exist");
	const tinygltf::BufferView& view = Model.bufferViews[viewIndex];
	if (view.buffer < 0 || size_t(view.buffer) >= Model.buffers.size())
		return fail("has its Draco data in a buffer that does not exist");
	const std::vector<unsigned char>& bytes = Model.buffers[size_t(view.buffer)].data;
	// The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
	// could overflow. With 120 bytes and offset 100, a length of 20 passes and 21 is refused.
	if (view.byteOffset > bytes.size() || view.byteLength > bytes.size() - view.byteOffset)
		return fail("has Draco data that reaches past the end of its buffer");
	draco::DecoderBuffer stream;
	// The stream only borrows the buffer's bytes. Decoding is over before pointAt grows
	// Model.buffers, which may move the buffers.
	stream.Init(reinterpret_cast<const char*>(bytes.data() + view.byteOffset), view.byteLength);
	draco::Decoder decoder;
	// Draco allocates what a damaged stream's counts ask for.
	try
	{
		auto result = decoder.DecodeMeshFromBuffer(&stream);
		if (!result.ok())
		{
			std::string why = result.status().error_msg_string();
			// The message goes inside brackets, where a closing full stop would look odd.
			while (!why.empty() && why.back() == '.')
				why.pop_back();
			return fail("has Draco data that cannot be decoded (" + why + ")");
		}
		Mesh = std::move(result).value();
	}
	catch (const std::bad_alloc&)
	{
		return fail("has Draco data that asks for more memory than there is");
	}
	return true;
}

// An accessor given `count` decoded elements of `elementBytes` bytes: once
// only, within the budget.
bool DracoPrimitive::claim(int accessor, size_t count, size_t elementBytes)
{
	if (accessor < 0 || size_t(accessor) >= Model.accessors.size())
		return fail("names accessor " + std::to_string(accessor) + ", which does not exist");
	// insert tells whether the accessor was new. A second claim would replace data that an earlier
	// primitive relies on, so it is refused, also within one primitive.
	if (!Decoded.insert(accessor).second)
		return fail("decodes into accessor " + std::to_string(accessor) + ", which another Draco primitive decodes into");
	// Dividing avoids an overflow in count * elementBytes; callers pass an element size above 0.
	// With 100 bytes left and 12 per element, 8 elements pass and leave 4, while 9 are refused.
	if (count > Budget / elementBytes)
		return fail("decodes to more data than the loader reads");
	Budget -= count * elementBytes;
	return true;
}

// The accessor's data: `bytes`, in a buffer and view of their own.
void DracoPrimitive::pointAt(int accessor, std::vector<unsigned char> bytes)
{
	tinygltf::BufferView view;
	// The size is read before the bytes are moved away on the next line.
	view.byteLength = bytes.size();
	view.buffer = addDecodedBuffer(Model, std::move(bytes));
	// This may move the views, so no reference to one may be held across a call of pointAt. The
	// accessors' list does not grow, so references into it stay valid.
	Model.bufferViews.push_back(view);
	tinygltf::Accessor& target = Model.accessors[size_t(accessor)];
	target.bufferView = int(Model.bufferViews.size() - 1);
	// An offset the file gave would be applied to the new view, whose data starts at 0.
	target.byteOffset = 0;
}

bool DracoPrimitive::copyAttribute(const std::string& attribute, int accessor, size_t id)
{
	// An id wider than 32 bits is refused before the cast, which would otherwise cut it down to
	// some other attribute's id.
	const draco::PointAttribute* source = id <= 0xffffffffu ? Mesh->GetAttributeByUniqueId(uint32_t(id)) : nullptr;
	if (!source)
		return fail("names Draco attribute " + std::to_string(id) + " for " + attribute + ", which its data lacks");
	if (accessor < 0 || size_t(accessor) >= Model.accessors.size())
		return fail("names accessor " + std::to_string(accessor) + ", which does not exist");
	const tinygltf::Accessor& target = Model.accessors[size_t(accessor)];
	const int components = tinygltf::GetNumComponentsInType(unsigned(target.type));
	const int componentBytes = tinygltf::GetComponentSizeInBytes(unsigned(target.componentType));
	const size_t points = Mesh->num_points();
	// Values are copied byte for byte, never converted, so component type, component count and
	// number of values must all match exactly.
	if (componentTypeOf(source->data_type()) != target.componentType || components != source->num_components()
		|| componentBytes <= 0 || target.count != points)
		return fail("has Draco attribute " + std::to_string(id) + " (" + attribute
			+ ") of another type or count than accessor " + std::to_string(accessor));
	// A VEC3 of floats, for example, takes 3 * 4 = 12 bytes.
	const size_t elementBytes = size_t(components) * size_t(componentBytes);
	// Claimed before the output is allocated, so that the budget bounds the allocation.
	if (!claim(accessor, points, elementBytes))
		return false;
	// Each point's value, checked to lie in the attribute's decoded values;
	// Draco's map from points to values is not checked by Draco itself.
	const std::string outside = "has Draco attribute " + std::to_string(id) + " with values outside its data";
	const size_t stride = size_t(source->byte_stride());
	const size_t held = source->buffer() ? source->buffer()->data_size() : 0;
	// An identity mapping stores no map; any other must have an entry for each point, or
	// mapped_index would read past its end. A stride below the element's size would make values
	// overlap.
	if (stride < elementBytes || (!source->is_mapping_identity() && source->indices_map_size() < points))
		return fail(outside);
	std::vector<unsigned char> bytes(points * elementBytes);
	for (size_t p = 0; p < points; ++p)
	{
		// Points may share a value, so the value's index, not the point's, gives the source
		// position. Value 5 at stride 12 and offset 0 starts at byte 60 and needs 72 bytes held.
		const size_t value = size_t(source->mapped_index(draco::PointIndex(uint32_t(p))).value());
		const size_t at = size_t(source->byte_offset()) + value * stride;
		// `at` is compared with `held` first so that held - at cannot wrap.
		if (value >= source->size() || at > held || elementBytes > held - at)
			return fail(outside);
		// The output is packed without gaps, whatever the source's stride, as pointAt's view gives
		// no stride.
		memcpy(&bytes[p * elementBytes], source->buffer()->data() + at, elementBytes);
	}
	pointAt(accessor, std::move(bytes));
	return true;
}

bool DracoPrimitive::copyIndices(size_t accessor)
{
	if (accessor >= Model.accessors.size())
		return fail("names accessor " + std::to_string(accessor) + ", which does not exist");
	const tinygltf::Accessor& target = Model.accessors[accessor];
	// Three corners for each triangle: 10 faces need an accessor of exactly 30 indices.
	const size_t corners = size_t(Mesh->num_faces()) * 3;
	const int indexBytes = tinygltf::GetComponentSizeInBytes(unsigned(target.componentType));
	// Indices are whole single numbers, so vectors and floats are refused along with a wrong
	// count.
	if (target.type != TINYGLTF_TYPE_SCALAR || target.count != corners || indexBytes <= 0
		|| target.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
		return fail("has Draco triangles of another count than its indices (accessor " + std::to_string(accessor) + ")");
	const size_t bytesPerIndex = size_t(indexBytes);
	if (!claim(int(accessor), corners, bytesPerIndex))
		return false;
	// The largest index the accessor's type holds.
	const uint64_t largest = (uint64_t(1) << (8 * bytesPerIndex)) - 1;
	std::vector<unsigned char> bytes(corners * bytesPerIndex);
	for (size_t f = 0; f < Mesh->num_faces(); ++f)
		for (size_t c = 0; c < 3; ++c)
		{
			const uint32_t index = Mesh->face(draco::FaceIndex(uint32_t(f)))[c].value();
			// Both limits matter: the first keeps corners within the decoded points, the second
			// keeps the copy below from dropping high bytes. In a one-byte type, whose largest
			// value is 255, index 300 would become 44.
			if (index >= Mesh->num_points() || index > largest)
				return fail("has a Draco triangle corner beyond its points or its index type");
			// glTF's numbers are little-endian, as the machines this runs on.
			memcpy(&bytes[(f * 3 + c) * bytesPerIndex], &index, bytesPerIndex);
		}
	pointAt(int(accessor), std::move(bytes));
	return true;
}

bool DracoPrimitive::decode(const nlohmann::json& source, tinygltf::Primitive& primitive)
{
	// Dereferenced unchecked: decodeDracoPrimitives calls this only for primitives that have the
	// extension.
	const nlohmann::json& extension = *extensionOf(source, "KHR_draco_mesh_compression");
	// Stands for a missing number. As a buffer view it fails decodeStream's range check.
	const size_t none = ~size_t(0);
	const auto attributes = extension.find("attributes");
	if (!decodeStream(wholeNumberOf(extension, "bufferView", none)))
		return false;
	if (attributes == extension.end() || !attributes->is_object())
		return fail("has no Draco attributes");
	for (const auto& named : attributes->items())
	{
		const auto accessor = primitive.attributes.find(named.key());
		if (accessor == primitive.attributes.end())
			continue; // a Draco attribute no accessor describes is not read
		// An id that is not a whole number becomes `none`, which is reported as an attribute the
		// data lacks.
		const size_t id = named.value().is_number_unsigned() ? named.value().get<size_t>() : none;
		if (!copyAttribute(named.key(), accessor->second, id))
			return false;
	}
	// The parser was given the primitive without its indices.
	const size_t indices = wholeNumberOf(source, "indices", none);
	// Without indices in the file the primitive stays unindexed, and the decoded triangles are not
	// used.
	if (indices == none)
		return true;
	if (!copyIndices(indices))
		return false;
	// Set only after the copy succeeded; copyIndices has also checked that the accessor exists.
	primitive.indices = int(indices);
	return true;
}
} // namespace

bool decodeDracoPrimitives(const nlohmann::json& json, tinygltf::Model& model, size_t& budget, std::string& problem)
{
	// Shared by all primitives of all meshes, so that an accessor is decoded into once in the
	// whole model.
	std::set<int> decoded;
	const nlohmann::json& meshes = arrayOf(json, "meshes");
	// The JSON and the model are walked side by side by index, and each loop stops at the shorter
	// of the two.
	for (size_t m = 0; m < meshes.size() && m < model.meshes.size(); ++m)
	{
		const nlohmann::json& primitives = arrayOf(meshes[m], "primitives");
		for (size_t p = 0; p < primitives.size() && p < model.meshes[m].primitives.size(); ++p)
		{
			if (!extensionOf(primitives[p], "KHR_draco_mesh_compression"))
				continue;
			// A fresh object for each primitive, so no mesh is carried over. Its name opens each
			// message, as in "primitive 0 of mesh 2 has no Draco attributes".
			DracoPrimitive primitive(model, "primitive " + std::to_string(p) + " of mesh " + std::to_string(m),
				budget, decoded);
			if (!primitive.decode(primitives[p], model.meshes[m].primitives[p]))
			{
				// The first failure ends the whole decoding; later primitives are not tried.
				problem = primitive.Problem;
				return false;
			}
		}
	}
	return true;
}
} // namespace hwskin
