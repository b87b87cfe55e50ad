// Runs the real demo binary as a user would: answers on standard input, the
// console output collected, and its window found, read and closed through the
// X server.
#pragma once

#include "TemporaryDirectory.h"

#include <functional>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/types.h>

class DemoProcess
{
public:
	// Starts the demo in workingDirectory (the build directory when empty)
	// with `answers` on standard input, closed after them, one change of its
	// environment ("NAME=value", or "NAME=" to remove NAME) and the command
	// line arguments. A changed DISPLAY is also where its window is looked for.
	// `program`, when given, is the command that starts the demo (a path and
	// its first arguments) in place of the Linux build's.
	explicit DemoProcess(const std::string& answers, const std::string& workingDirectory = "",
		const std::string& environment = "", const std::vector<std::string>& arguments = {},
		const std::vector<std::string>& program = {});
	~DemoProcess();

	// The id of the demo's window (one its own process made: tests side by side
	// on one display find their own), or 0 when none appeared in time.
	unsigned long findWindow(double seconds = 60);
	std::string title(unsigned long window) const;
	// Saves what the window shows as a PNG, read from the X server.
	bool screenshot(unsigned long window, const std::string& file) const;
	// Asks the window to close, as a window manager does.
	void close(unsigned long window) const;

	// The exit code, or -1 when the demo did not end in time (it is killed)
	// or ended by a signal.
	int wait(double seconds = 30);

	// Whether the running demo has loaded a shared library whose file name
	// contains `name`.
	bool hasLoaded(const std::string& name) const;
	pid_t pid() const { return Pid; }

	std::string output() const;
	std::string errors() const;

private:
	pid_t Pid;
	bool Finished;
	int ExitCode;
	TemporaryDirectory Files; // holds what it prints
	std::string OutputFile, ErrorFile;
	std::string XEnvironment; // put before the X helpers' commands
};

// Expects what the demo said: standard output has a line that matches
// `output`, or, when it is empty, no "Joint Num" line (hardware skinning was
// not set up); standard error is exactly `message`.
void expectConsole(const DemoProcess& demo, const char* output, const std::string& message);

// Asks `done` every 20 ms until it answers true (then true) or `seconds` have
// passed (then false); with 0 seconds it asks once.
bool waitFor(const std::function<bool()>& done, double seconds);

// Runs a shell command and returns what it printed on standard output.
std::string commandOutput(const std::string& command);

// A command run to its end: its exit code (-1 when it ended otherwise) and
// what it printed on standard output and standard error.
struct Ended
{
	int ExitCode;
	std::string Output;
};

// Runs a shell command line in `directory`, its standard input on the null
// device, and waits at most `seconds` for it to end.
Ended runCommand(const std::string& directory, const std::string& command, double seconds = 600);

// The build directory, where the demo, its model and vertex programs stand.
std::string buildDirectory();

// The folder of the models Blender wrote for the tests (tools/blender in
// DEMO_SOURCE_DIR; in the working directory without it).
std::filesystem::path blenderFolder();

// glTF Transform's program (npm's @gltf-transform/cli), installed into the
// build directory the first time; empty, with why in `missing`, where it
// cannot be.
std::string gltfTransform(std::string& missing);

// Runs a program of the build directory in `directory` with the arguments
// (quoted by the caller where needed), nothing on its standard input.
Ended runIn(const std::string& directory, const std::string& program, const std::string& arguments);

// Holds one connection to the display (DISPLAY) for the rest of the test
// program. A virtual display resets when its last client leaves, and a window
// opened during the reset fails; held, it never resets under the test. False
// when there is no display.
bool holdDisplay();
