// SPDX-License-Identifier: MIT
// Prints two figures of the tapesmith app as a native Wayland client of a
// private headless sway, to set beside bench_app_windows's on Xvfb:
//   - start-up: from starting the program to sway's announcement of its
//     "Compiler Setup" window (its first buffer on screen), over several
//     runs, with the accessibility bridge turned off;
//   - idle CPU: the processor time the app takes over ten seconds with its
//     setup window open and nothing happening.
//
//   bench_wayland_windows [runs]

#include <SwaySession.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using wsession::SwayInput;
using wsession::SwayServer;

namespace {

// The processor time a process has used, in seconds.
double
CpuSeconds(int pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
	size_t end = text.rfind(')');
	if (end == std::string::npos)
		return -1;
	std::istringstream fields(text.substr(end + 2));
	std::string field;
	long user = 0, system = 0;
	for (int index = 3; fields >> field; index++) {
		if (index == 14)
			user = atol(field.c_str());
		if (index == 15) {
			system = atol(field.c_str());
			break;
		}
	}
	return double(user + system) / sysconf(_SC_CLK_TCK);
}

// Milliseconds from starting the app to sway's "new" window event for it,
// read from a subscriber started beforehand; -1 after ten seconds.
double
StartupMilliseconds(const SwayServer& server, const Environment& environment)
{
	Process events({"swaymsg", "-m", "-t", "subscribe", "[\"window\"]"},
		server.ClientEnvironment());
	// The subscription is in place once sway has answered it.
	for (double ready = MonotonicSeconds() + 5;
			events.Output().find("success") == std::string::npos && MonotonicSeconds() < ready;)
		Pause(0.001);
	double start = MonotonicSeconds();
	Process app({TAPESMITH_PATH}, environment);
	while (MonotonicSeconds() < start + 10) {
		std::string output = events.Output();
		if (output.find("\"change\": \"new\"") != std::string::npos
			&& output.find("Compiler Setup") != std::string::npos)
			return (MonotonicSeconds() - start) * 1000;
		Pause(0.0005);
	}
	return -1;
}

}

int
main(int argc, char** argv)
{
	int runs = argc > 1 ? atoi(argv[1]) : 20;
	SwayServer server(1024, 768, 1);
	if (!server.Ready()) {
		fprintf(stderr, "bench_wayland_windows: %s\n", server.Problem().c_str());
		return 1;
	}
	ScratchFolder scratch;
	Environment environment = server.ClientEnvironment();
	environment.insert(environment.end(), {{"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}, {"NO_AT_BRIDGE", "1"}});

	std::vector<double> times;
	for (int run = 0; run < runs; run++) {
		double milliseconds = StartupMilliseconds(server, environment);
		if (milliseconds < 0) {
			fputs("bench_wayland_windows: the setup window did not appear\n", stderr);
			return 1;
		}
		times.push_back(milliseconds);
	}
	std::sort(times.begin(), times.end());
	printf("start-up to the \"Compiler Setup\" window on Wayland, %d runs: median %.1f ms,"
		" fastest %.1f ms, slowest %.1f ms\n", runs, times[times.size() / 2], times.front(),
		times.back());

	Process app({TAPESMITH_PATH}, environment);
	SwayInput input(server);
	if (input.WaitForWindow("Compiler Setup", 10).empty()) {
		fputs("bench_wayland_windows: the setup window did not appear\n", stderr);
		return 1;
	}
	Pause(1);
	double before = CpuSeconds(app.Pid());
	Pause(10);
	double used = CpuSeconds(app.Pid()) - before;
	printf("CPU with the setup window idle on Wayland for 10 s: %.2f %% (%.2f s)\n",
		used / 10 * 100, used);
	return 0;
}
