// SPDX-License-Identifier: MIT
// Starting dbus-daemon with --print-address and at-spi-bus-launcher with
// --launch-immediately, and waiting until the launcher owns org.a11y.Bus on
// the session bus.
#include "AccessibilityBus.h"

#include "Program.h"

#include <unistd.h>

namespace {

const char* const kLauncher = "/usr/libexec/at-spi-bus-launcher";

}	// namespace

AccessibilityBus::AccessibilityBus(const std::string& display, const std::string& runtimeFolder)
{
	if (access(kLauncher, X_OK) != 0) {
		fProblem = std::string("cannot run ") + kLauncher
			+ " (is the at-spi2-core package installed?)";
		return;
	}
	fSessionBus = std::make_unique<Process>(std::vector<std::string>{"dbus-daemon", "--session",
		"--nofork", "--nopidfile", "--print-address=1"});
	double deadline = MonotonicSeconds() + 15;
	while (MonotonicSeconds() < deadline && fSessionAddress.empty()) {
		std::string output = fSessionBus->Output();
		size_t end = output.find('\n');
		if (end != std::string::npos)
			fSessionAddress = output.substr(0, end);
		else if (!fSessionBus->Running())
			break;
		else
			Pause(0.02);
	}
	if (fSessionAddress.empty()) {
		fProblem = "dbus-daemon --session printed no address within 15 seconds: "
			+ fSessionBus->Errors();
		return;
	}

	Environment environment = {{"DBUS_SESSION_BUS_ADDRESS", fSessionAddress},
		{"DISPLAY", display.empty() ? "\x01" : display}, {"XDG_RUNTIME_DIR", runtimeFolder}};
	fLauncher = std::make_unique<Process>(std::vector<std::string>{kLauncher,
		"--launch-immediately"}, environment);
	std::vector<std::string> entries = EnvironmentWith(environment);
	deadline = MonotonicSeconds() + 15;
	while (MonotonicSeconds() < deadline) {
		// Asking org.a11y.Bus itself would have the session bus start a
		// launcher of its own, in its environment, for every test at once.
		ProgramRun run = RunProgram({"dbus-send", "--session", "--print-reply=literal",
			"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
			"org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"}, "", 5, 0, &entries);
		if (run.exitStatus == 0 && run.output.find("true") != std::string::npos)
			return;
		if (!fLauncher->Running())
			break;
		Pause(0.05);
	}
	fProblem = "at-spi-bus-launcher did not put the accessibility bus on the session bus "
		"within 15 seconds: " + fLauncher->Errors();
}
