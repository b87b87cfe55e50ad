// hwskinposes: what posing a crowd costs the CPU a frame.
//
//   hwskinposes [--model FILE] [--sizes 42,672] [--frames N] [--rounds N]
//
// For each crowd size, times posing the crowd in each way PosingCost.h
// names, and prints CSV: the way, the characters, the median, fastest and slowest
// milliseconds a frame over the rounds, and the poses computed a frame. Run
// it in the build directory (the dwarf is its default model); exit code 2
// when the model cannot be loaded or the arguments are wrong.

#include "PosingCost.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace
{
const char* const Usage = "Usage: hwskinposes [--model FILE] [--sizes 42,672] [--frames N] [--rounds N]\n";

struct Settings
{
	std::string Model = "dwarf.x";
	std::vector<u32> Sizes = { 42, 672 };
	u32 Frames = 100, Rounds = 5;
};

bool readArguments(int argc, char** argv, Settings& settings)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (i + 1 >= argc)
			return false;
		const char* value = argv[++i];
		char* end = 0;
		if (argument == "--model")
			settings.Model = value;
		else if (argument == "--frames" && (settings.Frames = u32(strtoul(value, &end, 10))) > 0 && !*end)
			continue;
		else if (argument == "--rounds" && (settings.Rounds = u32(strtoul(value, &end, 10))) > 0 && !*end)
			continue;
		else if (argument == "--sizes")
		{
			settings.Sizes.clear();
			for (const char* at = value; *at;)
			{
				const unsigned long size = strtoul(at, &end, 10);
				if (end == at || size == 0 || (*end && *end != ','))
					return false;
				settings.Sizes.push_back(u32(size));
				at = *end ? end + 1 : end;
			}
		}
		else
			return false;
	}
	return !settings.Sizes.empty();
}

} // namespace

int main(int argc, char** argv)
{
	Settings settings;
	if (!readArguments(argc, argv, settings))
	{
		std::fputs(Usage, stderr);
		return 2;
	}
	std::vector<std::vector<posing::Timing>> bySize;
	std::string why;
	if (!posing::timePosing(settings.Model, settings.Sizes, settings.Frames, settings.Rounds, bySize, why))
	{
		std::fprintf(stderr, "hwskinposes: %s.\n", why.c_str());
		return 2;
	}
	std::printf("way,characters,ms a frame,fastest,slowest,poses a frame\n");
	for (size_t s = 0; s < bySize.size(); ++s)
		for (int way = 0; way < posing::Ways; ++way)
		{
			const posing::Timing& t = bySize[s][size_t(way)];
			std::printf("%s,%u,%.3f,%.3f,%.3f,%.1f\n", posing::WayNames[way], settings.Sizes[s], t.Ms, t.Fastest,
				t.Slowest, t.Poses);
		}
	return 0;
}
