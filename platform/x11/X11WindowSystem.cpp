// SPDX-License-Identifier: MIT
// The process's connection: opening it, the reader that hands each event to
// its window, the scale the desktop asks for, the screen, and a connection
// that breaks.
#include "X11WindowSystem.h"
#include <X11Backend.h>
#include "IndexedColors.h"
#include "X11Window.h"
#include "X11WindowData.h"
#include "XSupport.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace BPrivate {

namespace {

// A failed request (a window that is already gone, a focus change the
// server refuses) is not worth ending the program for.
int
IgnoreError(Display*, XErrorEvent*)
{
	return 0;
}

// Xlib would print a report of its own and end the process before the
// application could clean up; the windows say so in the kit's terms
// instead (X11Window::ProcessEvents).
int
IgnoreConnectionLoss(Display*)
{
	return 0;
}

// Xlib calls this instead of exit() once it has reported the break, with the
// connection locked for the thread that saw it, as if for the atexit
// handlers. The process goes on, and other threads (the application's, when
// it closes the window) must still reach the connection, whose calls now do
// nothing: the lock is given back.
void
MarkFlagLost(Display* display, void* lost)
{
	static_cast<std::atomic<bool>*>(lost)->store(true);
	XUnlockDisplay(display);
}

// The screen's resolution as the desktop states it for its fonts, from the
// resources Xlib fetched with the connection: no round trip to the server.
// The factor is exact (144 dpi is 1.5), as desktops that scale by any
// factor expect; drawing keeps lines on whole screen pixels.
double
ScaleFromResources(Display* display)
{
	const char* resources = XResourceManagerString(display);
	if (resources == NULL)
		return 1;
	XrmInitialize();
	XrmDatabase database = XrmGetStringDatabase(resources);
	char* type = NULL;
	XrmValue value = {};
	double scale = 1;
	if (database != NULL && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value)
		&& value.addr != NULL) {
		double dpi = strtod(value.addr, NULL);
		if (std::isfinite(dpi) && dpi > 0)
			scale = std::clamp(dpi / 96, 1.0, 8.0);
	}
	if (database != NULL)
		XrmDestroyDatabase(database);
	return scale;
}

}	// namespace


Display*
OpenDisplay(std::atomic<bool>* lost)
{
	static std::once_flag initialized;
	std::call_once(initialized, [] {
		XInitThreads();
		XSetErrorHandler(IgnoreError);
		XSetIOErrorHandler(IgnoreConnectionLoss);
	});
	Display* display = XOpenDisplay(NULL);
	if (display == NULL)
		return NULL;
	fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
	XSetIOErrorExitHandler(display, MarkFlagLost, lost);
	return display;
}

namespace {

// Why the kit cannot draw on the display's default visual.
std::string
UndrawableDisplayFailure(Display* display)
{
	static const char* const kClasses[] = {"StaticGray", "GrayScale", "StaticColor",
		"PseudoColor", "TrueColor", "DirectColor"};
	Visual* visual = DefaultVisual(display, DefaultScreen(display));
	char sentence[256];
	snprintf(sentence, sizeof sentence, "cannot draw on display %s, whose default visual"
		" (%s, %d bits) is neither TrueColor nor a colour map of at most 256 cells",
		DisplayString(display),
		visual->c_class >= 0 && visual->c_class < 6 ? kClasses[visual->c_class] : "unknown",
		DefaultDepth(display, DefaultScreen(display)));
	return sentence;
}

}	// namespace


const WindowSystemEntry kX11Backend = {"x11", "DISPLAY", X11WindowSystem::Open};

WindowSystem*
X11WindowSystem::Open(std::string* failure)
{
	std::atomic<bool> lostWhileOpening(false);
	Display* display = OpenDisplay(&lostWhileOpening);
	if (display == NULL) {
		const char* name = getenv("DISPLAY");
		*failure = name == NULL || name[0] == '\0'
			? std::string("cannot open display: DISPLAY is not set")
			: std::string("cannot open display ") + name;
		return NULL;
	}
	Visual* visual = DefaultVisual(display, DefaultScreen(display));
	if (visual->c_class != TrueColor && !IndexedColors::Serves(visual)) {
		// Said and ended by the caller, outside the choice of a backend.
		*failure = UndrawableDisplayFailure(display);
		XCloseDisplay(display);
		return NULL;
	}

	// Lives as long as the process: its reader runs until the connection
	// ends, and windows may be made until the last moment.
	X11WindowSystem* system = new X11WindowSystem(display, ScaleFromResources(display));
	XSetIOErrorExitHandler(display, MarkLost, system);
	if (lostWhileOpening.load())
		system->fLost.store(true);
	std::thread(&X11WindowSystem::ReadEvents, system).detach();
	return system;
}

X11WindowSystem::X11WindowSystem(Display* display, double scale)
	:
	fDisplay(display),
	fVisual(DefaultVisual(display, DefaultScreen(display))),
	fScale(scale),
	fAtoms(),
	fLost(false),
	fWindowsWoken(false)
{
	// Every atom in one round trip.
	char* names[] = {(char*)"WM_PROTOCOLS", (char*)"WM_DELETE_WINDOW", (char*)"_NET_WM_PING",
		(char*)"UTF8_STRING", (char*)"_NET_WM_ICON", (char*)"CLIPBOARD", (char*)"TARGETS",
		(char*)"TIMESTAMP", (char*)"TEXT", (char*)"text/plain;charset=utf-8", (char*)"INCR",
		(char*)"TAPESMITH_PASTE_1", (char*)"TAPESMITH_PASTE_2", (char*)"TAPESMITH_PASTE_3",
		(char*)"TAPESMITH_PASTE_4", (char*)"XdndAware", (char*)"XdndEnter",
		(char*)"XdndPosition", (char*)"XdndStatus", (char*)"XdndLeave", (char*)"XdndDrop",
		(char*)"XdndFinished", (char*)"XdndSelection", (char*)"XdndTypeList",
		(char*)"XdndActionCopy", (char*)"text/uri-list", (char*)"text/plain"};
	constexpr int kNames = sizeof(names) / sizeof(names[0]);
	constexpr int kXdndNames = 12;
	static_assert(kNames == 11 + X11Atoms::kPasteProperties + kXdndNames);
	Atom atoms[kNames] = {};
	XInternAtoms(display, names, kNames, False, atoms);
	Atom* fields[] = {&fAtoms.wmProtocols, &fAtoms.wmDeleteWindow, &fAtoms.netWmPing,
		&fAtoms.utf8String, &fAtoms.netWmIcon, &fAtoms.clipboard, &fAtoms.targets,
		&fAtoms.timestamp, &fAtoms.text, &fAtoms.textPlainUTF8, &fAtoms.incr};
	for (int i = 0; i < 11; i++)
		*fields[i] = atoms[i];
	std::copy(atoms + 11, atoms + 11 + X11Atoms::kPasteProperties, fAtoms.pasteProperties);
	Atom* xdnd[] = {&fAtoms.xdnd.aware, &fAtoms.xdnd.enter, &fAtoms.xdnd.position,
		&fAtoms.xdnd.status, &fAtoms.xdnd.leave, &fAtoms.xdnd.drop, &fAtoms.xdnd.finished,
		&fAtoms.xdnd.selection, &fAtoms.xdnd.typeList, &fAtoms.xdnd.actionCopy,
		&fAtoms.xdnd.uriList, &fAtoms.xdnd.textPlain};
	static_assert(sizeof(xdnd) / sizeof(xdnd[0]) == kXdndNames);
	for (int i = 0; i < kXdndNames; i++)
		*xdnd[i] = atoms[kNames - kXdndNames + i];
}

// Called by Xlib, in whichever thread met the break, with the connection
// locked: the flag only, no lock of ours, since a thread may hold one of
// them while it waits for the connection. That thread's AfterRequests wakes
// the windows.
void
X11WindowSystem::MarkLost(Display* display, void* data)
{
	static_cast<X11WindowSystem*>(data)->fLost.store(true);
	XUnlockDisplay(display);
}

void
X11WindowSystem::ReadEvents()
{
	pollfd connection = {ConnectionNumber(fDisplay), POLLIN, 0};
	while (!fLost.load()) {
		if (poll(&connection, 1, -1) < 0 && errno != EINTR)
			fLost.store(true);
		TakeEvents();
		// A hung-up socket that Xlib has not read the end of yet would keep
		// poll from ever sleeping again.
		if (!fLost.load() && (connection.revents & (POLLHUP | POLLERR))
			&& XEventsQueued(fDisplay, QueuedAlready) == 0)
			fLost.store(true);
	}
	AfterRequests();
}

void
X11WindowSystem::TakeEvents()
{
	std::lock_guard<std::mutex> lock(fEventLock);
	while (!fLost.load() && XEventsQueued(fDisplay, QueuedAfterReading) > 0) {
		XEvent event;
		XNextEvent(fDisplay, &event);
		Route(event);
	}
}

void
X11WindowSystem::Route(XEvent& event)
{
	if (event.type == MappingNotify) {
		XRefreshKeyboardMapping(&event.xmapping);
		return;
	}
	// The input method takes its keys here, in the order the server sent
	// them, and hands back what they mean at the head of Xlib's queue, where
	// this thread reads it next: filtering on the windows' threads, after
	// the keys behind it had been routed, let those overtake it.
	if (XFilterEvent(&event, None))
		return;
	{
		std::lock_guard<std::mutex> lock(fRoutesLock);
		auto own = fWindows.find(event.xany.window);
		if (own != fWindows.end()) {
			own->second->Enqueue(event);
			return;
		}
		auto watched = fWatched.find(event.xany.window);
		if (watched != fWatched.end()) {
			if (event.type == PropertyNotify) {
				for (X11WindowData* data : watched->second)
					data->Enqueue(event);
			}
			return;
		}
	}
}

void
X11WindowSystem::AfterRequests()
{
	if (fLost.load()) {
		if (!fWindowsWoken.exchange(true))
			WakeAllWindows();
		return;
	}
	// What the requests read in while they waited for their replies, which
	// the socket no longer shows the reader.
	TakeEvents();
	if (fLost.load() && !fWindowsWoken.exchange(true))
		WakeAllWindows();
}

void
X11WindowSystem::WakeAllWindows()
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	for (auto& [window, data] : fWindows)
		data->WakeForLoss();
}

void
X11WindowSystem::AddWindow(Window window, X11WindowData* data)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fWindows[window] = data;
	// WakeAllWindows may have gone through the windows before this one.
	if (fLost.load())
		data->WakeForLoss();
}

Window
X11WindowSystem::GroupLeader(Window window)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	if (fGroupLeader == None)
		fGroupLeader = window;
	return fGroupLeader;
}

void
X11WindowSystem::RemoveWindow(Window window)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	fWindows.erase(window);
}

bool
X11WindowSystem::IsOwnWindow(Window window)
{
	std::lock_guard<std::mutex> lock(fRoutesLock);
	return fWindows.count(window) != 0;
}

void
X11WindowSystem::Watch(Window foreign, X11WindowData* data)
{
	std::lock_guard<std::mutex> order(fWatchLock);
	bool first;
	{
		std::lock_guard<std::mutex> lock(fRoutesLock);
		std::vector<X11WindowData*>& watchers = fWatched[foreign];
		first = watchers.empty();
		if (std::find(watchers.begin(), watchers.end(), data) == watchers.end())
			watchers.push_back(data);
	}
	if (first)
		XSelectInput(fDisplay, foreign, PropertyChangeMask);
}

void
X11WindowSystem::Unwatch(Window foreign, X11WindowData* data)
{
	std::lock_guard<std::mutex> order(fWatchLock);
	bool last = false;
	{
		std::lock_guard<std::mutex> lock(fRoutesLock);
		auto watched = fWatched.find(foreign);
		if (watched == fWatched.end())
			return;
		std::vector<X11WindowData*>& watchers = watched->second;
		watchers.erase(std::remove(watchers.begin(), watchers.end(), data), watchers.end());
		if (watchers.empty()) {
			fWatched.erase(watched);
			last = true;
		}
	}
	if (last && !fLost.load())
		XSelectInput(fDisplay, foreign, NoEventMask);
}

// Opening the input method reads and parses the compose table, so it waits
// until a window needs it. Xlib's input methods need a locale that speaks
// UTF-8 (X11Window::Create chose one).
XIM
X11WindowSystem::InputMethod()
{
	if (fInputMethodOpened)
		return fInputMethod;
	fInputMethodOpened = true;
	XSetLocaleModifiers("");
	fInputMethod = XOpenIM(fDisplay, NULL, NULL, NULL);
	if (fInputMethod == nullptr) {
		// The input method that XMODIFIERS names is not running: use Xlib's own.
		XSetLocaleModifiers("@im=none");
		fInputMethod = XOpenIM(fDisplay, NULL, NULL, NULL);
	}
	return fInputMethod;
}

NativeWindow*
X11WindowSystem::CreateWindow(const WindowAttributes& attributes)
{
	return X11Window::Create(*this, attributes);
}

bool
X11WindowSystem::MainScreenFrame(BRect* frame)
{
	ConnectionUse use(*this);
	if (use.Lost())
		return false;
	Display* display = fDisplay;
	Window root = DefaultRootWindow(display);
	int screen = DefaultScreen(display);
	*frame = BRect(0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);

	int eventBase, errorBase;
	if (XRRQueryExtension(display, &eventBase, &errorBase)) {
		RROutput primary = XRRGetOutputPrimary(display, root);
		XRRScreenResources* resources = primary != None
			? XRRGetScreenResourcesCurrent(display, root) : NULL;
		if (resources != NULL) {
			XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary);
			if (output != NULL && output->crtc != None) {
				XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
				if (crtc != NULL && crtc->width > 0 && crtc->height > 0) {
					*frame = BRect(crtc->x, crtc->y, crtc->x + (int)crtc->width - 1,
						crtc->y + (int)crtc->height - 1);
				}
				if (crtc != NULL)
					XRRFreeCrtcInfo(crtc);
			}
			if (output != NULL)
				XRRFreeOutputInfo(output);
			XRRFreeScreenResources(resources);
		}
	}
	if (use.Lost())
		return false;
	double scale = fScale;
	*frame = BRect(frame->left / scale, frame->top / scale,
		std::floor((frame->right + 1) / scale) - 1, std::floor((frame->bottom + 1) / scale) - 1);
	return true;
}

}	// namespace BPrivate
