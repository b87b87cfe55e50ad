/*
 * Starts the demo with fork and exec, feeds it the answers through a pipe and sends its two output
 * streams to temporary files, which can be read while it runs or after it ended. Its window is
 * found, read and closed by helper programs run through the shell, on the display the demo was
 * given. wait is the one place that collects the exit code: findWindow and the destructor call it
 * with 0 seconds to learn whether the demo has ended. Most waiting goes through waitFor, which
 * polls.
 */
#include "DemoProcess.h"

#include "TemporaryDirectory.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

using namespace hwskin;

namespace
{
// The environment goes directly in front of the helper's path, so it must be empty or end with a
// space.
std::string xwin(const std::string& environment, const std::string& arguments)
{
	return commandOutput(environment + XWIN_BIN + " " + arguments);
}
} // namespace

// Standard error is not collected and the exit status is dropped; a command that cannot be started
// gives an empty string.
std::string commandOutput(const std::string& command)
{
	std::string result;
	if (FILE* pipe = popen(command.c_str(), "r"))
	{
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
			result.append(buffer, n);
		pclose(pipe);
	}
	return result;
}

void expectConsole(const DemoProcess& demo, const char* output, const std::string& message)
{
	if (*output)
		EXPECT_TRUE(std::regex_search(demo.output(), std::regex(output))) << demo.output();
	else
		EXPECT_EQ(std::string::npos, demo.output().find("Joint Num")) << demo.output();
	EXPECT_EQ(message, demo.errors());
}

Ended runCommand(const std::string& directory, const std::string& command, double seconds)
{
	// The && keeps the command from running in the wrong place when the directory cannot be
	// entered.
	const ChildResult child = runChild({ "/bin/sh", "-c", "cd '" + directory + "' && " + command }, seconds);
	return { child.End == ChildResult::Exited ? child.Code : -1, child.Output };
}

std::string buildDirectory()
{
	const std::string demo = DEMO_BIN;
	return demo.substr(0, demo.rfind('/'));
}

Ended runIn(const std::string& directory, const std::string& program, const std::string& arguments)
{
	return runCommand(directory, buildDirectory() + "/" + program + " " + arguments);
}

namespace
{
// The connection holdDisplay keeps open.
Display* heldDisplay()
{
	// Kept open on purpose: the connection lasts as long as the program.
	static Display* const display = [] {
		const char* name = getenv("DISPLAY");
		// The display may be in the middle of a reset left by an earlier test.
		for (int attempt = 0; name && *name && attempt < 50; ++attempt)
		{
			if (Display* opened = XOpenDisplay(name))
				return opened;
			// Fifty tries 100 ms apart give the display about five seconds. The outcome is kept in
			// the static, so a failure is remembered too and later calls do not wait again.
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return static_cast<Display*>(0);
	}();
	return display;
}

// Has the X server keep what the window shows apart from the screen (the
// Composite extension), for as long as the test program's connection lasts:
// a window read from the screen shows whatever covers it, such as the window
// of a test running beside this one.
void keepContents(unsigned long window)
{
	Display* display = heldDisplay();
	int event = 0, error = 0;
	if (!display || !XCompositeQueryExtension(display, &event, &error))
		return;
	XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
	// Xlib buffers requests; this returns once the server has handled the redirection, so a
	// screenshot taken next already benefits from it.
	XSync(display, False);
}
} // namespace

bool holdDisplay()
{
	return heldDisplay() != 0;
}

DemoProcess::DemoProcess(const std::string& answers, const std::string& workingDirectory,
	const std::string& environment, const std::vector<std::string>& arguments,
	const std::vector<std::string>& program)
	: Pid(-1), Finished(false), ExitCode(-1)
{
	OutputFile = Files.file("output").string();
	ErrorFile = Files.file("errors").string();
	const std::string directory = workingDirectory.empty() ? buildDirectory() : workingDirectory;
	// The pointers borrow the text of program and arguments, which outlive the exec. The closing
	// null is what execv needs to find the end.
	std::vector<char*> argv;
	for (const std::string& word : program)
		argv.push_back(const_cast<char*>(word.c_str()));
	if (argv.empty())
		argv.push_back(const_cast<char*>(DEMO_BIN));
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(0);
	holdDisplay();
	// Eight is the length of "DISPLAY=". The added space parts the setting from the command that
	// follows: "DISPLAY=:5" becomes "DISPLAY=:5 ".
	if (environment.compare(0, 8, "DISPLAY=") == 0)
		XEnvironment = environment + " ";

	int input[2];
	// Pid stays -1 here, so wait returns -1 at once and the destructor kills nothing.
	if (pipe(input) != 0)
		return;
	Pid = fork();
	if (Pid == 0)
	{
		// The child must close its copy of the writing end as well, or the demo would never see
		// the end of its input.
		dup2(input[0], 0);
		::close(input[0]);
		::close(input[1]);
		dup2(open(OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
		dup2(open(ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
		if (chdir(directory.c_str()) != 0)
			_exit(127);
		// "NAME=value" sets a variable, "NAME=" removes it.
		const size_t equals = environment.find('=');
		// The test for npos has to come first: with an empty environment, npos + 1 wraps round to
		// 0 and equals the size.
		if (equals != std::string::npos && equals + 1 == environment.size())
			unsetenv(environment.substr(0, equals).c_str());
		else if (equals != std::string::npos)
			putenv(const_cast<char*>(environment.c_str()));
		execv(argv[0], argv.data());
		// Reached only when the exec failed. _exit skips the exit handlers and buffered output
		// copied from the test program.
		_exit(127);
	}
	::close(input[0]);
	if (write(input[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
		perror("writing the answers");
	::close(input[1]);
}

DemoProcess::~DemoProcess()
{
	// wait(0) collects a demo that has already ended. Finished then guards the kill, since the id
	// of a collected process may be given to another one.
	if (wait(0) == -1 && !Finished && Pid > 0)
	{
		kill(Pid, SIGKILL);
		waitpid(Pid, 0, 0);
	}
}

unsigned long DemoProcess::findWindow(double seconds)
{
	unsigned long window = 0;
	waitFor([&] {
		if (wait(0) != -1)
			return true; // the demo ended before showing a window
		// No output converts to 0, which means no window yet. Base 0 accepts decimal as well as 0x
		// numbers.
		window = strtoul(xwin(XEnvironment, "find 0.5 " + std::to_string(Pid) + " 2>/dev/null").c_str(), 0, 10);
		return window != 0;
	}, seconds);
	// A display of the demo's own holds no other window.
	if (window && XEnvironment.empty())
		keepContents(window);
	return window;
}

std::string DemoProcess::title(unsigned long window) const
{
	std::string text = xwin(XEnvironment, "title " + std::to_string(window));
	if (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

bool DemoProcess::screenshot(unsigned long window, const std::string& file) const
{
	// A window that goes while it is read can leave import waiting for good.
	return system((XEnvironment + "timeout 60 import -window " + std::to_string(window) + " " + file + " 2>/dev/null")
					  .c_str())
		== 0;
}

void DemoProcess::close(unsigned long window) const
{
	xwin(XEnvironment, "close " + std::to_string(window));
}

// Once the demo is finished, later calls return the stored code, because a process can be
// collected only once.
int DemoProcess::wait(double seconds)
{
	if (Finished || Pid <= 0)
		return ExitCode;
	const bool ended = waitFor([&] {
		int status = 0;
		if (waitpid(Pid, &status, WNOHANG) != Pid)
			return false;
		ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		return true;
	}, seconds);
	// With 0 seconds this is a mere question and the demo runs on; with a longer wait, running out
	// of time ends it.
	if (!ended && seconds > 0)
	{
		kill(Pid, SIGKILL);
		waitpid(Pid, 0, 0);
	}
	Finished = ended || seconds > 0;
	return ended ? ExitCode : -1;
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
	const auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::milliseconds(static_cast<long>(seconds * 1000));
	while (!done())
	{
		// Checked after done, so that even a wait of 0 seconds asks once.
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

bool DemoProcess::hasLoaded(const std::string& name) const
{
	std::ifstream maps("/proc/" + std::to_string(Pid) + "/maps");
	std::string line;
	// The search starts at the last slash, so a folder name does not count: "/opt/mesa/libX.so"
	// does not match "mesa". Mappings without a path are skipped.
	while (std::getline(maps, line))
		if (line.find('/') != std::string::npos && line.find(name, line.rfind('/')) != std::string::npos)
			return true;
	return false;
}

std::string DemoProcess::output() const
{
	return readFile(OutputFile);
}

std::string DemoProcess::errors() const
{
	return readFile(ErrorFile);
}

std::filesystem::path blenderFolder()
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	return std::filesystem::path(source ? source : ".") / "tools" / "blender";
}

std::string gltfTransform(std::string& missing)
{
	const char* source = getenv("DEMO_SOURCE_DIR");
	if (!source)
	{
		missing = "DEMO_SOURCE_DIR is not set";
		return "";
	}
	const Ended installed = runCommand(buildDirectory(),
		std::string(source) + "/scripts/npm-tools.sh '" + buildDirectory() + "/npm-tools' 2>&1", 360);
	std::string output = installed.Output;
	while (!output.empty() && output.back() == '\n')
		output.pop_back();
	// The script's last line is taken as the program's path. With a single line rfind gives npos,
	// and adding 1 makes that 0, the whole text.
	const std::string last = output.substr(output.rfind('\n') + 1);
	if (installed.ExitCode != 0 || !std::filesystem::exists(last))
	{
		missing = "glTF Transform (npm's @gltf-transform/cli) cannot be installed: " + output.substr(0, 400);
		return "";
	}
	return last;
}
