// SPDX-License-Identifier: MIT
// Shared by the x11/ sources only: opening connections the same way
// everywhere.
#ifndef PLATFORM_X11_X_SUPPORT_H
#define PLATFORM_X11_X_SUPPORT_H

#include <X11/Xlib.h>

namespace BPrivate {

/// Opens a connection to $DISPLAY, close-on-exec, with Xlib's thread support
/// and an error handler that does not end the process; NULL on failure.
Display* OpenDisplay();

}	// namespace BPrivate

#endif
