// Finds the AnimationSets of a text .x file ("xof 0303txt 0032"): each
// top-level `AnimationSet [name] { ... }` data object, its name and its bytes,
// so that the engine's .x loader can be given the file with one set alone.
// Comments (`//` and `#` to the end of the line), quoted strings and nested
// braces are minded; a `template AnimationSet` is not a set. The scanner
// reads only the bytes it is given, whatever they hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hwskin
{
struct XAnimationSet
{
	std::string Name;       // empty when the file names none
	std::size_t Begin, End; // its bytes, from the word AnimationSet to its closing brace, inclusive: [Begin, End)
};

struct XAnimationSetScan
{
	bool Text = false;     // a text .x file; binary and compressed ones are not scanned
	bool Complete = false; // the text ends outside every data object and string
	std::vector<XAnimationSet> Sets; // in the file's order
};

XAnimationSetScan scanAnimationSets(const char* data, std::size_t size);
} // namespace hwskin
