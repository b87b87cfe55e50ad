// figuregen: writes a small skinned character other than the dwarf (see
// Figure.h), to try the demo and skincheck with.
//
// Usage: figuregen OUT.x [--height H] [--texture FILE]
// H is its height in units (default 60, the dwarf's); FILE a texture named in
// the model, to stand beside it.

#include "Figure.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
	figure::Options options;
	int i = 2;
	for (; i + 1 < argc; i += 2)
	{
		if (strcmp(argv[i], "--height") == 0)
			options.Height = float(atof(argv[i + 1]));
		else if (strcmp(argv[i], "--texture") == 0)
			options.TextureFile = argv[i + 1];
		else
			break;
	}
	if (argc < 2 || i != argc || !(options.Height > 0))
	{
		std::cerr << "usage: figuregen OUT.x [--height H] [--texture FILE]\n";
		return 2;
	}
	std::ofstream out(argv[1], std::ios::binary);
	out << xfile::toText(figure::swayingTube(options));
	if (!out.flush())
	{
		std::cerr << "figuregen: cannot write " << argv[1] << "\n";
		return 1;
	}
	return 0;
}
