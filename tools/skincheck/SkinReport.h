// What skincheck reports of a model's skin, read from the joints' weights as
// the engine loaded them.
#pragma once

#include <irrlicht.h>

#include <ostream>

struct SkinReport
{
	irr::u32 Joints = 0;
	irr::u32 Vertices = 0;
	irr::u32 MostInfluences = 0;      // the most joints pulling one vertex
	irr::u32 OverFour = 0;            // vertices pulled by more than four joints
	irr::u32 WeightsOff = 0;          // vertices whose weights do not sum to 1
	irr::u32 Unmoved = 0;             // vertices no joint pulls
};

// The report of a loaded model (a model that is not a skinned mesh has no
// joints and no weights).
SkinReport reportOf(irr::scene::IAnimatedMesh* mesh);

// Prints the report, a line a fact; `paletteSize` is the most joints one
// draw of the vertex program holds.
void printReport(const SkinReport& report, irr::u32 paletteSize, std::ostream& out);
