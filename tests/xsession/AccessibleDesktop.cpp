// SPDX-License-Identifier: MIT
// Starting the accessible desktop's pieces in order, each only once the one
// before it runs.
#include "AccessibleDesktop.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace xsession {

AccessibleDesktop::AccessibleDesktop()
	:
	fDisplay(std::make_unique<XvfbServer>(1024, 768))
{
	if (!fDisplay->Ready())
		return;
	fWindowManager = std::make_unique<WindowManager>(fDisplay->Name());
	if (!fWindowManager->Ready())
		return;
	// The bus launcher keeps its sockets here, which only the user may reach.
	fRuntime = std::make_unique<ScratchFolder>();
	chmod(fRuntime->Path().c_str(), 0700);
	fBus = std::make_unique<AccessibilityBus>(fDisplay->Name(), fRuntime->Path());
}

AccessibleDesktop::~AccessibleDesktop() = default;

std::string
AccessibleDesktop::Problem() const
{
	if (!fDisplay->Ready())
		return fDisplay->Problem();
	if (!fWindowManager->Ready())
		return "openbox did not start on " + fDisplay->Name();
	return fBus->Problem();
}

const std::string&
AccessibleDesktop::Display() const
{
	return fDisplay->Name();
}

const std::string&
AccessibleDesktop::RuntimeFolder() const
{
	return fRuntime->Path();
}

Environment
AccessibleDesktop::AppEnvironment(const ScratchFolder& scratch, bool withBus) const
{
	const char* path = getenv("PATH");
	// "\x01" removes a variable from the environment.
	return {{"DISPLAY", fDisplay->Name()}, {"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}, {"XDG_RUNTIME_DIR", withBus ? fRuntime->Path() : "\x01"},
		{"AT_SPI_BUS_ADDRESS", "\x01"},
		{"DBUS_SESSION_BUS_ADDRESS", withBus ? fBus->SessionAddress() : "\x01"},
		{"PATH", scratch.Path() + "/bin:" + (path != NULL ? path : "/usr/bin:/bin")}};
}

}	// namespace xsession
