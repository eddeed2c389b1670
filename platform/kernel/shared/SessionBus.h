// SPDX-License-Identifier: MIT
// Where the desktop's session bus is, for the kits that speak D-Bus.
#ifndef PLATFORM_KERNEL_SESSION_BUS_H
#define PLATFORM_KERNEL_SESSION_BUS_H

#include <string>

namespace BPrivate {

/// The session bus named by DBUS_SESSION_BUS_ADDRESS, or the per-user one in
/// XDG_RUNTIME_DIR; "" when there is none. No bus is ever started for us.
std::string SessionBusAddress();

}	// namespace BPrivate

#endif
