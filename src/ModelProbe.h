// Trying a model file that the user names before the program loads it.
//
// The engine's model loaders crash on some damaged files, before any code of
// ours could step in. So the file is first loaded by a child process, the
// program itself started with ProbeOption, on a device without a window; a
// crash or a hang there ends only the child, and the program says what
// became of the file and ends cleanly.
#pragma once

#include <irrlicht.h>

#include <iosfwd>
#include <string>

// The command line of the child: ProbeOption FILE.
extern const char* const ProbeOption;

// How long the child may take to load the model (seconds).
const double ProbeSeconds = 30;

// What the child found in a model that loads.
struct ModelFacts
{
	irr::u32 Joints = 0;
	irr::u32 Vertices = 0;
	irr::u32 Frames = 0;
	bool Skinned = false;
	irr::core::aabbox3df Box;
};

// The facts of a loaded model.
ModelFacts factsOf(irr::scene::IAnimatedMesh* mesh);

// When the command line is the child's, loads the file and prints on
// standard output a line with its facts, or why it cannot be used, and
// returns the exit code (0 when it loads); returns -1 for any other
// command line.
int runProbeIfAsked(int argc, const char* const argv[]);

// Tries the model file in a child process. True, with its facts, when it
// loads; false when it does not, with a message naming the file on err.
bool tryModelFile(const std::string& file, ModelFacts& facts, std::ostream& err);
