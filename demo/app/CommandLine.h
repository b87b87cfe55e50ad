// The demo's command line and its start-up dialogue, which fill RunOptions.
#pragma once

#include "RunOptions.h"

#include <iosfwd>

// The demo's command line options, as --help lists them.
extern const char* const CommandLineUsage;

// Reads the command line into options. Returns the exit code when the program
// ends here: 0 after --help (the usage printed on out), 2 after an unknown
// option or --model without a file (a message and the usage on err); -1 when
// it goes on.
int readCommandLine(int argc, const char* const argv[], RunOptions& options,
	std::ostream& out, std::ostream& err);

// Asks the three questions on out and reads one character for each from in;
// the other fields are kept from `options`.
RunOptions askRunOptions(std::istream& in, std::ostream& out, RunOptions options = RunOptions());
