// The vertex programs built into the library, made from media/ at build time.
#pragma once

#include <cstddef>

namespace hwskin
{
struct BuiltInProgram
{
	const char* FileName;
	const char* Text;
	std::size_t Size;
};

extern const BuiltInProgram BuiltInPrograms[];
extern const unsigned BuiltInProgramCount;
} // namespace hwskin
