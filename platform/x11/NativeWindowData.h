// SPDX-License-Identifier: MIT
// What a NativeWindow holds, shared by the files that make up the class:
// NativeWindow.cpp (creation, hints, painting), NativeWindowEvents.cpp (X
// events into the kit's messages) and NativeWindowSelection.cpp (the
// clipboard and the primary selection).
#ifndef PLATFORM_X11_NATIVE_WINDOW_DATA_H
#define PLATFORM_X11_NATIVE_WINDOW_DATA_H

#include <Backend.h>
#include <Drawing.h>

#include <Message.h>

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>
#include <deque>
#include <optional>
#include <string>

namespace BPrivate {

struct NativeWindowData {
	Display* display = nullptr;
	// Set by Xlib's handler when the connection breaks, in whichever thread
	// made the failing call.
	std::atomic<bool> connectionLost = false;
	bool connectionLossReported = false;
	Window window = None;
	Visual* visual = nullptr;
	XIM inputMethod = nullptr;
	XIC inputContext = nullptr;
	bool inputMethodOpened = false;
	long eventMask = 0;
	int width = 1;		// in the screen's pixels: the window's size times scale
	int height = 1;
	int scale = 1;
	uint32 flags = 0;

	cairo_surface_t* backBuffer = nullptr;
	cairo_surface_t* windowSurface = nullptr;
	std::optional<Painter> painter;

	Atom wmProtocols, wmDeleteWindow, netWmPing, utf8String, clipboard, targets,
		pasteProperty, netWmIcon;

	std::string clipboardText;
	std::string primaryText;
	std::deque<BMessage> synthesized;

	Time lastEventTime = CurrentTime;
	Time lastClickTime = 0;
	unsigned int lastClickButton = 0;
	int32 clickCount = 0;

	void ResizeBuffers(int newWidth, int newHeight);
	/// Opens the input method and context once, adding the events they
	/// filter to eventMask.
	void OpenInputMethod();
};

// The two selection events, which the event table hands on.
void TranslateSelectionRequest(NativeWindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);
void TranslateSelectionNotify(NativeWindowData& data, XEvent& event, EventSink& sink,
	bool updatesOnly);

}	// namespace BPrivate

#endif
