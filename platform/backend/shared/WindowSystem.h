// SPDX-License-Identifier: MIT
// The seam between the interface kit and a window system. A backend (x11/,
// and any other beside it) implements WindowSystem and NativeWindow; the
// interface kit reaches the window system through these two classes only,
// and the application sees neither.
//
// One WindowSystem serves the whole process: it holds the one connection to
// the display and hands each window's events to that window alone, so that
// each window's looper keeps its own thread and waits on its own window's
// EventFD. Which backend serves is chosen once, the first time a window or
// the screen is asked for.
//
// How a backend is registered:
//   1. It lives in platform/<name>/, the one folder that includes its window
//      system's headers, as a kit of its own (platform_kit(<name> BELOW
//      platform_backend SHARED_FROM backend graphics ...) in
//      platform/CMakeLists.txt), linked below the interface kit (the
//      interface kit's BELOW and SHARED_FROM lists name it).
//   2. Its shared/ folder has one header that declares its entry, a
//      WindowSystemEntry (below) that says its name, the environment
//      variable that shows its display is there, and how to open it.
//   3. The entry goes into kWindowSystems in
//      platform/interface/WindowSystemChoice.cpp, in the order the backends
//      are tried in.
// TAPESMITH_BACKEND=<name> makes the process use that backend alone;
// without it, the first whose variable is set and whose display opens
// serves. When none opens, the process says so in one sentence (the first
// failure's) and ends with status 1.
#ifndef PLATFORM_BACKEND_WINDOW_SYSTEM_H
#define PLATFORM_BACKEND_WINDOW_SYSTEM_H

#include <NativeWindow.h>

#include <string>

namespace BPrivate {

class WindowSystem {
public:
	virtual ~WindowSystem();

	/// Makes an unmapped window. Once the connection has broken it still
	/// makes one, whose first ProcessEvents reports the loss.
	virtual NativeWindow* CreateWindow(const WindowAttributes& attributes) = 0;

	/// The main screen's rect in the kit's coordinates (screen pixels
	/// divided by DisplayScale); false when the display cannot tell.
	virtual bool MainScreenFrame(BRect* frame) = 0;
	/// How many screen pixels one of the kit's pixels spans, at least 1, the
	/// same for every window, its events and the screen's frame.
	virtual double DisplayScale() const = 0;
	/// How many of the pixels that assistive tools and the desktop's other
	/// programs count in one of the kit's pixels spans: the screen's pixels
	/// where the window system has a screen in common (DisplayScale), the
	/// compositor's logical pixels (1) where each window has only its own.
	virtual double DesktopScale() const { return DisplayScale(); }
};

/// A backend as the process knows it before choosing one.
struct WindowSystemEntry {
	const char* name;		// what TAPESMITH_BACKEND calls it: "x11"
	const char* variable;	// set where its display may be: "DISPLAY"; NULL for none
	/// Connects to the display: the backend, or NULL and in *failure the
	/// sentence that says why it cannot start (without the program's name).
	WindowSystem* (*open)(std::string* failure);
};

}	// namespace BPrivate

#endif
