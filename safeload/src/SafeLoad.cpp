/*
 * Tries a model in a child process first, so that a crash or a hang in the engine's loader ends
 * only the child. cleanCopy starts the same program again with ProbeOption; there runProbeIfAsked
 * sets the limits and copyModelFile loads the file and writes a binary .x copy with its side
 * files. The parent judges by the exit code and the printed text. loadModel then reads the copy in
 * the program itself and puts back what the .x file does not carry. CopyFolder owns the folders of
 * the copies and must outlive their use, since its destructor deletes them.
 */
#include <hwskin/SafeLoad.h>

#include "ChildProcess.h"
#include "CleanCopy.h"
#include "ModelFile.h"
#include "TextureCopies.h"

#include <hwskin/GltfLoader.h>
#include <hwskin/XLoader.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <random>
#include <set>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace irr;
namespace fs = std::filesystem;

namespace hwskin
{

const char* const ProbeOption = "--probe-model";

namespace
{
// The child's side.

const char* ProbedFile = "";

// Installed as the new handler, so a failed operator new lands here. It must not return, or
// operator new would try again; it exits with 1 and a message that cleanCopy recognises and passes
// on.
void outOfMemory()
{
	fprintf(stderr, "The character model \"%s\" needs more than %u MiB of memory to load: "
		"the file is damaged or too large.\n", ProbedFile, unsigned(ProbeMemory >> 20));
	// _Exit skips the usual clean-up at exit, so the text is flushed by hand.
	fflush(stderr);
	_Exit(1);
}

// The textures the engine could not find or read, from its log; the rest of
// its log is not shown.
class TextureLog : public IEventReceiver
{
public:
	bool OnEvent(const SEvent& event) override
	{
		// False leaves other events to the engine; true, below, tells its logger that the line is
		// dealt with, which keeps it from being printed.
		if (event.EventType != EET_LOG_TEXT_EVENT)
			return false;
		// The engine's words, and what became of the texture.
		const std::pair<const char*, const char*> failures[] = { { "Could not open file of texture: ", "found" },
			{ "Could not load texture: ", "read" } };
		for (const auto& failure : failures)
			if (strncmp(event.LogEvent.Text, failure.first, strlen(failure.first)) == 0)
				Textures.insert({ event.LogEvent.Text + strlen(failure.first), failure.second });
		return true;
	}
	std::set<std::pair<std::string, std::string>> Textures; // the name, and "found" or "read"
};

// The flush makes a late failure, such as a full disk, show in the result instead of being lost
// when the stream closes.
bool writeBytes(const std::string& file, const std::string& bytes)
{
	std::ofstream out(file, std::ios::binary);
	return out.write(bytes.data(), std::streamsize(bytes.size())) && out.flush();
}

// Writes the floats as memory holds them, four bytes each: 10 numbers make 40 bytes.
// restoreNumbers compares that size with what the mesh needs before it copies anything.
bool writeNumbers(const std::string& copy, const std::vector<float>& numbers)
{
	return writeBytes(numbersFile(copy), std::string(reinterpret_cast<const char*>(numbers.data()),
		numbers.size() * sizeof(float)));
}

// Loads the file, copies it and returns the child's exit code: 0 only once the copy and every side
// file it needs are written, else 1 with a message on standard error.
int copyModelFile(const char* file, const std::string& copy, const std::string& animation)
{
	// Must stay the same as the text cleanCopy builds: it searches the output for it to tell these
	// messages from the loader's.
	const std::string named = std::string("The character model \"") + file + "\" ";
	TextureLog log;
	SIrrlichtCreationParameters parameters;
	parameters.DriverType = video::EDT_NULL;
	parameters.LoggingLevel = ELL_WARNING;
	parameters.EventReceiver = &log;
	IrrlichtDevice* device = createDeviceEx(parameters);
	if (!device)
	{
		fprintf(stderr, "%scould not be tried: the engine could not make the device that loads it.\n", named.c_str());
		return 1;
	}
	video::IVideoDriver* driver = device->getVideoDriver();
	TextureCopies* textures = new TextureCopies(driver);
	driver->addExternalImageLoader(textures);
	// The driver holds its own reference, so the pointer stays good for keep and write until the
	// device is dropped.
	textures->drop();
	scene::ISceneManager* smgr = device->getSceneManager();
	ClipList clips;
	MorphList morphs;
	const auto heardClips = [&](const std::string&, const ClipList& heard) { clips = heard; };
	registerGltfLoader(smgr, animation,
		[](GltfMessage, const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); }, heardClips,
		[&](video::ITexture* texture, video::IImage* image) { textures->keep(texture, image); },
		[&](const std::string&, const MorphList& heard) { morphs = heard; });
	registerXLoader(smgr, [](XMessage, const std::string& message) { fprintf(stderr, "%s\n", message.c_str()); },
		heardClips);

	const bool cutShort = isCutShort(device->getFileSystem(), file);
	if (cutShort)
		fprintf(stderr, "%s%s.\n", named.c_str(), CutShort);
	scene::IAnimatedMesh* mesh = cutShort ? 0 : smgr->getMesh(file);
	xfile::Model model;
	TextureFiles textureFiles;
	std::string reason, unwritten;
	int exitCode = 1;
	// The order of the chain matters: write fills textureFiles, copyModel needs those names for
	// the materials and fills the model, and only then is there something to write out.
	if (!mesh)
	{
		if (!cutShort) // a file cut short has been named already
			fprintf(stderr, "%scould not be loaded: the engine read no model from it.\n", named.c_str());
	}
	else if (!textures->write(fs::path(copy).parent_path().string(), textureFiles, unwritten))
		fprintf(stderr, "%scould not be copied for the program to load: cannot write %s.\n", named.c_str(),
			unwritten.c_str());
	else if (!copyModel(mesh, textureFiles, model, reason))
		fprintf(stderr, "%scould not be copied for the program to load: %s.\n", named.c_str(), reason.c_str());
	else if (model.Meshes.empty())
		fprintf(stderr, "%sholds no vertices: there is nothing to draw.\n", named.c_str());
	else if (!writeBytes(copy, copyBytes(model)) || !writeNumbers(copy, numbersAsLoaded(model))
		|| !writeBytes(materialTypesFile(copy), materialTypes(mesh))
		|| (!clips.empty() && !writeBytes(clipsFile(copy), clipsText(clips)))
		|| (!morphs.empty() && !writeBytes(morphsFile(copy), morphsText(morphs))))
		fprintf(stderr, "%scould not be copied for the program to load: cannot write %s.\n", named.c_str(),
			copy.c_str());
	else
		exitCode = 0;
	// A missing texture does not change the exit code; cleanCopy shows these lines beside a good
	// copy too.
	for (const auto& texture : log.Textures)
		fprintf(stderr, "The texture \"%s\" of the character model \"%s\" could not be %s: "
			"the model is drawn without it.\n", texture.first.c_str(), file, texture.second.c_str());
	device->drop();
	return exitCode;
}

// The program's side.

// The files of the copy folder, deepest first, for a signal to remove.
std::vector<std::string> NotedFiles;

#ifndef _WIN32
// unlink and rmdir may be called in a signal handler.
void removeNotedFiles(int signal)
{
	// unlink fails on a folder, and rmdir needs it empty, hence the deepest-first order of the
	// list.
	for (const std::string& file : NotedFiles)
		if (unlink(file.c_str()) != 0)
			rmdir(file.c_str());
	// With the default action back in place, raising the signal again ends the program as that
	// signal normally would.
	std::signal(signal, SIG_DFL);
	std::raise(signal);
}
#endif

// What can be told of the file without loading it; empty when it may load.
std::string fileProblem(const std::string& file)
{
	std::error_code error;
	const fs::file_status status = fs::status(file, error);
	if (!fs::exists(status))
		return "does not exist";
	if (fs::is_directory(status))
		return "is a directory, not a model file";
	if (!std::ifstream(file))
		return "cannot be read";
	// When the size cannot be told, file_size returns the largest value, not 0, so such a file is
	// not called empty.
	if (fs::file_size(file, error) == 0)
		return "is empty";
	return "";
}
} // namespace

// Returns -1 when this run is not a child, so the caller goes on as usual; otherwise the exit
// code. The arguments after the option are the file, the copy and, optionally, the animation.
int runProbeIfAsked(int argc, const char* const argv[])
{
	if ((argc != 4 && argc != 5) || strcmp(argv[1], ProbeOption) != 0)
		return -1;
	endQuietlyOnCrash();
	ProbedFile = argv[2];
	// Set before the limit, so that the first allocation to hit it already gets the message.
	std::set_new_handler(outOfMemory);
	limitMemory(ProbeMemory);
	return copyModelFile(argv[2], argv[3], argc == 5 ? argv[4] : "");
}

CopyFolder::~CopyFolder()
{
	NotedFiles.clear();
	std::error_code error;
	if (!Path.empty())
		fs::remove_all(Path, error);
}

// Makes the private folder on the first call and a numbered one inside it on each call, so
// a/hero.x and b/hero.x become 1/hero.x and 2/hero.x. Empty when a folder cannot be made.
std::string CopyFolder::newFolder()
{
	std::error_code error;
	if (Path.empty())
	{
		// A name no one can guess, readable by its owner alone.
		std::random_device random;
		for (int attempt = 0; attempt < 16 && Path.empty(); ++attempt)
		{
			const fs::path folder = fs::temp_directory_path(error) / ("hwskinning-" + std::to_string(random()));
			// create_directory is false for a name already taken, which leads to another attempt
			// with a new number.
			if (!error && fs::create_directory(folder, error))
			{
				fs::permissions(folder, fs::perms::owner_all, error);
				Path = folder.string();
			}
		}
		if (Path.empty())
			return "";
#ifndef _WIN32
		for (int signal : { SIGINT, SIGTERM, SIGHUP })
			std::signal(signal, removeNotedFiles);
#endif
	}
	const fs::path folder = fs::path(Path) / std::to_string(++Folders);
	return fs::create_directory(folder, error) ? folder.string() : "";
}

// Lists the whole private folder afresh, earlier copies included, so it has to be called again
// after each child has written.
void CopyFolder::noteFiles()
{
	std::vector<std::string> files;
	std::error_code error;
	for (fs::recursive_directory_iterator i(Path, error), end; !error && i != end; i.increment(error))
		files.push_back(i->path().string());
	files.push_back(Path);
	// Longer paths first: a folder's files before the folder.
	std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
		// A path inside a folder is always longer than the folder's own, so comparing lengths is
		// enough.
		return a.size() > b.size();
	});
	NotedFiles = files;
}

std::string cleanCopy(const std::string& file, const std::string& animation, CopyFolder& folder, std::ostream& err)
{
	const std::string named = "The character model \"" + file + "\" ";
	const std::string problem = fileProblem(file);
	if (!problem.empty())
	{
		err << named << problem << ".\n";
		return "";
	}
	const std::string copyFolder = folder.newFolder();
	if (copyFolder.empty())
	{
		err << named << "could not be copied for the program to load: no private folder could be made in "
			<< fs::temp_directory_path().string() << ".\n";
		return "";
	}
	// The copy keeps the file's name, so that messages about it still name it.
	const fs::path name = fs::path(file).filename();
	// The extension makes the engine choose its .x reader: hero.x keeps its name, hero.b3d becomes
	// hero.b3d.x.
	const std::string copy = (fs::path(copyFolder) / (name.extension() == ".x" ? name.string() : name.string() + ".x")).string();
	const ChildResult child = runChild({ thisProgram(), ProbeOption, file, copy, animation }, ProbeSeconds);
	// Done before the result is looked at, so that what a failed child left behind is listed too.
	folder.noteFiles();
	std::error_code error;
	// Success needs a normal end, code 0 and the copy itself; anything else is explained below and
	// gives an empty path.
	if (child.End == ChildResult::Exited && child.Code == 0 && fs::exists(copy, error))
	{
		err << child.Output;
		return copy;
	}
	switch (child.End)
	{
	case ChildResult::NotStarted:
		err << named << "could not be tried: the program could not start itself to load it.\n";
		break;
	case ChildResult::Signalled:
		err << named << "made the engine's model loader crash (" << crashName(child.Code)
			<< "): the file is damaged or not a model the engine reads.\n";
		break;
	case ChildResult::TimedOut:
		err << named << "did not load within " << ProbeSeconds << " seconds: the file is damaged or too large.\n";
		break;
	case ChildResult::Exited:
		// The child's own messages name the file; anything else is the loader's.
		if (child.Output.find(named) != std::string::npos)
			err << child.Output;
		else
			err << named << "made the engine's model loader fail (exit code " << child.Code
				<< "): the file is damaged or not a model the engine reads.\n";
		break;
	}
	return "";
}

std::string clipsFile(const std::string& copy)
{
	return copy + ".clips";
}

std::string morphsFile(const std::string& copy)
{
	return copy + ".morphs";
}

// Serves both a clean copy and a file of the program's own. Returns null when the file is cut
// short, with the reason in `why`, or when the engine reads no model; `why`, `clips` and `morphs`
// may be null.
scene::IAnimatedMesh* loadModel(IrrlichtDevice* device, const io::path& file, std::string* why, ClipList* clips,
	MorphList* morphs)
{
	if (isCutShort(device->getFileSystem(), file))
	{
		if (why)
			*why = CutShort;
		return 0;
	}
	scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(file);
	if (mesh)
	{
		// Both look for side files by the copy's name and leave the mesh alone when there are
		// none.
		restoreNumbers(mesh, file.c_str());
		restoreMaterialTypes(mesh, file.c_str());
	}
	if (clips)
	{
		// A copy's side file is the child's; a file of the program's own has
		// none, and its one clip is its timeline.
		std::ifstream in(clipsFile(file.c_str()), std::ios::binary);
		// A missing file reads as empty text, which leads to the single clip of the whole
		// timeline.
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		clips->clear();
		if (mesh && (text.empty() || !readClips(text, *clips) || clips->empty()))
			*clips = { wholeTimeline(mesh) };
	}
	if (morphs)
	{
		std::ifstream in(morphsFile(file.c_str()), std::ios::binary);
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		morphs->clear();
		// Morphs have no such substitute: when readMorphs fails, the list is handed back empty.
		if (mesh && !readMorphs(text, mesh, *morphs))
			morphs->clear();
	}
	return mesh;
}
} // namespace hwskin
