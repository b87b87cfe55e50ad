// figuregen: writes a small skinned character other than the dwarf (see
// Figure.h), to try the demo and skincheck with.
//
// Usage: figuregen OUT.x [--height H] [--texture FILE] | [--twist DEGREES]
// H is its height in units (default 60, the dwarf's); FILE a texture named in
// the model, to stand beside it. --twist writes the twisted tube instead (see
// Tubes.h), each joint turned by DEGREES at mid-animation.

#include "Figure.h"
#include "Tubes.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
	figure::Options options;
	bool twisted = false;
	float twistDegrees = 0;
	int i = 2;
	for (; i + 1 < argc; i += 2)
	{
		if (strcmp(argv[i], "--height") == 0)
			options.Height = float(atof(argv[i + 1]));
		else if (strcmp(argv[i], "--texture") == 0)
			options.TextureFile = argv[i + 1];
		else if (strcmp(argv[i], "--twist") == 0)
		{
			twisted = true;
			twistDegrees = float(atof(argv[i + 1]));
		}
		else
			break;
	}
	if (argc < 2 || i != argc || !(options.Height > 0))
	{
		std::cerr << "usage: figuregen OUT.x [--height H] [--texture FILE] | [--twist DEGREES]\n";
		return 2;
	}
	std::ofstream out(argv[1], std::ios::binary);
	out << xfile::toText(twisted ? figure::twistedTube(twistDegrees) : figure::swayingTube(options));
	if (!out.flush())
	{
		std::cerr << "figuregen: cannot write " << argv[1] << "\n";
		return 1;
	}
	return 0;
}
