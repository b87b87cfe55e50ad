// A small skinned character of any size, for trying the demo with a model
// other than the dwarf: a striped tube, wide at the foot and closed at the
// top, that sways from side to side, bent by a chain of three joints (Base, Middle, Top), each vertex
// pulled by at most two of them, its weights summing to 1.
#pragma once

#include "XFile.h"

#include <string>

namespace figure
{

struct Options
{
	float Height = 60; // from the ground (y = 0) to the top
	// A texture beside the model, by name; empty: striped vertex colours.
	std::string TextureFile;
};

xfile::Model swayingTube(const Options& options);

} // namespace figure
