/*
 * Fills RunOptions in two steps, first from the program's arguments, then from three
 * single-character answers. The second step takes the options by value and returns them with only
 * the three keys replaced, so what the arguments set is kept. The caller asks the questions only
 * when the first step returns -1; any other result is the program's exit code.
 */
#include "CommandLine.h"

#include <istream>
#include <ostream>
#include <string>

namespace
{
// Prints a prompt, making sure it is on the console before the answer is read.
char ask(std::istream& in, std::ostream& out, const char* prompt)
{
	out << prompt << std::flush;
	// Stays 0 when the input has ended; that matches no choice, so the demo goes on with OpenGL,
	// the engine's skinning and no lighting. Reading skips white space and takes one character, so
	// "121" typed at the first prompt answers all three.
	char answer = 0;
	in >> answer;
	return answer;
}
} // namespace

const char* const CommandLineUsage =
	"Usage: hwskinning [--model FILE] [--animation NAME] [--out-of-step] [--dual-quaternion]\n"
	"                  [--shadows] [--lod] [--acting] [--help]\n"
	"  --model FILE       the crowd is made of this character (.x, .b3d, .ms3d, .gltf\n"
	"                     or .glb, with its textures beside it), framed by its size;\n"
	"                     without it dwarf.x from the working directory. Given more\n"
	"                     than once, the crowd's columns take the models in turn,\n"
	"                     each scaled to stand as tall as the first\n"
	"  --animation NAME   the clip a model plays, a glTF animation or a .x\n"
	"                     AnimationSet (without it its first)\n"
	"  --out-of-step      every character starts at its own point of the walk and\n"
	"                     walks at its own pace (without it the whole crowd walks in\n"
	"                     step)\n"
	"  --dual-quaternion  hardware skinning blends the joints as dual quaternions,\n"
	"                     which keeps twisting limbs round (without it linearly, as\n"
	"                     the engine does); a model whose joints scale or shear is\n"
	"                     blended linearly\n"
	"  --shadows          the crowd stands on a ground and casts stencil shadows from\n"
	"                     one of the lights\n"
	"  --lod              each character is drawn at a level of detail chosen by its\n"
	"                     size on the screen (without it every one at full detail)\n"
	"  --acting           each column of the crowd does something else with the\n"
	"                     model's clips: walks, runs, blends the two by a speed that\n"
	"                     rises and falls, or waves over the walk; without --model\n"
	"                     the crowd is the acting dwarf (dwarf-acting.glb)\n"
	"  --help             prints this text\n"
	"The renderer, the skinning and the lighting are asked on the console.\n";

int readCommandLine(int argc, const char* const argv[], RunOptions& options,
	std::ostream& out, std::ostream& err)
{
	// The first argument that ends the program decides the exit code: "--help --bogus" returns 0,
	// "--bogus --help" returns 2. Options before it are already stored by then.
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		// An option with a value takes the next argument whatever it looks like: "--model --lod"
		// names a file "--lod". As the last argument it fails the i + 1 < argc test and reaches
		// the message below. Repeated, --model adds to the list, while --animation keeps the last
		// name.
		if (argument == "--out-of-step")
			options.OutOfStep = true;
		else if (argument == "--dual-quaternion")
			options.DualQuaternion = true;
		else if (argument == "--shadows")
			options.Shadows = true;
		else if (argument == "--lod")
			options.LevelsOfDetail = true;
		else if (argument == "--acting")
			options.Acting = true;
		else if (argument == "--model" && i + 1 < argc)
			options.Models.push_back(argv[++i]);
		else if (argument == "--animation" && i + 1 < argc)
			options.Animation = argv[++i];
		else if (argument == "--model" || argument == "--animation")
		{
			err << "The option " << argument << (argument == "--model" ? " needs a model file.\n"
				: " needs an animation name.\n") << CommandLineUsage;
			return 2;
		}
		else if (argument == "--help")
		{
			out << CommandLineUsage;
			return 0;
		}
		else
		{
			err << "Unknown option \"" << argument << "\".\n" << CommandLineUsage;
			return 2;
		}
	}
	return -1;
}

RunOptions askRunOptions(std::istream& in, std::ostream& out, RunOptions options)
{
	options.DriverKey = ask(in, out, "Dx or Ogl?\n1.Dx\n2.Ogl\n");
	options.SkinningKey = ask(in, out,
		"Activate the hardware skinning?\n1.Yes\n2.No\n3.Disable skinning\n");
	options.LightingKey = ask(in, out, "Enable Lighting?\n1.Yes\n2.No\n");
	return options;
}
