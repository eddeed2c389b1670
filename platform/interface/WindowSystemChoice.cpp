// SPDX-License-Identifier: MIT
// The backends this build has, in the order they are tried, and the choice
// among them, made once for the process.
#include "WindowSystemChoice.h"

#include <WindowSystem.h>
#include <HeadlessBackend.h>
#include <WaylandBackend.h>
#include <X11Backend.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

namespace BPrivate {

namespace {

// The headless display has no variable of its own: only TAPESMITH_BACKEND
// chooses it.
const WindowSystemEntry* const kWindowSystems[] = {&kWaylandBackend, &kX11Backend,
	&kHeadlessBackend};

WindowSystem* sWindowSystem = nullptr;
std::string sFailure;

bool
IsSet(const char* variable)
{
	const char* value = variable != NULL ? getenv(variable) : NULL;
	return value != NULL && value[0] != '\0';
}

// TAPESMITH_BACKEND names the one to use; otherwise each whose display's
// variable is set is tried in turn, Wayland before X11.
void
Choose()
{
	const char* named = getenv("TAPESMITH_BACKEND");
	if (named != NULL && named[0] != '\0') {
		for (const WindowSystemEntry* entry : kWindowSystems) {
			if (strcmp(entry->name, named) == 0) {
				sWindowSystem = entry->open(&sFailure);
				return;
			}
		}
		std::string known;
		for (const WindowSystemEntry* entry : kWindowSystems)
			known += std::string(known.empty() ? "" : ", ") + entry->name;
		sFailure = std::string("TAPESMITH_BACKEND names no window system this program has: ")
			+ named + " (it has " + known + ")";
		return;
	}
	for (const WindowSystemEntry* entry : kWindowSystems) {
		if (!IsSet(entry->variable))
			continue;
		std::string failure;
		sWindowSystem = entry->open(&failure);
		if (sWindowSystem != nullptr)
			return;
		if (sFailure.empty())
			sFailure = failure;
	}
	// With no variable set, X11 says why, and its library may still find a
	// display of its own.
	if (sFailure.empty())
		sWindowSystem = kX11Backend.open(&sFailure);
}

}	// namespace


WindowSystem*
TheWindowSystem()
{
	static std::once_flag chosen;
	std::call_once(chosen, Choose);
	return sWindowSystem;
}

double
DesktopScale()
{
	WindowSystem* system = TheWindowSystem();
	return system != nullptr ? system->DesktopScale() : 1;
}

void
ExitNoWindowSystem()
{
	fprintf(stderr, "%s: %s\n", program_invocation_short_name, sFailure.c_str());
	exit(1);
}

}	// namespace BPrivate
