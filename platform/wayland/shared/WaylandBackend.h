// SPDX-License-Identifier: MIT
// The Wayland backend as the interface kit chooses it: everything else of it
// stays inside wayland/.
#ifndef PLATFORM_WAYLAND_WAYLAND_BACKEND_H
#define PLATFORM_WAYLAND_WAYLAND_BACKEND_H

#include <WindowSystem.h>

namespace BPrivate {

/// "wayland", where WAYLAND_DISPLAY is set.
extern const WindowSystemEntry kWaylandBackend;

}	// namespace BPrivate

#endif
