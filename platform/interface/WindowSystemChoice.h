// SPDX-License-Identifier: MIT
// Which backend serves the process's windows (see WindowSystem.h).
#ifndef PLATFORM_INTERFACE_WINDOW_SYSTEM_CHOICE_H
#define PLATFORM_INTERFACE_WINDOW_SYSTEM_CHOICE_H

namespace BPrivate {

class WindowSystem;

/// The process's window system, chosen and connected on the first call;
/// NULL when none can start.
WindowSystem* TheWindowSystem();

/// The chosen window system's DesktopScale, 1 when none could start.
double DesktopScale();

/// Says in one sentence why no window system could start, and ends the
/// process with status 1.
[[noreturn]] void ExitNoWindowSystem();

}	// namespace BPrivate

#endif
