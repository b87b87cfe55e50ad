#include "GltfDocument.h"

#include "GltfCompression.h"

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>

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

// The files a model may read, by the name tinygltf asks for (its own
// decoding of the URI, see decodedUri) to the path the URI names.
using ReadableFiles = std::map<std::string, std::string>;

// Only files the model's own URIs name, checked by checkJson, are found;
// any other name (tinygltf also tries the current folder) is not.
std::string expandFilePath(const std::string& name, void* files)
{
	const ReadableFiles& readable = *static_cast<const ReadableFiles*>(files);
	const auto found = readable.find(name);
	return found == readable.end() ? std::string() : found->second;
}

// The most bytes all of a model's decoded images may take: four of the
// largest.
const size_t MaxImageBytes = size_t(4) * 8192 * 8192 * 4;

// The images a model draws, and the bytes their decoding may still take.
struct ImageBudget
{
	std::set<int> Drawn;
	size_t Left = MaxImageBytes;
};

// Decodes an image the model draws to RGBA; an image that cannot be decoded,
// or would take more than what is left of the budget (an ImageBudget), is
// left empty and the model loads without it. Images it does not draw (normal
// maps, say) are left empty, so that they take nothing from the budget.
bool decodeImage(tinygltf::Image* image, const int index, std::string*, std::string* warn, int, int,
	const unsigned char* bytes, int size, void* budget)
{
	ImageBudget& images = *static_cast<ImageBudget*>(budget);
	if (!images.Drawn.count(index))
		return true;
	size_t& left = images.Left;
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

// Whether a .glb's chunk after its JSON, where it has one, ends within the
// file and the length its header gives: tinygltf checks the chunk's data
// against that length but not its eight bytes of header, and reads past the
// file by as many. (tinygltf refuses the other lengths that do not fit.)
bool binaryChunkFits(const std::vector<unsigned char>& file)
{
	if (file.size() < 20)
		return true;
	uint32_t length = 0, jsonLength = 0, chunkLength = 0;
	memcpy(&length, file.data() + 8, 4);
	memcpy(&jsonLength, file.data() + 12, 4);
	const uint64_t end = std::min<uint64_t>(length, file.size());
	const uint64_t chunk = 20ull + jsonLength;
	if (chunk + 8 > end)
		return true;
	memcpy(&chunkLength, file.data() + chunk, 4);
	return chunk + 8 + chunkLength <= end;
}

// The file with its JSON replaced by `text`: a .gltf is the JSON; a .glb
// keeps its header's version and the chunks after its JSON chunk of
// `jsonBytes` bytes.
std::vector<unsigned char> withJson(const std::vector<unsigned char>& bytes, bool binary, size_t jsonBytes,
	std::string text)
{
	if (!binary)
		return std::vector<unsigned char>(text.begin(), text.end());
	text.resize((text.size() + 3) / 4 * 4, ' ');
	const size_t rest = std::min(bytes.size(), 20 + jsonBytes);
	std::vector<unsigned char> file(bytes.begin(), bytes.begin() + 8);
	const auto addWord = [&file](uint32_t word) {
		const unsigned char* at = reinterpret_cast<const unsigned char*>(&word);
		file.insert(file.end(), at, at + 4);
	};
	addWord(uint32_t(20 + text.size() + (bytes.size() - rest)));
	addWord(uint32_t(text.size()));
	file.insert(file.end(), { 'J', 'S', 'O', 'N' });
	file.insert(file.end(), text.begin(), text.end());
	file.insert(file.end(), bytes.begin() + std::ptrdiff_t(rest), bytes.end());
	return file;
}

int hexValue(char c)
{
	return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A URI's percent-escapes decoded (RFC 3986), '+' kept as itself; or, with
// `likeTinygltf`, decoded as tinygltf decodes it to name the file it asks
// for: as form data, '+' as a space and any "%" with two characters after
// it (not hex digits: 0).
std::string decodedUri(const std::string& uri, bool likeTinygltf)
{
	std::string decoded;
	for (size_t i = 0; i < uri.size(); ++i)
	{
		const bool escape = uri[i] == '%' && i + 2 < uri.size();
		const int high = escape ? hexValue(uri[i + 1]) : -1, low = escape ? hexValue(uri[i + 2]) : -1;
		if (likeTinygltf && uri[i] == '+')
			decoded += ' ';
		else if (escape && (likeTinygltf || (high >= 0 && low >= 0)))
		{
			decoded += char(std::max(high, 0) << 4 | std::max(low, 0));
			i += 2;
		}
		else
			decoded += uri[i];
	}
	return decoded;
}

// Whether `path`, its links followed, lies in `folder` or below.
bool inFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
	std::error_code error;
	const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
	const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
	if (error)
		return false;
	const auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
	return mismatch.first == root.end();
}

// Adds the file a buffer's or image's URI names to `files`; false when
// the URI leads outside the model's folder (by "..", an absolute path, a
// link that points elsewhere, or a NUL that would cut the name short).
bool admitUri(const std::string& uri, const std::string& directory, ReadableFiles& files)
{
	if (uri.empty() || tinygltf::IsDataURI(uri))
		return true; // the .glb's own buffer, or data in the URI itself
	const std::string decoded = decodedUri(uri, false);
	const std::filesystem::path relative = std::filesystem::u8path(decoded).lexically_normal();
	const std::filesystem::path folder = std::filesystem::u8path(directory.empty() ? "." : directory);
	if (decoded.find('\0') != std::string::npos || relative.has_root_path()
		|| (!relative.empty() && *relative.begin() == "..") || !inFolder(folder / relative, folder))
		return false;
	files.emplace(decodedUri(uri, true), (std::filesystem::u8path(directory) / relative).u8string());
	return true;
}

// Checks what tinygltf would trust or act on before reading buffers and
// images: the extensions the model requires (those of readableExtensions),
// buffers' lengths, images' buffer views, and URIs, which may name
// only files in the model's folder or below; those are added to `files`.
// Anything else malformed is left to tinygltf to name.
bool checkJson(const nlohmann::json& json, const std::string& directory, ReadableFiles& files, std::string& problem)
{
	const std::vector<std::string>& readable = readableExtensions();
	for (const nlohmann::json& extension : arrayOf(json, "extensionsRequired"))
		if (extension.is_string()
			&& std::find(readable.begin(), readable.end(), extension.get<std::string>()) == readable.end())
		{
			problem = "it requires the extension " + extension.get<std::string>().substr(0, 100)
				+ ", which the loader does not read";
			return false;
		}
	const auto uriOf = [](const nlohmann::json& object) {
		const auto found = object.find("uri");
		return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
	};
	const auto outside = [&problem](const std::string& what, const std::string& uri) {
		problem = what + "'s URI \"" + uri.substr(0, 200) + "\" leads outside the model's folder";
		return false;
	};
	const nlohmann::json &buffers = arrayOf(json, "buffers"), &views = arrayOf(json, "bufferViews"),
						 &images = arrayOf(json, "images");
	for (size_t b = 0; b < buffers.size(); ++b)
	{
		const std::string name = "buffer " + std::to_string(b);
		if (!buffers[b].is_object())
			continue;
		if (wholeNumberOf(buffers[b], "byteLength", 1) == 0)
		{
			problem = name + " holds no bytes (its byteLength is 0)";
			return false;
		}
		if (!admitUri(uriOf(buffers[b]), directory, files))
			return outside(name, uriOf(buffers[b]));
	}
	for (size_t i = 0; i < images.size(); ++i)
	{
		const std::string name = "image " + std::to_string(i);
		if (!images[i].is_object())
			continue;
		if (!admitUri(uriOf(images[i]), directory, files))
			return outside(name, uriOf(images[i]));
		// tinygltf hands the image decoder the view's bytes unchecked.
		const size_t view = wholeNumberOf(images[i], "bufferView", views.size());
		if (view >= views.size() || !views[view].is_object())
			continue;
		const size_t buffer = wholeNumberOf(views[view], "buffer", buffers.size());
		const size_t offset = wholeNumberOf(views[view], "byteOffset", 0);
		const size_t length = wholeNumberOf(views[view], "byteLength", 0);
		const size_t available = buffer < buffers.size() && buffers[buffer].is_object()
			? wholeNumberOf(buffers[buffer], "byteLength", 0) : 0;
		if (offset > available || length > available - offset)
		{
			problem = name + " lies in buffer view " + std::to_string(view)
				+ ", which reaches past the end of its buffer";
			return false;
		}
	}
	return true;
}

// The images the materials' base colour textures show: the only ones drawn.
std::set<int> drawnImages(const nlohmann::json& json)
{
	std::set<int> drawn;
	const nlohmann::json& textures = arrayOf(json, "textures");
	for (const nlohmann::json& material : arrayOf(json, "materials"))
	{
		const nlohmann::json* base = &material;
		for (const char* name : { "pbrMetallicRoughness", "baseColorTexture" })
		{
			const auto found = base->is_object() ? base->find(name) : base->end();
			base = found != base->end() ? &*found : nullptr;
			if (!base)
				break;
		}
		const size_t texture = base && base->is_object() ? wholeNumberOf(*base, "index", textures.size())
														 : textures.size();
		if (texture < textures.size() && textures[texture].is_object())
		{
			const size_t source = wholeNumberOf(textures[texture], "source", size_t(-1));
			if (source <= size_t(std::numeric_limits<int>::max()))
				drawn.insert(int(source));
		}
	}
	return drawn;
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
	std::pair<const char*, size_t> json = jsonOf(bytes, binary);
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

	const std::string directory = std::filesystem::u8path(fileName).parent_path().u8string();
	ReadableFiles readable;
	const nlohmann::json parsed = nlohmann::json::parse(json.first, json.first + json.second, nullptr, false);
	// The parser is handed the JSON without what it cannot read of
	// compressed files.
	nlohmann::json forParser = parsed;
	const std::vector<unsigned char> rewritten = parsed.is_object() && prepareForParser(forParser)
		? withJson(bytes, binary, json.second, forParser.dump()) : std::vector<unsigned char>();
	const std::vector<unsigned char>& file = rewritten.empty() ? bytes : rewritten;
	if (binary && !binaryChunkFits(file))
	{
		problem = "its binary chunk runs past the end of the file";
		return false;
	}
	json = jsonOf(file, binary);
	if (parsed.is_object() && !checkJson(forParser, directory, readable, problem))
		return false;

	tinygltf::TinyGLTF parser;
	tinygltf::FsCallbacks files = { &tinygltf::FileExists, &expandFilePath, &readWholeFile,
		&tinygltf::WriteWholeFile, &readable };
	parser.SetFsCallbacks(files);
	ImageBudget images;
	if (parsed.is_object())
		images.Drawn = drawnImages(parsed);
	parser.SetImageLoader(&decodeImage, &images);
	std::string error, warning;
	// No base folder: expandFilePath gives each admitted name its path.
	try
	{
		if (!(binary
				? parser.LoadBinaryFromMemory(&model, &error, &warning, file.data(), unsigned(file.size()), "")
				: parser.LoadASCIIFromString(&model, &error, &warning, json.first, unsigned(json.second), "")))
		{
			problem = firstLine(error);
			return false;
		}
	}
	catch (const std::exception& exception)
	{
		// tinygltf indexes some data with at(), which throws where it is
		// missing; whatever it throws is a fault of the file.
		problem = std::string("the glTF parser failed on it (") + exception.what() + ")";
		return false;
	}
	if (parsed.is_object() && !decodeCompressedGeometry(parsed, model, problem))
		return false;
	for (size_t i = 0; i < model.images.size(); ++i)
	{
		const tinygltf::Image& image = model.images[i];
		if (image.image.empty() && images.Drawn.count(int(i)))
			notes.push_back("image " + std::to_string(i) + (image.uri.empty() || image.uri.size() > 200
				? std::string() : " (\"" + image.uri + "\")") + " is missing or cannot be decoded");
	}
	return true;
}
} // namespace hwskin
