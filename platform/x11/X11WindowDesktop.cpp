// SPDX-License-Identifier: MIT
// A window among the desktop's other programs: whether the user is working
// in another program, which decides whether a window that maps may take the
// keyboard (_NET_WM_USER_TIME) and whether one that wants the user's eye is
// marked for it (the urgency hint), and the busy pointer.
#include "X11Window.h"
#include "X11WindowData.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <atomic>
#include <mutex>

namespace BPrivate {

namespace {

std::atomic<Time> sLastUserTime(0);
std::atomic<bool> sMappedBefore(false);

// The server's time now, for a window the user asked for before any input
// reached our windows (the program's start): a property change stamps it.
// Its PropertyNotify comes before the reply to the XSync; once the events
// read with that reply are routed, it is in the window's queue, where it is
// taken out. 0 over a broken connection.
Time
ServerTime(X11WindowData& data)
{
	Atom stamp = XInternAtom(data.display, "TAPESMITH_TIME_STAMP", False);
	XChangeProperty(data.display, data.window, stamp, XA_INTEGER, 32, PropModeAppend, NULL, 0);
	XSync(data.display, False);
	data.system->AfterRequests();
	Time time = CurrentTime;
	{
		std::lock_guard<std::mutex> lock(data.queueLock);
		for (auto event = data.queue.begin(); event != data.queue.end(); ++event) {
			if (event->type == PropertyNotify && event->xproperty.atom == stamp) {
				time = event->xproperty.time;
				data.queue.erase(event);
				break;
			}
		}
	}
	XDeleteProperty(data.display, data.window, stamp);
	return time;
}

void
ChangeNetState(X11WindowData& data, bool add, Atom state)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = data.window;
	event.xclient.message_type = XInternAtom(data.display, "_NET_WM_STATE", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = add ? 1 : 0;
	event.xclient.data.l[1] = (long)state;
	event.xclient.data.l[3] = 1;	// asked for by the application
	XSendEvent(data.display, DefaultRootWindow(data.display), False,
		SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}	// namespace


void
NoteUserInput(Time time)
{
	Time last = sLastUserTime.load();
	// Server times wrap around after 49 days; a later one is less than half
	// the range ahead.
	while ((last == 0 || (long)(time - last) > 0)
		&& !sLastUserTime.compare_exchange_weak(last, time)) {
	}
}

bool
X11Window::UserIsElsewhere() const
{
	ConnectionUse use(*fData->system);
	if (use.Lost())
		return false;
	Window focus = None;
	int revert;
	XGetInputFocus(fData->display, &focus, &revert);
	if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(fData->display))
		return false;
	return !fData->system->IsOwnWindow(focus);
}

void
X11Window::Map()
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	// A window the user asked for, by input in one of ours or by starting
	// the program, carries the time of that; one that comes while they work
	// elsewhere carries 0, so the window manager leaves their keyboard be.
	// Before any input, only the first window has a time, which the server
	// stamps.
	bool first = !sMappedBefore.exchange(true);
	bool elsewhere = !first && UserIsElsewhere();
	Time userTime = elsewhere ? 0 : sLastUserTime.load();
	if (first && userTime == 0)
		userTime = ServerTime(data);
	if (userTime != 0 || elsewhere) {
		long property = (long)userTime;
		XChangeProperty(data.display, data.window,
			XInternAtom(data.display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
			PropModeReplace, (unsigned char*)&property, 1);
	}
	data.mayTakeFocus = !elsewhere;
	XMapRaised(data.display, data.window);
	XFlush(data.display);
}

void
X11Window::SetDemandsAttention(bool demands)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	XWMHints* hints = XGetWMHints(data.display, data.window);
	if (hints == NULL)
		hints = XAllocWMHints();
	if (demands)
		hints->flags |= XUrgencyHint;
	else
		hints->flags &= ~XUrgencyHint;
	XSetWMHints(data.display, data.window, hints);
	XFree(hints);
	ChangeNetState(data, demands,
		XInternAtom(data.display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
	XFlush(data.display);
}

void
X11Window::SetBusyPointer(bool busy)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	if (busy && data.busyCursor == None) {
		data.busyCursor = XcursorLibraryLoadCursor(data.display, "progress");
		if (data.busyCursor == None)
			data.busyCursor = XcursorLibraryLoadCursor(data.display, "watch");
		if (data.busyCursor == None)
			data.busyCursor = XCreateFontCursor(data.display, XC_watch);
	}
	if (busy)
		XDefineCursor(data.display, data.window, data.busyCursor);
	else
		XUndefineCursor(data.display, data.window);
	XFlush(data.display);
}

}	// namespace BPrivate
