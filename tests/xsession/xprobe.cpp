// SPDX-License-Identifier: MIT
// xprobe: what tests ask of the X server that no outside program tells or
// does.
//
//   xprobe cursor      prints "busy" when the pointer shows the cursor
//                      theme's busy pointer ("progress" or "watch", any
//                      frame), else "not busy"
//   xprobe ping XID    sends the window manager's _NET_WM_PING to the window
//                      and prints "answered" or, after 2 s, "no answer"
//   xprobe close XID   asks the window to close, as its close box does
//                      (WM_DELETE_WINDOW)
//
// Exit status 0, 1 without a display, 2 bad usage.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

static bool
ShowsImage(const XFixesCursorImage* shown, const XcursorImage* image)
{
	if (shown->width != image->width || shown->height != image->height)
		return false;
	for (unsigned long i = 0; i < (unsigned long)image->width * image->height; i++) {
		if ((XcursorPixel)shown->pixels[i] != image->pixels[i])
			return false;
	}
	return true;
}

static void
PrintCursor(Display* display)
{
	XFixesCursorImage* shown = XFixesGetCursorImage(display);
	bool busy = false;
	for (const char* name : {"progress", "watch"}) {
		XcursorImages* frames = XcursorLibraryLoadImages(name, XcursorGetTheme(display),
			XcursorGetDefaultSize(display));
		for (int i = 0; frames != NULL && i < frames->nimage && !busy; i++)
			busy = shown != NULL && ShowsImage(shown, frames->images[i]);
		if (frames != NULL)
			XcursorImagesDestroy(frames);
	}
	puts(busy ? "busy" : "not busy");
	if (shown != NULL)
		XFree(shown);
}

static XEvent
Protocol(Display* display, Window window, const char* protocol)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(display, protocol, False);
	event.xclient.data.l[1] = CurrentTime;
	event.xclient.data.l[2] = (long)window;
	return event;
}

// A window answers a ping by sending it back to the root window.
static void
Ping(Display* display, Window window)
{
	Window root = DefaultRootWindow(display);
	XSelectInput(display, root, SubstructureNotifyMask);
	XEvent ping = Protocol(display, window, "_NET_WM_PING");
	XSendEvent(display, window, False, NoEventMask, &ping);
	XFlush(display);
	for (int waited = 0; waited < 2000; waited += 20) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == ClientMessage && event.xclient.window == root
				&& event.xclient.data.l[0] == ping.xclient.data.l[0]
				&& (Window)event.xclient.data.l[2] == window) {
				puts("answered");
				return;
			}
		}
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		poll(&connection, 1, 20);
	}
	puts("no answer");
}

int
main(int argc, char** argv)
{
	bool cursor = argc == 2 && strcmp(argv[1], "cursor") == 0;
	bool withWindow = argc == 3 && (strcmp(argv[1], "ping") == 0 || strcmp(argv[1], "close") == 0);
	if (!cursor && !withWindow) {
		fputs("usage: xprobe cursor | ping XID | close XID\n", stderr);
		return 2;
	}
	Display* display = XOpenDisplay(NULL);
	if (display == NULL) {
		fputs("xprobe: cannot open the display\n", stderr);
		return 1;
	}
	if (cursor) {
		PrintCursor(display);
	} else {
		Window window = strtoul(argv[2], NULL, 0);
		if (strcmp(argv[1], "ping") == 0) {
			Ping(display, window);
		} else {
			XEvent close = Protocol(display, window, "WM_DELETE_WINDOW");
			XSendEvent(display, window, False, NoEventMask, &close);
		}
	}
	XCloseDisplay(display);
	return 0;
}
