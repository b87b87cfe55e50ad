// libFuzzer target: the scanner that finds a text .x file's AnimationSets,
// on any bytes. Built by scripts/fuzz.sh with clang, AddressSanitizer and
// UndefinedBehaviorSanitizer, which catch a read past the input.

#include "XAnimationSets.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const hwskin::XAnimationSetScan scan = hwskin::scanAnimationSets(reinterpret_cast<const char*>(data), size);
	size_t end = 0;
	for (const hwskin::XAnimationSet& set : scan.Sets)
	{
		// Each set lies within the input, after the one before it.
		if (set.Begin < end || set.Begin >= set.End || set.End > size)
			abort();
		end = set.End;
	}
	return 0;
}
