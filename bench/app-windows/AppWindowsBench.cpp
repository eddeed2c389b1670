// SPDX-License-Identifier: MIT
// Prints two figures of the tapesmith app on a private Xvfb:
//   - start-up: from starting the program to its "Compiler Setup" window
//     being mapped, over several runs (the goal is at most 30 ms), without a
//     session bus, with the accessibility bridge turned off, and with the
//     bridge on a private accessibility bus (it may cost at most 3 ms);
//   - peak memory: the app's peak resident set (VmHWM) after a whole build
//     of examples/hello.bf driven through its windows (the goal is under 40 MB).
//
//   bench_app_windows [runs]

#include <SetupDriver.h>
#include <XSession.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace xsession;

namespace {

bool
IsSetupWindow(::Display* display, Window window)
{
	char* name = NULL;
	bool found = XFetchName(display, window, &name) && name != NULL
		&& strcmp(name, kSetupTitle) == 0;
	if (name != NULL)
		XFree(name);
	return found;
}

// Milliseconds from starting the app to the map of its setup window; -1 when it
// did not show within 10 seconds.
double
StartupMilliseconds(::Display* display, const Environment& environment)
{
	XSync(display, True);
	double start = MonotonicSeconds();
	Process app({TAPESMITH_PATH}, environment);
	double deadline = start + 10;
	while (MonotonicSeconds() < deadline) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == MapNotify && IsSetupWindow(display, event.xmap.window))
				return (MonotonicSeconds() - start) * 1000;
		}
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		poll(&connection, 1, 5);
	}
	return -1;
}

long
PeakKilobytes(int pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmHWM:", 0) == 0)
			return atol(line.c_str() + 6);
	}
	return -1;
}

}

int
main(int argc, char** argv)
{
	int runs = argc > 1 ? atoi(argv[1]) : 20;
	XvfbServer server(1024, 768);
	if (!server.Ready()) {
		fprintf(stderr, "bench_app_windows: %s\n", server.Problem().c_str());
		return 1;
	}
	ScratchFolder scratch;
	Environment environment = {{"DISPLAY", server.Name()},
		{"TAPESMITH_BOOT", scratch.Path() + "/boot"}, {"HOME", scratch.Path()},
		{"XDG_RUNTIME_DIR", "\x01"}};

	::Display* display = XOpenDisplay(server.Name().c_str());
	if (display == NULL) {
		fprintf(stderr, "bench_app_windows: cannot open the display %s\n", server.Name().c_str());
		return 1;
	}
	XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

	ScratchFolder runtime;
	chmod(runtime.Path().c_str(), 0700);
	AccessibilityBus bus(server.Name(), runtime.Path());
	if (!bus.Ready()) {
		fprintf(stderr, "bench_app_windows: %s\n", bus.Problem().c_str());
		return 1;
	}
	struct Setting {
		const char* what;
		Environment changes;
	};
	const Setting kSettings[] = {
		{"without a session bus", {{"DBUS_SESSION_BUS_ADDRESS", "\x01"}}},
		{"with NO_AT_BRIDGE=1", {{"DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress()},
			{"NO_AT_BRIDGE", "1"}}},
		{"with the accessibility bridge", {{"DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress()}}},
	};
	for (const Setting& setting : kSettings) {
		Environment changed = environment;
		changed.insert(changed.end(), setting.changes.begin(), setting.changes.end());
		std::vector<double> times;
		for (int run = 0; run < runs; run++) {
			double milliseconds = StartupMilliseconds(display, changed);
			if (milliseconds < 0) {
				fprintf(stderr, "bench_app_windows: the setup window did not appear within 10 s\n");
				return 1;
			}
			times.push_back(milliseconds);
		}
		std::sort(times.begin(), times.end());
		printf("start-up to the mapped \"Compiler Setup\" window %s, %d runs: "
			"min %.1f ms, median %.1f ms, max %.1f ms (goal <= 30 ms)\n",
			setting.what, runs, times.front(), times[times.size() / 2], times.back());
	}

	std::string output = scratch.Path() + "/hello";
	Process app({TAPESMITH_PATH}, environment);
	SetupDriver driver(server.Name());
	std::string failure = driver.Build(HELLO_BF, output);
	if (!failure.empty()) {
		fprintf(stderr, "bench_app_windows: %s\n", failure.c_str());
		return 1;
	}
	long peak = PeakKilobytes(app.Pid());
	printf("peak resident memory of tapesmith over a build of hello.bf: %.1f MB "
		"(goal < 40 MB)\n", peak / 1024.0);
	XCloseDisplay(display);
	return 0;
}
