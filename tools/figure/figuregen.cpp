// figuregen: writes a small skinned character other than the dwarf (see
// Figure.h), to try the demo and skincheck with.
//
// Usage: figuregen OUT [--height H] [--texture FILE] | [--twist DEGREES] | [--long JOINTS]
//                      [--keys linear|step|cubic] [--buffers embedded|separate]
// H is its height in units (default 60, the dwarf's); FILE a texture named in
// the model, to stand beside it. --twist writes the twisted tube instead (see
// Tubes.h), each joint turned by DEGREES at mid-animation; --long the long
// tube of JOINTS joints and 500 vertices a joint (100: 50,000 vertices). OUT ending in .x is
// written as a .x model; in .glb or .gltf, as glTF (GltfWriter.h) with the
// animation's keys as --keys says (default linear) and, for .gltf, the buffer
// and texture in data URIs (embedded, the default) or in files beside it.

#include "Figure.h"
#include "GltfWriter.h"
#include "Tubes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
	figure::Options options;
	gltf::Options gltfOptions;
	gltfOptions.Packing = gltf::Packing::Embedded;
	int longJoints = 0;
	bool twisted = false;
	float twistDegrees = 0;
	int i = 2;
	for (; i + 1 < argc; i += 2)
	{
		if (strcmp(argv[i], "--height") == 0)
			options.Height = float(atof(argv[i + 1]));
		else if (strcmp(argv[i], "--texture") == 0)
			options.TextureFile = argv[i + 1];
		else if (strcmp(argv[i], "--keys") == 0 && strcmp(argv[i + 1], "linear") == 0)
			gltfOptions.Keys = gltf::Keys::Linear;
		else if (strcmp(argv[i], "--keys") == 0 && strcmp(argv[i + 1], "step") == 0)
			gltfOptions.Keys = gltf::Keys::Step;
		else if (strcmp(argv[i], "--keys") == 0 && strcmp(argv[i + 1], "cubic") == 0)
			gltfOptions.Keys = gltf::Keys::CubicSpline;
		else if (strcmp(argv[i], "--buffers") == 0 && strcmp(argv[i + 1], "separate") == 0)
			gltfOptions.Packing = gltf::Packing::Separate;
		else if (strcmp(argv[i], "--buffers") == 0 && strcmp(argv[i + 1], "embedded") == 0)
			gltfOptions.Packing = gltf::Packing::Embedded;
		else if (strcmp(argv[i], "--long") == 0)
			longJoints = atoi(argv[i + 1]);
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
		std::cerr << "usage: figuregen OUT.x|OUT.glb|OUT.gltf [--height H] [--texture FILE] | [--twist DEGREES] | [--long JOINTS]\n"
					 "                 [--keys linear|step|cubic] [--buffers embedded|separate]\n";
		return 2;
	}
	const xfile::Model model = longJoints > 0 ? figure::longTube(longJoints, longJoints * 25, 20)
		: twisted                              ? figure::twistedTube(twistDegrees)
											   : figure::swayingTube(options);
	const std::filesystem::path file = argv[1];
	bool written;
	if (file.extension() == ".glb" || file.extension() == ".gltf")
	{
		if (file.extension() == ".glb")
			gltfOptions.Packing = gltf::Packing::Binary;
		gltfOptions.TextureDirectory = file.parent_path().empty() ? "." : file.parent_path().string();
		written = gltf::write(model, gltfOptions, file.string());
	}
	else
	{
		std::ofstream out(file, std::ios::binary);
		out << xfile::toText(model);
		written = bool(out.flush());
	}
	if (!written)
	{
		std::cerr << "figuregen: cannot write " << argv[1] << "\n";
		return 1;
	}
	return 0;
}
