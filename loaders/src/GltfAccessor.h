// Reading a glTF accessor's elements as numbers, every byte read checked to
// lie inside its buffer view and buffer.
#pragma once

#include <tiny_gltf.h>

#include <string>
#include <vector>

namespace hwskin
{
// An accessor's elements: Count elements of Components numbers each, one
// after another. Integers are kept as they are, or mapped to 0..1 (-1..1
// when signed) when the accessor says they are normalised.
struct AccessorValues
{
	size_t Count = 0;
	unsigned Components = 0;
	std::vector<float> Values;

	float at(size_t element, unsigned component) const { return Values[element * Components + component]; }
};

// A component type an accessor may have for some use, and whether its
// integers are normalized.
struct ComponentFormat
{
	int ComponentType;
	bool Normalized;
};

class AccessorReader
{
public:
	// At most `budget` numbers are read over all calls: one accessor may be
	// named by any number of primitives, and a small file could otherwise
	// make the loader read the same large buffer without end.
	AccessorReader(const tinygltf::Model& model, size_t budget) : Model(model), Budget(budget) {}

	// Reads accessor `index`, which must hold one of `types` (TINYGLTF_TYPE_*)
	// with components of one of `componentTypes`. False, with what is wrong
	// in `problem`, for a missing or damaged accessor.
	bool read(int index, std::initializer_list<int> types, std::initializer_list<int> componentTypes,
		AccessorValues& values, std::string& problem);
	// The same for an accessor that must have one of `formats`, normalized
	// as it says.
	bool read(int index, std::initializer_list<int> types, const std::vector<ComponentFormat>& formats,
		AccessorValues& values, std::string& problem);

private:
	// Elements in a buffer view: where they start, how many of what.
	struct Elements
	{
		int View;
		size_t ByteOffset;
		size_t Count;
		int Components;
		int ComponentType;
		bool Normalized;
		bool Strided = true; // the view's stride applies (a sparse accessor's views are packed)
	};
	bool copyElements(const Elements& elements, const std::string& name, float* out, std::string& problem) const;
	// Replaces the elements a sparse accessor names.
	bool readSparse(const tinygltf::Accessor& accessor, const std::string& name, AccessorValues& values,
		std::string& problem);

	const tinygltf::Model& Model;
	size_t Budget;
};
} // namespace hwskin
