/*
 * Turns a glTF accessor into a flat array of floats, checking each step from the outside in:
 * accessor, number type, budget, buffer view, buffer, stride and last element. Both forms of read
 * end in the one that takes component types, which fills in the dense elements and then lets a
 * sparse accessor overwrite some of them. The budget belongs to the reader and only shrinks, so
 * earlier reads decide what later ones may still take. After a false return the values may be
 * partly filled and must not be used.
 */
#include "GltfAccessor.h"

#include <algorithm>
#include <cstring>

namespace hwskin
{
namespace
{
// An accessor without a buffer view is all zeros; it costs no file space,
// so its size is held down separately.
const size_t MaxZeroElements = size_t(1) << 20;

// An unsigned byte of 255 becomes 1 when normalised; a signed byte of -128 gives -128/127, just
// below -1, and is clamped to -1.
template <typename T>
float numberAt(const unsigned char* at, bool normalised)
{
	T value;
	// The bytes may start at an address not aligned for T, so they are copied rather than read
	// through a cast pointer.
	memcpy(&value, at, sizeof value);
	if (!normalised || std::is_floating_point<T>::value)
		return float(value);
	// The glTF mapping: unsigned to 0..1, signed to -1..1 with the lowest
	// value clamped.
	const float scaled = float(value) / float(std::numeric_limits<T>::max());
	return std::max(scaled, -1.f);
}

// The default case is reached by floats alone, since read refuses the types that componentBytes
// gives 0 for.
float numberAt(const unsigned char* at, int componentType, bool normalised)
{
	switch (componentType)
	{
	case TINYGLTF_COMPONENT_TYPE_BYTE: return numberAt<int8_t>(at, normalised);
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return numberAt<uint8_t>(at, normalised);
	case TINYGLTF_COMPONENT_TYPE_SHORT: return numberAt<int16_t>(at, normalised);
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return numberAt<uint16_t>(at, normalised);
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return numberAt<uint32_t>(at, normalised);
	default: return numberAt<float>(at, normalised);
	}
}

// The 0 marks a type the loader does not read; read turns it away before any stride or offset is
// worked out from it.
size_t componentBytes(int componentType)
{
	switch (componentType)
	{
	case TINYGLTF_COMPONENT_TYPE_BYTE:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
	case TINYGLTF_COMPONENT_TYPE_SHORT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
	case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
	default: return 0;
	}
}

bool contains(std::initializer_list<int> list, int value)
{
	return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

// Compares type and normalised flag as a pair: where only normalised bytes are listed, a plain
// byte accessor is refused. The other read then does the remaining checks, with the accessor's own
// component type as the one allowed.
bool AccessorReader::read(int index, std::initializer_list<int> types, const std::vector<ComponentFormat>& formats,
	AccessorValues& values, std::string& problem)
{
	if (index >= 0 && size_t(index) < Model.accessors.size())
	{
		const tinygltf::Accessor& accessor = Model.accessors[size_t(index)];
		const auto fits = [&accessor](const ComponentFormat& format) {
			return format.ComponentType == accessor.componentType && format.Normalized == accessor.normalized;
		};
		if (std::none_of(formats.begin(), formats.end(), fits))
		{
			problem = "accessor " + std::to_string(index) + " holds numbers of a type that does not fit its use";
			return false;
		}
		return read(index, types, { accessor.componentType }, values, problem);
	}
	// For a bad index the empty list is never looked at: the other read tests the index first and
	// reports the accessor as missing.
	return read(index, types, std::initializer_list<int>{}, values, problem);
}

bool AccessorReader::read(int index, std::initializer_list<int> types,
	std::initializer_list<int> componentTypes, AccessorValues& values, std::string& problem)
{
	const std::string name = "accessor " + std::to_string(index);
	if (index < 0 || size_t(index) >= Model.accessors.size())
	{
		problem = "it names " + name + ", which does not exist";
		return false;
	}
	const tinygltf::Accessor& accessor = Model.accessors[size_t(index)];
	const int components = tinygltf::GetNumComponentsInType(unsigned(accessor.type));
	const size_t bytes = componentBytes(accessor.componentType);
	if (!contains(types, accessor.type) || !contains(componentTypes, accessor.componentType) || components <= 0
		|| bytes == 0)
	{
		problem = name + " holds numbers of a type that does not fit its use";
		return false;
	}
	const size_t count = accessor.count;
	const size_t numbers = count * size_t(components);
	// The count is tested by itself because the product could wrap: with a 64-bit size_t, 2^62
	// elements of 4 numbers multiply to 0, which would pass the second test.
	if (count > Budget || numbers > Budget)
	{
		problem = "it holds more data than the loader reads (" + name + ")";
		return false;
	}
	// Charged before any data is copied, so an accessor refused further down has still used its
	// share.
	Budget -= numbers;
	values.Count = count;
	values.Components = unsigned(components);
	// The zeros are the final values of an accessor without a buffer view, apart from those a
	// sparse part replaces.
	values.Values.assign(numbers, 0.f);
	if (accessor.bufferView < 0 && count > MaxZeroElements)
	{
		problem = name + " has no data and too many elements";
		return false;
	}
	if (accessor.bufferView >= 0
		&& !copyElements({ accessor.bufferView, accessor.byteOffset, count, components, accessor.componentType,
							 accessor.normalized },
			name, values.Values.data(), problem))
		return false;
	// Must follow the dense copy, which would otherwise overwrite the replaced elements.
	return !accessor.sparse.isSparse || readSparse(accessor, name, values, problem);
}

bool AccessorReader::readSparse(const tinygltf::Accessor& accessor, const std::string& name, AccessorValues& values,
	std::string& problem)
{
	// The elements a sparse accessor replaces: their indices, increasing,
	// then their values, each view tightly packed.
	const size_t count = size_t(std::max(accessor.sparse.count, 0));
	const int components = int(values.Components);
	// Each replaced element costs its index and its numbers, on top of the dense charge: 10
	// elements of three numbers take 40 from the budget.
	if (accessor.sparse.count < 1 || count > values.Count || count * size_t(components + 1) > Budget)
	{
		problem = name + " is sparse with a count beyond its elements";
		return false;
	}
	Budget -= count * size_t(components + 1);
	const int indexType = accessor.sparse.indices.componentType;
	if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
		&& indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
	{
		problem = name + " has sparse indices of a type that does not fit their use";
		return false;
	}
	std::vector<float> indices(count), replaced(count * size_t(components));
	// Indices are read unnormalised so that 300 stays 300; the values use the accessor's own type
	// and normalisation, to match the dense elements they replace.
	if (!copyElements({ accessor.sparse.indices.bufferView, size_t(std::max(accessor.sparse.indices.byteOffset, 0)),
						  count, 1, indexType, false, false },
			name + "'s sparse indices", indices.data(), problem)
		|| !copyElements({ accessor.sparse.values.bufferView, size_t(std::max(accessor.sparse.values.byteOffset, 0)),
							 count, components, accessor.componentType, accessor.normalized, false },
			name + "'s sparse values", replaced.data(), problem))
		return false;
	// With 5 elements, the indices 1, 3, 3 fail at the repeat and 1, 5 fail because 5 is past the
	// last element. Those before the bad one are already written by then.
	for (size_t i = 0; i < count; ++i)
	{
		// A float holds every index below 2^24 exactly; the budget keeps
		// counts below that.
		if (!(indices[i] < float(values.Count)) || (i > 0 && !(indices[i] > indices[i - 1])))
		{
			problem = name + " has sparse indices that are not increasing within its elements";
			return false;
		}
		// With three components, the third replacement (i = 2) for index 7 copies numbers 6 to 8
		// onto numbers 21 to 23.
		std::copy(replaced.begin() + std::ptrdiff_t(i) * components,
			replaced.begin() + std::ptrdiff_t(i + 1) * components,
			values.Values.begin() + std::ptrdiff_t(size_t(indices[i])) * components);
	}
	return true;
}

bool AccessorReader::copyElements(const Elements& elements, const std::string& name, float* out,
	std::string& problem) const
{
	const int viewIndex = elements.View;
	if (viewIndex < 0 || size_t(viewIndex) >= Model.bufferViews.size())
	{
		problem = name + " names a buffer view that does not exist";
		return false;
	}
	const tinygltf::BufferView& view = Model.bufferViews[size_t(viewIndex)];
	if (view.buffer < 0 || size_t(view.buffer) >= Model.buffers.size())
	{
		problem = "buffer view " + std::to_string(viewIndex) + " names a buffer that does not exist";
		return false;
	}
	const std::vector<unsigned char>& buffer = Model.buffers[size_t(view.buffer)].data;
	// Testing the offset first keeps the subtraction from going below zero, and subtracting avoids
	// a sum of offset and length that could wrap.
	if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
	{
		problem = "buffer view " + std::to_string(viewIndex) + " reaches past the end of its buffer";
		return false;
	}
	const size_t bytes = componentBytes(elements.ComponentType);
	const size_t elementBytes = bytes * size_t(elements.Components);
	// A stride of 0 in the view means packed elements, each starting where the one before ends.
	const size_t stride = view.byteStride && elements.Strided ? view.byteStride : elementBytes;
	if (stride < elementBytes || stride > 252)
	{
		problem = "buffer view " + std::to_string(viewIndex) + " has a stride that does not fit its elements";
		return false;
	}
	// The last element must end inside the view; count and stride are both
	// small enough here for the product not to overflow.
	const size_t count = elements.Count;
	// Padding after the last element is not required: three elements of 12 bytes at a stride of 16
	// need 2 * 16 + 12 = 44 bytes, not 48. An empty read skips the test, as count - 1 would wrap.
	if (count > 0
		&& (elements.ByteOffset > view.byteLength
			|| (count - 1) * stride + elementBytes > view.byteLength - elements.ByteOffset))
	{
		problem = name + " reaches past the end of its buffer view";
		return false;
	}
	const unsigned char* start = buffer.data() + view.byteOffset + elements.ByteOffset;
	// The output is packed whatever the stride: with three floats at a stride of 16, component 2
	// of element 1 comes from byte 24 and goes to out[5].
	for (size_t e = 0; e < count; ++e)
		for (int c = 0; c < elements.Components; ++c)
			out[e * size_t(elements.Components) + size_t(c)]
				= numberAt(start + e * stride + size_t(c) * bytes, elements.ComponentType, elements.Normalized);
	return true;
}
} // namespace hwskin
