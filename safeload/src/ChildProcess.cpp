#include "ChildProcess.h"

#ifdef _WIN32

#include <windows.h>
#include <psapi.h>

#include <cstdio>

namespace hwskin
{

// Windows: the command line is quoted plainly (no argument here holds a
// quote), the output goes through a pipe read once the child has ended, which
// holds for the few lines the children of this program print.
ChildResult runChild(const std::vector<std::string>& arguments, double seconds)
{
	ChildResult result;
	std::string commandLine;
	for (const std::string& argument : arguments)
		commandLine += "\"" + argument + "\" ";
	SECURITY_ATTRIBUTES inherit = {};
	inherit.nLength = sizeof(inherit);
	inherit.bInheritHandle = TRUE;
	HANDLE readEnd = 0, writeEnd = 0;
	if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16))
		return result;
	SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
	HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, 0);
	STARTUPINFOA startup = {};
	startup.cb = sizeof(startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = nul;
	startup.hStdOutput = writeEnd;
	startup.hStdError = writeEnd;
	PROCESS_INFORMATION process = {};
	const BOOL started = CreateProcessA(0, &commandLine[0], 0, 0, TRUE, CREATE_NO_WINDOW, 0, 0, &startup, &process);
	CloseHandle(writeEnd);
	CloseHandle(nul);
	if (started)
	{
		if (WaitForSingleObject(process.hProcess, DWORD(seconds * 1000)) == WAIT_TIMEOUT)
		{
			TerminateProcess(process.hProcess, 1);
			result.End = ChildResult::TimedOut;
		}
		else
		{
			DWORD code = 0;
			GetExitCodeProcess(process.hProcess, &code);
			// A crash ends the process with its exception code (0xC0000005 and the like).
			result.End = code >= 0xC0000000u ? ChildResult::Signalled : ChildResult::Exited;
			result.Code = int(code);
		}
		char buffer[4096];
		DWORD n = 0;
		while (result.End != ChildResult::TimedOut && ReadFile(readEnd, buffer, sizeof(buffer), &n, 0) && n > 0)
			result.Output.append(buffer, n);
		CloseHandle(process.hThread);
		CloseHandle(process.hProcess);
	}
	CloseHandle(readEnd);
	return result;
}

// Windows would show its crash dialog, and Wine starts its debugger, which
// waits; the filter ends the process first, with the exception code.
static LONG WINAPI endAtOnce(EXCEPTION_POINTERS* exception)
{
	TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
	return EXCEPTION_EXECUTE_HANDLER;
}

std::string crashName(int code)
{
	char name[32];
	snprintf(name, sizeof(name), "exception 0x%08lX", static_cast<unsigned long>(DWORD(code)));
	return name;
}

void endQuietlyOnCrash()
{
	SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
	SetUnhandledExceptionFilter(endAtOnce);
}

void limitMemory(std::size_t bytes)
{
	// A job of its own, the process in it: the job limits what it commits.
	HANDLE job = CreateJobObjectA(0, 0);
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit = {};
	limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
	PROCESS_MEMORY_COUNTERS_EX used = {};
	GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&used), sizeof(used));
	limit.ProcessMemoryLimit = used.PrivateUsage + bytes;
	if (job)
	{
		SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof(limit));
		AssignProcessToJobObject(job, GetCurrentProcess());
	}
}

std::string thisProgram()
{
	char path[MAX_PATH];
	const DWORD length = GetModuleFileNameA(0, path, MAX_PATH);
	return std::string(path, length);
}

} // namespace hwskin

#else

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hwskin
{
ChildResult runChild(const std::vector<std::string>& arguments, double seconds)
{
	ChildResult result;
	int output[2];
	if (pipe2(output, O_CLOEXEC) != 0)
		return result;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, output[1], 1);
	posix_spawn_file_actions_adddup2(&actions, output[1], 2);
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(0);
	pid_t pid = 0;
	const bool started = posix_spawn(&pid, argv[0], &actions, 0, argv.data(), environ) == 0;
	posix_spawn_file_actions_destroy(&actions);
	close(output[1]);
	if (!started)
	{
		close(output[0]);
		return result;
	}

	// Read until the child closes its output or the deadline passes.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	bool open = true;
	while (open)
	{
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		pollfd ready = { output[0], POLLIN, 0 };
		if (left <= 0 || poll(&ready, 1, int(left)) == 0)
			break;
		char buffer[4096];
		const ssize_t n = read(output[0], buffer, sizeof(buffer));
		if (n > 0)
			result.Output.append(buffer, size_t(n));
		else
			open = n < 0 && errno == EINTR;
	}
	close(output[0]);

	// Then wait for its end, as long as the deadline allows.
	int status = 0;
	pid_t ended = 0;
	while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	if (ended != pid)
	{
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
		result.End = ChildResult::TimedOut;
		return result;
	}
	result.End = WIFSIGNALED(status) ? ChildResult::Signalled : ChildResult::Exited;
	result.Code = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
	return result;
}

std::string crashName(int code)
{
	return "signal " + std::to_string(code);
}

// A crash ends a process with its signal here, with nothing to ask.
void endQuietlyOnCrash()
{
}

// The address space the process has mapped so far counts too: a build with
// AddressSanitizer maps terabytes of shadow memory before main.
void limitMemory(std::size_t bytes)
{
	unsigned long pages = 0;
	if (FILE* statm = fopen("/proc/self/statm", "r"))
	{
		if (fscanf(statm, "%lu", &pages) != 1)
			pages = 0;
		fclose(statm);
	}
	const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + bytes;
	rlimit current = {};
	getrlimit(RLIMIT_AS, &current);
	if (current.rlim_max == RLIM_INFINITY || limit < current.rlim_max)
		current.rlim_cur = limit;
	setrlimit(RLIMIT_AS, &current);
}

std::string thisProgram()
{
	char path[4096];
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
	return length > 0 ? std::string(path, size_t(length)) : std::string();
}

} // namespace hwskin
#endif
