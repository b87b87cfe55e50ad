// The binary form of a .x file ("xof 0303bin 0032"), converted from the text
// that XFile's toText writes with its six-decimal numbers: the same
// templates, names and numbers as binary tokens, which the engine's .x loader
// reads as it reads the text. For the tests' damaged files.
#pragma once

#include <string>

namespace xfile
{

// The binary .x file of a text one written by toText (a number with a
// decimal point is a float, any other an integer).
std::string toBinary(const std::string& text);

} // namespace xfile
