// The binary form of a .x file ("xof 0303bin 0032"), converted from the text
// that XFile's toText writes: the same templates, names and numbers as
// binary tokens, which the engine's .x loader reads as it reads the text,
// except that a float is stored as the very float the text names. The clean
// copy of a model is written this way; so are the tests' damaged files.
#pragma once

#include <string>

namespace xfile
{

// The binary .x file of a text one written by toText (a number with a
// decimal point is a float, any other an integer; so no name may start
// with a digit or a minus sign).
std::string toBinary(const std::string& text);

} // namespace xfile
