// SPDX-License-Identifier: MIT
// The X11 backend as the interface kit chooses it: everything else of it
// stays inside x11/.
#ifndef PLATFORM_X11_X11_BACKEND_H
#define PLATFORM_X11_X11_BACKEND_H

#include <WindowSystem.h>

namespace BPrivate {

/// "x11", where DISPLAY is set.
extern const WindowSystemEntry kX11Backend;

}	// namespace BPrivate

#endif
