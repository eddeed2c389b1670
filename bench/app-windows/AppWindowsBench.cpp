// SPDX-License-Identifier: MIT
// Prints two figures of the tapesmith app on a private Xvfb:
//   - start-up: from starting the program to its "Compiler Setup" window
//     being mapped, over several runs (the goal is at most 30 ms), without a
//     session bus, with the accessibility bridge turned off, and with the
//     bridge on a private accessibility bus (it may cost at most 3 ms); and
//     to the window's first frame drawn (its first damage: the window has no
//     background for the server to paint), the point that
//     bench_wayland_windows measures on Wayland;
//   - peak memory: the app's peak resident set (VmHWM) after a whole build
//     of examples/hello.bf driven through its windows (the goal is under 40 MB);
//   - many builds: the app's resident set and open descriptors after the
//     first build and after the last of `builds` through the same window
//     (OK, then the progress window's Close), which stay flat unless a build
//     leaks.
//
//   bench_app_windows [runs] [builds]

#include <SetupDriver.h>
#include <XSession.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

struct Startup {
	double mapped = -1;	// milliseconds to the setup window's map
	double drawn = -1;	// milliseconds to its first frame
};

// How long the app takes to map its setup window and to draw into it; a
// figure stays -1 when that did not happen within 10 seconds. Every new
// top-level window is watched for damage from its creation, before the app
// can draw into it.
Startup
StartupMilliseconds(::Display* display, int damageEvents, const Environment& environment)
{
	XSync(display, True);
	Startup startup;
	double start = MonotonicSeconds();
	Process app({TAPESMITH_PATH}, environment);
	double deadline = start + 10;
	while (MonotonicSeconds() < deadline && startup.drawn < 0) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			double now = (MonotonicSeconds() - start) * 1000;
			if (event.type == CreateNotify)
				XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
			else if (event.type == MapNotify && IsSetupWindow(display, event.xmap.window))
				startup.mapped = now;
			else if (event.type == damageEvents + XDamageNotify && startup.drawn < 0
				&& IsSetupWindow(display, ((XDamageNotifyEvent*)&event)->drawable))
				startup.drawn = now;
		}
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		poll(&connection, 1, 5);
	}
	// The server frees the damage objects with the app's windows.
	app.Kill();
	XSync(display, False);
	return startup;
}

// A figure of /proc/<pid>/status in kilobytes ("VmHWM:", "VmRSS:"); -1 when absent.
long
StatusKilobytes(int pid, const std::string& field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind(field, 0) == 0)
			return atol(line.c_str() + field.size());
	}
	return -1;
}

int
OpenDescriptors(int pid)
{
	std::string folder = "/proc/" + std::to_string(pid) + "/fd";
	DIR* entries = opendir(folder.c_str());
	if (entries == NULL)
		return -1;
	int count = 0;
	while (dirent* entry = readdir(entries)) {
		if (entry->d_name[0] != '.')
			count++;
	}
	closedir(entries);
	return count;
}

}

int
main(int argc, char** argv)
{
	int runs = argc > 1 ? atoi(argv[1]) : 20;
	int builds = argc > 2 ? atoi(argv[2]) : 200;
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
	int damageEvents, damageErrors;
	if (!XDamageQueryExtension(display, &damageEvents, &damageErrors)) {
		fprintf(stderr, "bench_app_windows: the display %s has no DAMAGE extension\n",
			server.Name().c_str());
		return 1;
	}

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
		std::vector<double> mapped, drawn;
		for (int run = 0; run < runs; run++) {
			Startup startup = StartupMilliseconds(display, damageEvents, changed);
			if (startup.mapped < 0 || startup.drawn < 0) {
				fprintf(stderr, "bench_app_windows: the setup window was not %s within 10 s\n",
					startup.mapped < 0 ? "mapped" : "drawn");
				return 1;
			}
			mapped.push_back(startup.mapped);
			drawn.push_back(startup.drawn);
		}
		std::sort(mapped.begin(), mapped.end());
		std::sort(drawn.begin(), drawn.end());
		printf("start-up to the mapped \"Compiler Setup\" window %s, %d runs: "
			"min %.1f ms, median %.1f ms, max %.1f ms (goal <= 30 ms); to its first frame: "
			"median %.1f ms\n", setting.what, runs, mapped.front(), mapped[mapped.size() / 2],
			mapped.back(), drawn[drawn.size() / 2]);
	}

	std::string output = scratch.Path() + "/hello";
	Process app({TAPESMITH_PATH}, environment);
	SetupDriver driver(server.Name());
	std::string failure = driver.Build(HELLO_BF, output);
	if (!failure.empty()) {
		fprintf(stderr, "bench_app_windows: %s\n", failure.c_str());
		return 1;
	}
	long peak = StatusKilobytes(app.Pid(), "VmHWM:");
	printf("peak resident memory of tapesmith over a build of hello.bf: %.1f MB "
		"(goal < 40 MB)\n", peak / 1024.0);

	long firstResident = StatusKilobytes(app.Pid(), "VmRSS:");
	int firstDescriptors = OpenDescriptors(app.Pid());
	double start = MonotonicSeconds();
	for (int build = 1; build < builds; build++) {
		unlink(output.c_str());
		driver.ClickOK();
		std::string progress = driver.WaitForProgress();
		if (progress.empty() || !driver.CloseProgress(progress) || !Exists(output)) {
			fprintf(stderr, "bench_app_windows: build %d through the window did not finish\n",
				build + 1);
			return 1;
		}
	}
	if (builds > 1) {
		printf("after 1 and %d builds through the window: resident %.1f MB and %.1f MB "
			"(peak %.1f MB), %d and %d open descriptors, %.2f s a build\n", builds,
			firstResident / 1024.0, StatusKilobytes(app.Pid(), "VmRSS:") / 1024.0,
			StatusKilobytes(app.Pid(), "VmHWM:") / 1024.0, firstDescriptors,
			OpenDescriptors(app.Pid()), (MonotonicSeconds() - start) / (builds - 1));
	}
	XCloseDisplay(display);
	return 0;
}
