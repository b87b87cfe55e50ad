// The whole character, skeleton, skinned body and march, described for the
// .x writer.
#pragma once

#include "XFile.h"

#include <vector>

// The model refers to its texture as TextureFile.
extern const char* const TextureFile;

xfile::Model describeDwarf();

// The acting dwarf's clips, for its glTF file: Walk (the march), Run and Wave.
std::vector<xfile::AnimationSet> describeActing();
