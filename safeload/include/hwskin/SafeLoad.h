// Loading a model file that the user names.
//
// The engine's model and image loaders are not memory-safe on damaged files:
// a run that survives one may still have read or written memory it should
// not, and the same file may crash the next run, as the heap happens to be
// laid out. So the program never runs them on the user's file itself. A
// child process, the program started with ProbeOption, loads the file on a
// device without a window, within a deadline and a memory limit, and writes
// a clean copy of what the engine loaded (a binary .x file) and of the textures it
// decoded  into a private folder; the program loads only
// that copy. A crash, a hang or a loader that asks for too much memory ends
// only the child, and the program says what became of the file.
#pragma once

#include <hwskin/Clips.h>
#include <hwskin/Morphs.h>

#include <irrlicht.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace hwskin
{
// The command line of the child: ProbeOption FILE COPY [ANIMATION], COPY the
// .x file to write (its textures go beside it), ANIMATION the one a glTF
// model plays (empty or left out: its first).
extern const char* const ProbeOption;

// How long the child may take to load the model (seconds).
const double ProbeSeconds = 30;

// How much memory the child may take to load it, beyond what it holds when
// it starts (bytes).
const std::size_t ProbeMemory = std::size_t(2) << 30;

// When the command line is the child's, loads the file, writes its clean
// copy and returns the exit code (0 when the copy is
// written; its messages are on standard error); returns -1 for any other
// command line.
int runProbeIfAsked(int argc, const char* const argv[]);

// The private folder that holds the clean copies of the models a program
// loads, made on first use; it is removed, with everything in it, when it
// goes out of scope, and (POSIX) when the program is ended by SIGINT, SIGTERM
// or SIGHUP.
class CopyFolder
{
public:
	CopyFolder() = default;
	~CopyFolder();
	CopyFolder(const CopyFolder&) = delete;
	CopyFolder& operator=(const CopyFolder&) = delete;

	// A new, empty folder inside it for one model; empty when it cannot be made.
	std::string newFolder();

	// Notes the files in it, so that a signal can remove them.
	void noteFiles();

	const std::string& path() const { return Path; }

private:
	std::string Path;
	unsigned Folders = 0;
};

// Loads the model file in a child process and keeps its clean copy in the
// folder. Returns the path of the copy, the file to load in place of the
// user's, with the child's notes (a texture that could not be read) on err;
// or empty, with a message naming the file on err, when the file cannot be
// used.
// `animation` names the animation a glTF model plays (empty: its first); the
// copy holds that one.
std::string cleanCopy(const std::string& file, const std::string& animation, CopyFolder& folder,
	std::ostream& err);

// Loads a model file through the device's mesh cache: a clean copy that
// cleanCopy made (with the numbers its side file keeps exactly), or a file of
// the program's own. Null when the engine reads no model from it, or, with
// `why` saying so, when a text .x file is cut short. `clips`, when given,
// gets the model's clips: a glTF model's animations, or one clip of the whole
// timeline for a model whose file names none. `morphs`, when given, gets its
// morph targets (none for a model without).
irr::scene::IAnimatedMesh* loadModel(irr::IrrlichtDevice* device, const irr::io::path& file, std::string* why = 0,
	ClipList* clips = 0, MorphList* morphs = 0);

// The files beside a clean copy that hold its clips and its morph targets.
std::string clipsFile(const std::string& copy);
std::string morphsFile(const std::string& copy);
} // namespace hwskin
