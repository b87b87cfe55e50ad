// Damaged copies of the project's characters, made with a fixed seed, in the
// text and the binary .x form and as .b3d: the engine's loaders alone crash
// on some of them in every form, and every one goes through the demo,
// skincheck and the benchmark, which end by themselves, never by a signal,
// and name the file whenever they end with an error.

#include "B3dWriter.h"
#include "ChildProcess.h"
#include <hwskin/SafeLoad.h>
#include "XBinary.h"
#include "support/DemoProcess.h"
#include "support/FixtureModels.h"
#include "support/Fixtures.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <irrlicht.h>

#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace irr;
using namespace hwskin;
namespace fs = std::filesystem;

namespace
{
// Damaged copies of each character in each form; the dwarf, ten times the
// others' size, takes longest.
int copiesOf(const Character& character)
{
	return std::string(character.Name) == "dwarf" ? 8 : 31;
}

// The forms the engine reads a character in: their names and the file's bytes.
struct Form
{
	const char* Name;
	const char* Extension;
	std::string (*Bytes)(const xfile::Model& model);
};

const Form Forms[] = {
	{ "txt", ".x", [](const xfile::Model& model) { return xfile::toText(model); } },
	{ "bin", ".x", [](const xfile::Model& model) { return xfile::toBinary(xfile::toText(model)); } },
	{ "b3d", ".b3d", b3d::toB3d },
};

// The form of a file of the corpus, by its name ("figure-b3d-7.b3d": "b3d").
std::string formOf(const std::string& file)
{
	const std::string stem = fs::path(file).stem().string();
	const size_t first = stem.find('-'), last = stem.rfind('-');
	return stem.substr(first + 1, last - first - 1);
}

// A few bytes of the file changed: a digit turned into another, a number
// made huge, a byte turned into any other, a few bytes left out or written
// twice.
std::string damaged(std::string bytes, std::mt19937& random)
{
	const int damages = 1 + int(random() % 3);
	for (int d = 0; d < damages; ++d)
	{
		const size_t at = 16 + random() % (bytes.size() - 32); // past the header
		const size_t length = 1 + random() % 16;
		const size_t digit = bytes.find_first_of("0123456789", at);
		switch (random() % 5)
		{
		case 0:
			if (digit != std::string::npos)
				bytes[digit] = char('0' + random() % 10);
			break;
		case 1:
			if (digit != std::string::npos)
				bytes.replace(digit, bytes.find_first_not_of("0123456789", digit) - digit, "99999999");
			break;
		case 2:
			bytes[at] = char(random() % 256);
			break;
		case 3:
			bytes.erase(at, length);
			break;
		default:
			bytes.insert(at, bytes.substr(at, length));
			break;
		}
	}
	return bytes;
}

// The corpus, written into the folder; the files' paths.
std::vector<std::string> writeCorpus(const TemporaryDirectory& folder)
{
	std::mt19937 random(23);
	std::vector<std::string> files;
	for (const Character& character : projectCharacters())
	{
		for (const Form& form : Forms)
		{
			const std::string bytes = form.Bytes(character.Model);
			for (int c = 0; c < copiesOf(character); ++c)
			{
				const std::string name = std::string(character.Name) + "-" + form.Name + "-" + std::to_string(c) + form.Extension;
				writeFile(folder.file(name.c_str()), damaged(bytes, random));
				files.push_back(folder.file(name.c_str()).string());
			}
		}
	}
	return files;
}

// Whether the engine's loader alone, in a process of its own with the
// memory the program's child may take, crashes on the file. Its allocation
// that fails, or its loop over a huge count that the alarm ends, is no crash.
bool crashesTheEnginesLoader(const std::string& file)
{
	const pid_t pid = fork();
	if (pid == 0)
	{
		limitMemory(hwskin::ProbeMemory);
		alarm(10);
		try
		{
			IrrlichtDevice* device = createDevice(video::EDT_NULL);
			device->getLogger()->setLogLevel(ELL_NONE);
			device->getSceneManager()->getMesh(file.c_str());
		}
		catch (...)
		{
			_exit(3);
		}
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
#ifdef __SANITIZE_ADDRESS__
	// The address sanitizer reports a crash, and ends the process with its exit code.
	if (WIFEXITED(status) && WEXITSTATUS(status) == 66)
		return true;
#endif
	return WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM;
}

class Corpus : public ::testing::Test
{
protected:
	TemporaryDirectory Folder;
	const std::vector<std::string> Files = writeCorpus(Folder);
};
} // namespace

TEST(BinaryForm, LoadsAsTheTextDoes)
{
	TemporaryDirectory folder;
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	for (const Character& character : projectCharacters())
	{
		writeFile(folder.file("text.x"), xfile::toText(character.Model));
		writeFile(folder.file("binary.x"), xfile::toBinary(xfile::toText(character.Model)));
		scene::ISkinnedMesh* text = static_cast<scene::ISkinnedMesh*>(
			device->getSceneManager()->getMesh(folder.file("text.x").c_str()));
		scene::ISkinnedMesh* binary = static_cast<scene::ISkinnedMesh*>(
			device->getSceneManager()->getMesh(folder.file("binary.x").c_str()));
		ASSERT_TRUE(text && binary) << character.Name;
		EXPECT_EQ(text->getMeshBuffer(0)->getVertexCount(), binary->getMeshBuffer(0)->getVertexCount());
		EXPECT_EQ(text->getMeshBuffer(0)->getIndexCount(), binary->getMeshBuffer(0)->getIndexCount());
		EXPECT_EQ(text->getJointCount(), binary->getJointCount());
		EXPECT_EQ(text->getFrameCount(), binary->getFrameCount());
		EXPECT_EQ(text->getBoundingBox(), binary->getBoundingBox()) << character.Name;
		device->getSceneManager()->getMeshCache()->clear();
	}
	device->drop();
}

TEST_F(Corpus, HoldsFilesOnWhichTheEnginesLoaderAloneCrashesInEveryForm)
{
	EXPECT_GE(Files.size(), 200u);
	std::map<std::string, int> crashing;
	for (const std::string& file : Files)
		crashing[formOf(file)] += crashesTheEnginesLoader(file);
	for (const Form& form : Forms)
	{
		std::cout << crashing[form.Name] << " files of the form " << form.Name << " crash the engine's loader.\n";
		EXPECT_GE(crashing[form.Name], 2) << form.Name;
	}
}

namespace
{
// How a program ended on a file of the corpus, when that is wrong: by a
// signal, by its deadline, or with an error that does not name the file.
std::string wrongEnding(const std::string& program, const std::string& file, bool timedOut, bool signalled,
	int exitCode, const std::string& output)
{
	if (timedOut)
		return program + " did not end on " + file + "\n";
	if (signalled)
		return program + " ended by a signal on " + file + ":\n" + output;
	if (exitCode != 0 && output.find(fs::path(file).filename().string()) == std::string::npos)
		return program + " ended with exit code " + std::to_string(exitCode) + " on " + file
			+ " without naming it:\n" + output;
	return "";
}

std::string wrongEnding(const std::string& program, const std::string& file, const ChildResult& run)
{
	return wrongEnding(program, file, run.End == ChildResult::TimedOut || run.End == ChildResult::NotStarted,
		run.End == ChildResult::Signalled, run.Code, run.Output);
}

// The file drawn by skincheck, the benchmark and the demo (its window found,
// then closed); what went wrong, or empty.
std::string drawnByEveryProgram(const std::string& file, const std::string& out)
{
	std::string wrong = wrongEnding("skincheck drawing", file,
		runChild({ buildDirectory() + "/skincheck", file, "--out", out }, 120));
	wrong += wrongEnding("the benchmark drawing", file, runChild({ buildDirectory() + "/hwskinbench", "--frames",
		"1", "--warmup", "0", "--repeat", "1", "--sizes", "1", "--out", out, "--model", file }, 300));
	DemoProcess demo("3\n2\n2\n", "", "", { "--model", file });
	const unsigned long window = demo.findWindow(60);
	if (!window)
		wrong += "the demo showed no window for " + file + ":\n" + demo.errors();
	else
		demo.close(window);
	const int exitCode = demo.wait(60);
	return wrong + wrongEnding("the demo drawing", file, exitCode == -1, false, exitCode, demo.errors());
}
} // namespace

// Every file goes through every program up to where the program has loaded
// the file's clean copy or refused the file, which is where the copy step
// ends: skincheck asked for a frame far beyond any animation loads the copy
// and says that the frame is beyond it; the benchmark given an output
// folder that does not exist makes the copy and says it cannot write there;
// the demo without a display makes the copy and says it has no window.
// Drawing a clean copy is the well-formed path; the first file of each
// character and form whose copy is made is drawn by all three as well.
TEST_F(Corpus, EveryProgramEndsOnEveryFileAndNamesItInItsErrors)
{
	TemporaryDirectory out;
	const std::string missing = out.path() + "/missing";
	std::string wrong;
	std::set<std::string> drawnKinds;
	int copied = 0;
	for (const std::string& file : Files)
	{
		// The three programs side by side.
		auto checking = std::async(std::launch::async, [&] {
			return runChild({ buildDirectory() + "/skincheck", file, "--frame", "1e9" }, 120);
		});
		auto benchmarking = std::async(std::launch::async, [&] {
			return runChild({ buildDirectory() + "/hwskinbench", "--sizes", "1", "--out", missing, "--model", file }, 120);
		});
		DemoProcess demo("3\n2\n2\n", "", "DISPLAY=", { "--model", file });
		const int exitCode = demo.wait(120);
		const ChildResult check = checking.get();
		const ChildResult bench = benchmarking.get();

		wrong += wrongEnding("skincheck", file, check);
		const bool copyLoaded = check.Output.find("is beyond the animation of") != std::string::npos;
		copied += copyLoaded;
		if (bench.Output.find("Cannot write " + missing) == std::string::npos)
			wrong += wrongEnding("the benchmark", file, bench);
		else if (!copyLoaded)
			wrong += "the benchmark made a copy that skincheck did not load of " + file + "\n";

		if (demo.errors().find("Could not open a 640x480 OpenGL window") == std::string::npos)
			wrong += wrongEnding("the demo", file, exitCode == -1, false, exitCode, demo.errors());

		const std::string kind = fs::path(file).stem().string().substr(0, fs::path(file).stem().string().rfind('-'));
		if (copyLoaded && drawnKinds.insert(kind).second)
			wrong += drawnByEveryProgram(file, out.path());
	}
	EXPECT_EQ("", wrong);
	EXPECT_EQ(projectCharacters().size() * std::size(Forms), drawnKinds.size()) << "a file of every character and form is drawn";
	std::cout << copied << " of " << Files.size() << " files have a clean copy.\n";
}
