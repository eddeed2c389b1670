// SPDX-License-Identifier: MIT
// xprobe: what tests ask of the X server that no outside program tells or
// does.
//
//   xprobe cursor      prints "busy" when the pointer shows the cursor
//                      theme's busy pointer ("progress" or "watch", any
//                      frame), else "not busy"
//   xprobe ping XID    sends the window manager's _NET_WM_PING to the window
//                      and prints "answered" or, after 2 s, "no answer"
//   xprobe pings XID FILE
//                      pings the window again and again, each time once the
//                      last was answered or 2 s went by, until FILE exists;
//                      then prints "N pings, slowest M ms, K unanswered"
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
#include <time.h>
#include <unistd.h>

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

static double
NowMilliseconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A window answers a ping by sending it back to the root window; each ping
// carries its own number as its time, so a late answer to an earlier one
// is not taken for this one's. Returns the milliseconds to the answer, or
// a negative number after 2 s without one.
static double
Ping(Display* display, Window window, long number)
{
	Window root = DefaultRootWindow(display);
	XSelectInput(display, root, SubstructureNotifyMask);
	XEvent ping = Protocol(display, window, "_NET_WM_PING");
	ping.xclient.data.l[1] = number;
	double sent = NowMilliseconds();
	XSendEvent(display, window, False, NoEventMask, &ping);
	XFlush(display);
	for (double waited = 0; waited < 2000; waited = NowMilliseconds() - sent) {
		while (XPending(display) > 0) {
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == ClientMessage && event.xclient.window == root
				&& event.xclient.data.l[0] == ping.xclient.data.l[0]
				&& event.xclient.data.l[1] == number
				&& (Window)event.xclient.data.l[2] == window)
				return NowMilliseconds() - sent;
		}
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		poll(&connection, 1, 5);
	}
	return -1;
}

static void
PingUntil(Display* display, Window window, const char* file)
{
	long pings = 0, unanswered = 0;
	double slowest = 0;
	while (access(file, F_OK) != 0) {
		double answered = Ping(display, window, ++pings);
		if (answered < 0)
			unanswered++;
		else if (answered > slowest)
			slowest = answered;
	}
	printf("%ld pings, slowest %.1f ms, %ld unanswered\n", pings, slowest, unanswered);
}

int
main(int argc, char** argv)
{
	bool cursor = argc == 2 && strcmp(argv[1], "cursor") == 0;
	bool withWindow = argc == 3 && (strcmp(argv[1], "ping") == 0 || strcmp(argv[1], "close") == 0);
	bool pingUntil = argc == 4 && strcmp(argv[1], "pings") == 0;
	if (!cursor && !withWindow && !pingUntil) {
		fputs("usage: xprobe cursor | ping XID | pings XID FILE | close XID\n", stderr);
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
		if (pingUntil) {
			PingUntil(display, window, argv[3]);
		} else if (strcmp(argv[1], "ping") == 0) {
			puts(Ping(display, window, 1) >= 0 ? "answered" : "no answer");
		} else {
			XEvent close = Protocol(display, window, "WM_DELETE_WINDOW");
			XSendEvent(display, window, False, NoEventMask, &close);
		}
	}
	XCloseDisplay(display);
	return 0;
}
