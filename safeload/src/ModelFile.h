// Checks of the character model file made before the engine loads it.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
// True for a text .x model whose blocks do not all close:
// the engine's loader would draw whatever such a file holds.
bool isCutShort(irr::io::IFileSystem* fileSystem, const irr::io::path& name);

// Why such a file is not loaded, for messages.
const char* const CutShort = "is cut short: its blocks do not all close";
} // namespace hwskin
