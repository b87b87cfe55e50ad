#include "GltfDocument.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace hwskin
{
namespace
{
// Only regular files of a sane size are read: a name may point at a device
// or a pipe that never ends.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*)
{
	namespace fs = std::filesystem;
	std::error_code error;
	const fs::path file = fs::u8path(path);
	if (!fs::is_regular_file(file, error))
	{
		*err += "File not found : " + path + "\n";
		return false;
	}
	const uintmax_t size = fs::file_size(file, error);
	if (error || size > MaxGltfFileBytes)
	{
		*err += "File too large : " + path + "\n";
		return false;
	}
	std::ifstream in(file, std::ios::binary);
	out->resize(size_t(size));
	if (!in.read(reinterpret_cast<char*>(out->data()), std::streamsize(size)))
	{
		*err += "File cannot be read : " + path + "\n";
		return false;
	}
	return true;
}

// The most bytes all of a model's decoded images may take: four of the
// largest.
const size_t MaxImageBytes = size_t(4) * 8192 * 8192 * 4;

// Decodes an image to RGBA; an image that cannot be decoded, or would take
// more than what is left of `budget` (size_t bytes), is left empty and the
// model loads without it.
bool decodeImage(tinygltf::Image* image, const int index, std::string*, std::string* warn, int, int,
	const unsigned char* bytes, int size, void* budget)
{
	size_t& left = *static_cast<size_t*>(budget);
	int width = 0, height = 0, channels = 0;
	if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)
		|| size_t(width) * size_t(height) * 4 > left)
	{
		*warn += "image " + std::to_string(index) + " cannot be decoded\n";
		return true;
	}
	std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
		stbi_load_from_memory(bytes, size, &width, &height, &channels, 4), stbi_image_free);
	if (!pixels)
	{
		*warn += "image " + std::to_string(index) + " cannot be decoded\n";
		return true;
	}
	image->width = width;
	image->height = height;
	image->component = 4;
	image->bits = 8;
	image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
	image->image.assign(pixels.get(), pixels.get() + size_t(width) * size_t(height) * 4);
	left -= image->image.size();
	return true;
}

// The deepest nesting of JSON arrays and objects in text, counted outside
// strings; stops counting past `limit`.
int nestingOf(const char* text, size_t size, int limit)
{
	int depth = 0, deepest = 0;
	bool inString = false;
	for (size_t i = 0; i < size && deepest <= limit; ++i)
	{
		const char c = text[i];
		if (inString)
		{
			if (c == '\\')
				++i;
			else if (c == '"')
				inString = false;
		}
		else if (c == '"')
			inString = true;
		else if (c == '[' || c == '{')
			deepest = std::max(deepest, ++depth);
		else if (c == ']' || c == '}')
			--depth;
	}
	return deepest;
}

// The JSON part of a file: all of a .gltf, the first chunk of a .glb (whose
// lengths tinygltf checks itself).
std::pair<const char*, size_t> jsonOf(const std::vector<unsigned char>& bytes, bool binary)
{
	const char* text = reinterpret_cast<const char*>(bytes.data());
	if (!binary)
		return { text, bytes.size() };
	if (bytes.size() < 20)
		return { text, 0 };
	uint32_t length = 0;
	memcpy(&length, text + 12, 4);
	return { text + 20, std::min<size_t>(length, bytes.size() - 20) };
}

// tinygltf's messages end in newlines (some in a full stop) and may repeat:
// the first line says it.
std::string firstLine(const std::string& text)
{
	std::string line = text.substr(0, text.find('\n'));
	while (!line.empty() && (line.back() == '.' || line.back() == ' '))
		line.pop_back();
	return line.empty() ? "it is not a glTF file" : line;
}
} // namespace

bool readGltfDocument(const std::string& fileName, const std::vector<unsigned char>& bytes,
	tinygltf::Model& model, std::string& problem, std::vector<std::string>& notes)
{
	const bool binary = bytes.size() >= 4 && memcmp(bytes.data(), "glTF", 4) == 0;
	const std::pair<const char*, size_t> json = jsonOf(bytes, binary);
	if (nestingOf(json.first, json.second, MaxGltfNesting) > MaxGltfNesting)
	{
		problem = "its JSON nests deeper than " + std::to_string(MaxGltfNesting) + " levels";
		return false;
	}
	if (bytes.size() > std::numeric_limits<unsigned>::max())
	{
		problem = "it is larger than 4 GB";
		return false;
	}

	tinygltf::TinyGLTF parser;
	tinygltf::FsCallbacks files = { &tinygltf::FileExists, &tinygltf::ExpandFilePath, &readWholeFile,
		&tinygltf::WriteWholeFile, nullptr };
	parser.SetFsCallbacks(files);
	size_t imageBudget = MaxImageBytes;
	parser.SetImageLoader(&decodeImage, &imageBudget);
	const std::string directory = std::filesystem::u8path(fileName).parent_path().u8string();
	std::string error, warning;
	const bool read = binary
		? parser.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), unsigned(bytes.size()), directory)
		: parser.LoadASCIIFromString(&model, &error, &warning, json.first, unsigned(json.second), directory);
	if (!read)
	{
		problem = firstLine(error);
		return false;
	}
	for (size_t i = 0; i < model.images.size(); ++i)
	{
		const tinygltf::Image& image = model.images[i];
		if (image.image.empty())
			notes.push_back("image " + std::to_string(i) + (image.uri.empty() || image.uri.size() > 200
				? std::string() : " (\"" + image.uri + "\")") + " is missing or cannot be decoded");
	}
	return true;
}
} // namespace hwskin
