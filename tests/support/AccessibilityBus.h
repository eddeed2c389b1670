// SPDX-License-Identifier: MIT
#ifndef ACCESSIBILITY_BUS_H
#define ACCESSIBILITY_BUS_H

// A private desktop accessibility bus for the tests that read what assistive
// tools see: a D-Bus session bus of its own and at-spi2-core's bus launcher
// on it, which starts the accessibility bus and its registry.

#include "Process.h"

#include <memory>
#include <string>

/// Both buses, for the X display given (none when empty), with the launcher's sockets in
/// runtimeFolder; stopped when the object goes. Ready() is false (and
/// Problem() says why) if they did not start.
class AccessibilityBus {
public:
	AccessibilityBus(const std::string& display, const std::string& runtimeFolder);

	AccessibilityBus(const AccessibilityBus&) = delete;
	AccessibilityBus& operator=(const AccessibilityBus&) = delete;

	bool Ready() const { return fProblem.empty(); }
	const std::string& Problem() const { return fProblem; }
	/// The session bus, as DBUS_SESSION_BUS_ADDRESS names it.
	const std::string& SessionAddress() const { return fSessionAddress; }

private:
	std::unique_ptr<Process> fSessionBus;
	std::unique_ptr<Process> fLauncher;
	std::string fSessionAddress;
	std::string fProblem;
};

#endif
