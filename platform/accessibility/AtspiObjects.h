// SPDX-License-Identifier: MIT
// The application's objects on the accessibility bus: every path below
// /org/a11y/atspi/accessible answers AT-SPI's Accessible interface and, as
// the object allows, Application, Component, Action, Text and EditableText,
// by asking the kit's AccessibleTree on the bridge's thread.
#ifndef PLATFORM_ACCESSIBILITY_ATSPI_OBJECTS_H
#define PLATFORM_ACCESSIBILITY_ATSPI_OBJECTS_H

#include <gio/gio.h>

namespace BPrivate {

class Bridge;

/// Exports the objects on connection; call on the bridge's thread, whose
/// main context then receives the calls. False when that failed.
bool RegisterAtspiObjects(GDBusConnection* connection, Bridge* bridge);

}	// namespace BPrivate

#endif
