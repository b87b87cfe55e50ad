/*
 * Makes a uniquely named directory under the system's temporary path and deletes its tree on
 * destruction; WorkingCopy then fills that directory from buildDirectory().
 */
#include "TemporaryDirectory.h"

#include "DemoProcess.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory()
{
	std::string name = (fs::temp_directory_path() / "demo-test-XXXXXX").string();
	// mkdtemp fills in the six X's in place, so it needs this writable buffer.
	if (!mkdtemp(name.data()))
		throw std::runtime_error("no temporary directory");
	Directory = name;
}

TemporaryDirectory::~TemporaryDirectory()
{
	std::error_code ignored;
	fs::remove_all(Directory, ignored);
}

WorkingCopy::WorkingCopy()
{
	// If a copy throws, the finished base is still destroyed, which removes the directory.
	for (const char* name : { "dwarf.x", "dwarf.tga", "HWSkinV.glsl", "HWSkinV_lights.glsl", "HWSkinMorphs.glsl", "HWSkin.hlsl" })
		fs::copy_file(fs::path(buildDirectory()) / name, file(name));
}

std::string readFile(const fs::path& file)
{
	std::ifstream in(file, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::string& text)
{
	std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}
