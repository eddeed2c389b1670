// SPDX-License-Identifier: MIT
// Connections, screens, the scale the desktop asks for, a connection that
// breaks and the fatal undrawable-display exit.
#include "X11WindowSystem.h"
#include <X11Backend.h>
#include "X11Window.h"
#include "XSupport.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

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
// application could clean up; the window whose connection broke says so in
// the kit's terms instead (X11Window::ProcessEvents).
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
MarkLost(Display* display, void* lost)
{
	static_cast<std::atomic<bool>*>(lost)->store(true);
	XUnlockDisplay(display);
}

std::atomic<double> sDisplayScale(1);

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
	XSetIOErrorExitHandler(display, MarkLost, lost);
	static std::once_flag scaleRead;
	std::call_once(scaleRead, [display] { sDisplayScale.store(ScaleFromResources(display)); });
	return display;
}

double
DesktopScale()
{
	return sDisplayScale.load();
}

const WindowSystemEntry kX11Backend = {"x11", "DISPLAY", X11WindowSystem::Open};

WindowSystem*
X11WindowSystem::Open(std::string* failure)
{
	X11WindowSystem* system = new X11WindowSystem(NULL);
	system->fDisplay = OpenDisplay(&system->fConnectionLost);
	if (system->fDisplay != NULL)
		return system;
	delete system;
	const char* name = getenv("DISPLAY");
	*failure = name == NULL || name[0] == '\0' ? std::string("cannot open display: DISPLAY is not set")
		: std::string("cannot open display ") + name;
	return NULL;
}

X11WindowSystem::X11WindowSystem(Display* display)
	:
	fDisplay(display),
	fConnectionLost(false)
{
}

NativeWindow*
X11WindowSystem::CreateWindow(const WindowAttributes& attributes)
{
	return X11Window::Create(attributes);
}

double
X11WindowSystem::DisplayScale() const
{
	return DesktopScale();
}

void
ExitUndrawableDisplay(Display* display)
{
	static const char* const kClasses[] = {"StaticGray", "GrayScale", "StaticColor",
		"PseudoColor", "TrueColor", "DirectColor"};
	Visual* visual = DefaultVisual(display, DefaultScreen(display));
	fprintf(stderr, "%s: cannot draw on display %s, whose default visual (%s, %d bits) is"
		" neither TrueColor nor a colour map of at most 256 cells\n",
		program_invocation_short_name, DisplayString(display),
		visual->c_class >= 0 && visual->c_class < 6 ? kClasses[visual->c_class] : "unknown",
		DefaultDepth(display, DefaultScreen(display)));
	exit(1);
}

bool
X11WindowSystem::MainScreenFrame(BRect* frame)
{
	std::atomic<bool> lost(false);
	Display* display = OpenDisplay(&lost);
	if (display == NULL)
		return false;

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
	XCloseDisplay(display);
	if (lost.load())
		return false;
	double scale = DisplayScale();
	*frame = BRect(frame->left / scale, frame->top / scale,
		std::floor((frame->right + 1) / scale) - 1, std::floor((frame->bottom + 1) / scale) - 1);
	return true;
}

}	// namespace BPrivate
