// Hardware skinning example: a crowd of 42 animated characters, skinned by a
// vertex program fed with the joint matrices, by the engine on the CPU, or
// not at all. The frame rate in the window caption compares the three.
//
// Three questions on the console choose the renderer, the skinning mode and
// the lighting; the option --out-of-step sets every character at its own point
// of the walk, where skinning on the CPU costs per character; --model FILE
// makes the crowd of another character (or, given more than once, of a
// cast), each loaded first in a child process, which hands the program a
// clean copy of it (see ModelProbe.h); --acting has each column do something
// else with the model's clips (the acting dwarf's without --model). The
// model dwarf.x and the vertex programs are read from the working directory.

#include "CommandLine.h"
#include "Acting.h"
#include "Demo.h"
#include <hwskin/Heap.h>
#include <hwskin/SafeLoad.h>

#include <iostream>

int main(int argc, char* argv[])
{
	hwskin::keepHeapResident();
	const int probed = hwskin::runProbeIfAsked(argc, argv);
	if (probed >= 0)
		return probed;
	RunOptions options;
	const int exitCode = readCommandLine(argc, argv, options, std::cout, std::cerr);
	if (exitCode >= 0)
		return exitCode;
	hwskin::CopyFolder copies;
	if (options.Acting && options.Models.empty())
		options.Models.push_back(ActingModel);
	options.ModelNames = options.Models;
	for (std::string& model : options.Models)
		if ((model = hwskin::cleanCopy(model, options.Animation, copies, std::cerr)).empty())
			return 1;
	options = askRunOptions(std::cin, std::cout, options);

	DemoDevice demo(options);
	if (!demo.device() || !demo.buildScene())
		return 1;

	runFrameLoop(demo.device(), options);
	return 0;
}
