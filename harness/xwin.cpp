// A small X helper for the scripts and tests that drive the demo's window.
//
//   xwin find SECONDS [PID]    waits for the demo's window (a top-level window
//                              whose title starts with the demo's caption
//                              title) and prints its id; with PID, only a
//                              window of that process or of one it started
//                              (programs side by side on one display each
//                              find their own)
//   xwin title ID              prints the window's current title
//   xwin close ID              asks the window to close, as a window manager
//                              does (a WM_DELETE_WINDOW message)
//
// Exits 0 on success, 1 when the window is not there, 2 on bad usage.

#include "Caption.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <sys/types.h>

namespace
{
bool readTitle(Display* display, Window window, std::string& title)
{
	char* name = 0;
	if (!XFetchName(display, window, &name) || !name)
		return false;
	title = name;
	XFree(name);
	return true;
}

// The process whose connection made the window, as the X server knows it
// (the X-Resource extension); 0 when it cannot tell.
pid_t processOf(Display* display, Window window)
{
	XResClientIdSpec asked{ window, XRES_CLIENT_ID_PID_MASK };
	long count = 0;
	XResClientIdValue* values = 0;
	if (XResQueryClientIds(display, 1, &asked, &count, &values) != Success)
		return 0;
	pid_t pid = 0;
	for (long i = 0; i < count && pid <= 0; ++i)
		pid = XResGetClientPid(&values[i]);
	XResClientIdsDestroy(count, values);
	return pid > 0 ? pid : 0;
}

// Whether `process` is `ancestor` or was started by it, or by a process it
// started, and so on.
bool startedBy(pid_t process, pid_t ancestor)
{
	for (int depth = 0; process > 1 && depth < 64; ++depth)
	{
		if (process == ancestor)
			return true;
		// "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
		std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
		const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
		const size_t nameEnd = line.rfind(')');
		char state = 0;
		if (nameEnd == std::string::npos || sscanf(line.c_str() + nameEnd + 1, " %c %d", &state, &process) != 2)
			return false;
	}
	return false;
}

// The first window titled `prefix`..., of `owner`'s processes when it is
// not 0.
Window findWindow(Display* display, const char* prefix, pid_t owner)
{
	Window root, parent, *children = 0;
	unsigned int count = 0;
	Window found = 0;
	if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
		return 0;
	for (unsigned int i = 0; i < count && !found; ++i)
	{
		std::string title;
		if (readTitle(display, children[i], title) && title.rfind(prefix, 0) == 0
			&& (!owner || startedBy(processOf(display, children[i]), owner)))
			found = children[i];
	}
	if (children)
		XFree(children);
	return found;
}

int find(Display* display, const char* prefix, double seconds, pid_t owner)
{
	const auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::milliseconds(static_cast<long>(seconds * 1000));
	do
	{
		if (Window window = findWindow(display, prefix, owner))
		{
			printf("%lu\n", window);
			return 0;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	} while (std::chrono::steady_clock::now() < deadline);
	fprintf(stderr, "xwin: no window titled \"%s...\" within %g s\n", prefix, seconds);
	return 1;
}

int close(Display* display, Window window)
{
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, window, False, NoEventMask, &event);
	XSync(display, False);
	return 0;
}

// X errors (such as a window that has gone) end the tool with exit code 1.
int onXError(Display*, XErrorEvent*)
{
	exit(1);
}
} // namespace

int main(int argc, char** argv)
{
	const std::string command = argc > 1 ? argv[1] : "";
	if (argc != 3 && !(argc == 4 && command == "find"))
	{
		fprintf(stderr, "usage: xwin find SECONDS [PID] | xwin title ID | xwin close ID\n");
		return 2;
	}
	Display* display = XOpenDisplay(0);
	if (!display)
	{
		fprintf(stderr, "xwin: cannot open the display\n");
		return 1;
	}
	XSetErrorHandler(onXError);

	int result = 2;
	if (command == "find")
		result = find(display, CaptionTitle, atof(argv[2]), argc == 4 ? pid_t(atol(argv[3])) : 0);
	else if (command == "title" || command == "close")
	{
		const Window window = strtoul(argv[2], 0, 0);
		std::string title;
		if (command == "close")
			result = close(display, window);
		else if (readTitle(display, window, title))
		{
			printf("%s\n", title.c_str());
			result = 0;
		}
		else
			result = 1;
	}
	XCloseDisplay(display);
	return result;
}
