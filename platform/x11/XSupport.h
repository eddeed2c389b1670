// SPDX-License-Identifier: MIT
// Shared by the x11/ sources only: opening connections the same way
// everywhere.
#ifndef PLATFORM_X11_X_SUPPORT_H
#define PLATFORM_X11_X_SUPPORT_H

#include <X11/Xlib.h>

#include <atomic>

namespace BPrivate {

/// Opens a connection to $DISPLAY, close-on-exec, with Xlib's thread support
/// and an error handler that does not end the process; NULL on failure. When
/// the connection breaks (the server went away), the process does not end
/// either: *lost becomes true, and Xlib's calls on the connection do nothing
/// until it is closed.
Display* OpenDisplay(std::atomic<bool>* lost);

}	// namespace BPrivate

#endif
