/*
 * Has a second process load a model and hand its facts back as one line of text. tryModelFile
 * first rules out files that plainly cannot load, then starts this same program with ProbeOption;
 * there runProbeIfAsked loads the file, prints the facts and gives the exit code. The parent
 * accepts the model on exit code 0 with a readable facts line, and otherwise words its message by
 * how the child ended. A program that calls tryModelFile must therefore call runProbeIfAsked early
 * in its main, and end with the code it returns unless that is -1.
 */
#include "ModelProbe.h"

#include "ChildProcess.h"
#include "HWSkinCB.h"
#include "ModelFile.h"
#include "ModelLoaders.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace irr;

const char* const ProbeOption = "--probe-model";

namespace
{
// Starts the facts line, so that readFacts can pick it out from whatever else the child printed.
const char* const FactsWord = "model";

// The child's side: its messages and its facts go to the parent.
int probeModel(const char* file)
{
	SIrrlichtCreationParameters parameters;
	parameters.DriverType = video::EDT_NULL;
	parameters.LoggingLevel = ELL_NONE;
	IrrlichtDevice* device = createDeviceEx(parameters);
	if (!device)
		return 1;
	registerModelLoaders(device->getSceneManager());
	const bool cutShort = isCutShort(device->getFileSystem(), file);
	scene::IAnimatedMesh* mesh = cutShort ? 0 : device->getSceneManager()->getMesh(file);
	// Default facts have no vertices, so a file that gave no mesh and a mesh without vertices both
	// keep exit code 1.
	const ModelFacts facts = mesh ? factsOf(mesh) : ModelFacts();
	int exitCode = 1;
	if (facts.Vertices > 0)
	{
		const core::aabbox3df& box = facts.Box;
		// Nine significant digits bring a float back exactly when the text is read again. Skinned
		// goes out as 0 or 1, which reading into a bool accepts. The order of the values must
		// match readFacts.
		printf("%s %u %u %u %d %.9g %.9g %.9g %.9g %.9g %.9g\n", FactsWord, facts.Joints, facts.Vertices,
			facts.Frames, facts.Skinned, box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z, box.MaxEdge.X,
			box.MaxEdge.Y, box.MaxEdge.Z);
		exitCode = 0;
	}
	else if (mesh)
		fprintf(stderr, "The character model \"%s\" holds no vertices: there is nothing to draw.\n", file);
	else if (!cutShort) // a file cut short has been named already
		fprintf(stderr, "The character model \"%s\" could not be loaded: the engine read no model from it.\n", file);
	fflush(stdout);
	device->drop();
	return exitCode;
}

// The child's facts line, or false when there is none.
bool readFacts(const std::string& output, ModelFacts& facts)
{
	std::istringstream lines(output);
	for (std::string line; std::getline(lines, line);)
	{
		// A stream for each line keeps a failed read from spoiling the next one. A facts line that
		// stops short has already changed facts, so they count only after true.
		std::istringstream words(line);
		std::string word;
		core::aabbox3df& box = facts.Box;
		if (words >> word && word == FactsWord
			&& words >> facts.Joints >> facts.Vertices >> facts.Frames >> facts.Skinned >> box.MinEdge.X
				>> box.MinEdge.Y >> box.MinEdge.Z >> box.MaxEdge.X >> box.MaxEdge.Y >> box.MaxEdge.Z)
			return true;
	}
	return false;
}

// What can be told of the file without loading it; empty when it may load.
std::string fileProblem(const std::string& file)
{
	namespace fs = std::filesystem;
	std::error_code error;
	const fs::file_status status = fs::status(file, error);
	if (!fs::exists(status))
		return "does not exist";
	// Asked before the file is opened, because on Linux opening a directory for reading can
	// succeed.
	if (fs::is_directory(status))
		return "is a directory, not a model file";
	if (!std::ifstream(file))
		return "cannot be read";
	if (fs::file_size(file, error) == 0)
		return "is empty";
	return "";
}
} // namespace

ModelFacts factsOf(scene::IAnimatedMesh* mesh)
{
	ModelFacts facts;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		facts.Vertices += mesh->getMesh(0)->getMeshBuffer(b)->getVertexCount();
	// A static .x model is a skinned mesh too, so Skinned can be true with 0 joints.
	if (scene::ISkinnedMesh* skinned = skinnedMeshOf(mesh))
	{
		facts.Skinned = true;
		facts.Joints = skinned->getJointCount();
	}
	facts.Frames = mesh->getFrameCount();
	facts.Box = mesh->getBoundingBox();
	return facts;
}

int runProbeIfAsked(int argc, const char* const argv[])
{
	if (argc != 3 || strcmp(argv[1], ProbeOption) != 0)
		return -1;
	endQuietlyOnCrash();
	return probeModel(argv[2]);
}

bool tryModelFile(const std::string& file, ModelFacts& facts, std::ostream& err)
{
	const std::string named = "The character model \"" + file + "\" ";
	const std::string problem = fileProblem(file);
	if (!problem.empty())
	{
		err << named << problem << ".\n";
		return false;
	}
	const ChildResult child = runChild({ thisProgram(), ProbeOption, file }, ProbeSeconds);
	if (child.End == ChildResult::Exited && child.Code == 0 && readFacts(child.Output, facts))
		return true;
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
	// Also reached with exit code 0, when the output held no readable facts line.
	case ChildResult::Exited:
		// The child's own messages name the file (a loader's may name it by its
		// full path first); anything else is the loader's.
		if (child.Output.find(named) != std::string::npos)
			err << child.Output;
		else
			err << named << "made the engine's model loader fail (exit code " << child.Code
				<< "): the file is damaged or not a model the engine reads.\n";
		break;
	}
	return false;
}
