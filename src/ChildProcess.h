// Runs a program as a child process with a deadline and collects what it
// prints: a crash or a hang of the child cannot take the caller down.
#pragma once

#include <string>
#include <vector>

struct ChildResult
{
	enum Ending { NotStarted, Exited, Signalled, TimedOut };
	Ending End = NotStarted;
	int Code = 0;       // the exit code, or the signal that ended it
	std::string Output; // its standard output and standard error
};

// Starts arguments[0] with the arguments, in the current working directory,
// its standard input on the null device; waits at most
// `seconds` for it to end and kills it when it does not.
ChildResult runChild(const std::vector<std::string>& arguments, double seconds);

// The path of the running program, for starting it again as a child.
std::string thisProgram();
