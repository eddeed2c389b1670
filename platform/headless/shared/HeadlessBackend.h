// SPDX-License-Identifier: MIT
// The headless backend as the interface kit chooses it: windows kept in
// memory, for tests and tools that need no display.
#ifndef PLATFORM_HEADLESS_HEADLESS_BACKEND_H
#define PLATFORM_HEADLESS_HEADLESS_BACKEND_H

#include <WindowSystem.h>

namespace BPrivate {

/// "headless", only where TAPESMITH_BACKEND names it.
extern const WindowSystemEntry kHeadlessBackend;

}	// namespace BPrivate

#endif
