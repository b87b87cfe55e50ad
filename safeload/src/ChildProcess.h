// Runs a program as a child process with a deadline and collects what it
// prints: a crash or a hang of the child cannot take the caller down.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hwskin
{
struct ChildResult
{
	enum Ending { NotStarted, Exited, Signalled, TimedOut };
	Ending End = NotStarted;
	int Code = 0;       // the exit code, or what ended it (see crashName)
	std::string Output; // its standard output and standard error
};

// Starts arguments[0] with the arguments, in the current working directory,
// its standard input on the null device; waits at most
// `seconds` for it to end and kills it when it does not.
ChildResult runChild(const std::vector<std::string>& arguments, double seconds);

// The crash that ended a child (Signalled), as "signal 11" or on Windows
// "exception 0xC0000005".
std::string crashName(int code);

// Called in a child: a crash ends it at once, never with a dialog or a
// debugger waiting for the user (Windows, Wine).
void endQuietlyOnCrash();

// Called in a child: it may take at most `bytes` of memory more than it
// holds now; beyond that an allocation fails (operator new calls the new
// handler) instead of the machine running out of memory. POSIX: a limit of
// the address space (RLIMIT_AS); Windows: a job object's process memory limit.
void limitMemory(std::size_t bytes);

// The path of the running program, for starting it again as a child.
std::string thisProgram();
} // namespace hwskin
