// SPDX-License-Identifier: MIT
// One X window on the process's connection: creating it with the window
// manager's hints and an input method, placing it (inside the work area when
// it is larger), sizing and naming it, and painting. Drawing goes to an image
// back buffer that EndPaint copies to the window (through cairo, or through
// IndexedColors on a colour-map display), so nothing flickers and an expose
// needs no redraw. Events are in X11WindowEvents.cpp, the selections in
// X11WindowSelection.cpp.
#include "X11Window.h"
#include "X11WindowData.h"
#include "XSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace BPrivate {

namespace {

// Motif hints: which decorations and functions the window manager offers.
struct MotifHints {
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long inputMode;
	unsigned long status;
};

// The names as UTF-8, which window managers prefer to the locale's WM_NAME.
void
SetNetNames(X11WindowData& data, const char* title)
{
	Atom names[] = {XInternAtom(data.display, "_NET_WM_NAME", False),
		XInternAtom(data.display, "_NET_WM_ICON_NAME", False)};
	for (Atom name : names) {
		XChangeProperty(data.display, data.window, name, data.utf8String, 8, PropModeReplace,
			(const unsigned char*)title, (int)strlen(title));
	}
}

// Xlib's input methods and its WM_LOCALE_NAME need a locale that speaks
// UTF-8; keep the program's own choice when it made one. Otherwise the
// user's, when it speaks UTF-8: an input method server accepts only the
// locales it lists, which C.UTF-8 is seldom among. Done once, before the
// first window's properties, since the locale is process-wide.
void
UseUTF8Locale()
{
	static std::once_flag chosen;
	std::call_once(chosen, [] {
		const char* current = setlocale(LC_CTYPE, NULL);
		if (current != NULL && strcmp(current, "C") != 0 && strcmp(current, "POSIX") != 0)
			return;
		if (setlocale(LC_CTYPE, "") == NULL || strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
			setlocale(LC_CTYPE, "C.UTF-8");
	});
}

// The part of the screen the desktop leaves to windows, in screen pixels:
// the window manager's work area for the current desktop, or the screen.
void
GetWorkArea(Display* display, int* x, int* y, int* width, int* height)
{
	Window root = DefaultRootWindow(display);
	int screen = DefaultScreen(display);
	*x = *y = 0;
	*width = DisplayWidth(display, screen);
	*height = DisplayHeight(display, screen);
	auto readCardinals = [&](const char* name, std::vector<long>& values) {
		Atom type;
		int format;
		unsigned long count, remaining;
		unsigned char* value = nullptr;
		values.clear();
		if (XGetWindowProperty(display, root, XInternAtom(display, name, False), 0, 1024, False,
				XA_CARDINAL, &type, &format, &count, &remaining, &value) == Success
			&& value != nullptr && format == 32)
			values.assign((long*)value, (long*)value + count);
		if (value != nullptr)
			XFree(value);
	};
	std::vector<long> desktop, area;
	readCardinals("_NET_CURRENT_DESKTOP", desktop);
	readCardinals("_NET_WORKAREA", area);
	size_t first = 4 * (desktop.empty() ? 0 : (size_t)desktop[0]);
	if (first + 4 <= area.size() && area[first + 2] > 0 && area[first + 3] > 0) {
		*x = (int)area[first];
		*y = (int)area[first + 1];
		*width = (int)area[first + 2];
		*height = (int)area[first + 3];
	}
}

// A window larger than the work area keeps its top left corner inside it,
// with its frame, so that its title bar and first controls can be reached;
// a window that fits stays where the program put it. Screen pixels.
bool
PlaceInWorkArea(const X11WindowData& data, int* x, int* y)
{
	int areaX, areaY, areaWidth, areaHeight;
	GetWorkArea(data.display, &areaX, &areaY, &areaWidth, &areaHeight);
	bool moved = false;
	if (data.width > areaWidth) {
		*x = areaX;
		moved = true;
	}
	if (data.height > areaHeight) {
		*y = areaY;
		moved = true;
	}
	return moved;
}

// Where the program placed the window, the content's corner stays put
// (StaticGravity); a window put into the work area is placed by its frame.
void
SetPlacementHints(XSizeHints* size, int x, int y, bool inWorkArea)
{
	size->flags |= PPosition | PWinGravity;
	size->x = x;
	size->y = y;
	size->win_gravity = inWorkArea ? NorthWestGravity : StaticGravity;
}

void
SetWindowManagerHints(X11WindowData& data, const WindowAttributes& attributes, int x, int y,
	bool inWorkArea)
{
	Display* display = data.display;
	bool fixedSize = (attributes.flags & B_NOT_RESIZABLE) != 0;

	// The program chose the place, not the user: PPosition without USPosition.
	XSizeHints* size = XAllocSizeHints();
	size->flags = 0;
	SetPlacementHints(size, x, y, inWorkArea);
	if (fixedSize) {
		size->flags |= PMinSize | PMaxSize;
		size->min_width = size->max_width = data.width;
		size->min_height = size->max_height = data.height;
	}
	XWMHints* wm = XAllocWMHints();
	wm->flags = InputHint | StateHint | WindowGroupHint;
	wm->input = True;
	wm->initial_state = NormalState;
	// One group for the application's windows, led by its first.
	wm->window_group = data.system->GroupLeader(data.window);
	// The program's name, with a capital for the class, as X programs do.
	std::string name = program_invocation_short_name;
	std::string className = name;
	if (!className.empty())
		className[0] = (char)toupper((unsigned char)className[0]);
	XClassHint* classHint = XAllocClassHint();
	classHint->res_name = (char*)name.c_str();
	classHint->res_class = (char*)className.c_str();
	const char* title = attributes.title != NULL ? attributes.title : "";
	Xutf8SetWMProperties(display, data.window, title, title, NULL, 0, size, wm, classHint);
	SetNetNames(data, title);
	XFree(size);
	XFree(wm);
	XFree(classHint);

	Atom protocols[] = {data.wmDeleteWindow, data.netWmPing};
	XSetWMProtocols(display, data.window, protocols, 2);

	long pid = getpid();
	XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_PID", False),
		XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&pid, 1);

	enum { kFunctions = 1, kDecorations = 2 };
	enum { kAll = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
	enum { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeButton = 32,
		kMaximizeButton = 64 };
	MotifHints motif = {kFunctions | kDecorations, kMove | kMinimize | kMaximize | kClose
		| kResize, kBorder | kResizeHandle | kTitle | kMenu | kMinimizeButton
		| kMaximizeButton, 0, 0};
	if (fixedSize) {
		motif.functions &= ~(unsigned long)kResize;
		motif.decorations &= ~(unsigned long)kResizeHandle;
	}
	if (attributes.flags & B_NOT_ZOOMABLE) {
		motif.functions &= ~(unsigned long)kMaximize;
		motif.decorations &= ~(unsigned long)kMaximizeButton;
	}
	if (attributes.flags & B_NOT_CLOSABLE)
		motif.functions &= ~(unsigned long)kClose;
	if (attributes.flags & B_NOT_MINIMIZABLE) {
		motif.functions &= ~(unsigned long)kMinimize;
		motif.decorations &= ~(unsigned long)kMinimizeButton;
	}
	if (attributes.flags & B_NOT_MOVABLE)
		motif.functions &= ~(unsigned long)kMove;
	Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	XChangeProperty(display, data.window, motifAtom, motifAtom, 32, PropModeReplace,
		(unsigned char*)&motif, 5);

	Atom windowType = XInternAtom(display, attributes.type == B_MODAL_WINDOW
		? "_NET_WM_WINDOW_TYPE_DIALOG" : attributes.type == B_POPUP_MENU_WINDOW
		? "_NET_WM_WINDOW_TYPE_POPUP_MENU" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
	XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
		XA_ATOM, 32, PropModeReplace, (unsigned char*)&windowType, 1);
	if (attributes.type == B_MODAL_WINDOW) {
		Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
		XChangeProperty(display, data.window, XInternAtom(display, "_NET_WM_STATE", False),
			XA_ATOM, 32, PropModeReplace, (unsigned char*)&modal, 1);
	}
}

// Whether the server has closed the connection, told by the socket itself:
// a window may go before any Xlib call has seen the break.
bool
ServerGone(Display* display)
{
	pollfd connection = {ConnectionNumber(display), POLLRDHUP, 0};
	return poll(&connection, 1, 0) > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}	// namespace


// Opening the input method reads and parses the compose table, so it waits
// until the window is mapped; events call this before the first key.
void
X11WindowData::OpenInputMethod()
{
	if (inputMethodOpened)
		return;
	inputMethodOpened = true;

	std::lock_guard<std::mutex> lock(system->EventLock());
	XIM inputMethod = system->InputMethod();
	if (inputMethod == nullptr)
		return;
	inputContext = XCreateIC(inputMethod,
		XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
		XNClientWindow, window, XNFocusWindow, window, NULL);
	if (inputContext == nullptr)
		return;
	long filterMask = 0;
	XGetICValues(inputContext, XNFilterEvents, &filterMask, NULL);
	if ((filterMask & ~eventMask) != 0) {
		eventMask |= filterMask;
		XSelectInput(display, window, eventMask);
	}
}

void
X11WindowData::Enqueue(const XEvent& event)
{
	{
		std::lock_guard<std::mutex> lock(queueLock);
		queue.push_back(event);
	}
	uint64_t one = 1;
	while (write(eventFD, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

void
X11WindowData::WakeForLoss()
{
	uint64_t one = 1;
	while (write(eventFD, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

bool
X11WindowData::Dequeue(XEvent* event)
{
	std::lock_guard<std::mutex> lock(queueLock);
	if (queue.empty())
		return false;
	*event = queue.front();
	queue.pop_front();
	return true;
}

bool
X11WindowData::HasQueued(int type)
{
	std::lock_guard<std::mutex> lock(queueLock);
	return std::any_of(queue.begin(), queue.end(),
		[type](const XEvent& event) { return event.type == type; });
}

void
X11WindowData::ResizeBuffers(int newWidth, int newHeight)
{
	newWidth = std::max(1, newWidth);
	newHeight = std::max(1, newHeight);
	cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, newWidth,
		newHeight);
	if (backBuffer != nullptr) {
		cairo_t* copy = cairo_create(buffer);
		cairo_set_source_surface(copy, backBuffer, 0, 0);
		cairo_paint(copy);
		cairo_destroy(copy);
		cairo_surface_destroy(backBuffer);
	}
	backBuffer = buffer;
	width = newWidth;
	height = newHeight;
	if (windowSurface != nullptr)
		cairo_xlib_surface_set_size(windowSurface, width, height);
}



X11Window::X11Window()
	:
	fData(new X11WindowData)
{
}

X11Window*
X11Window::Create(X11WindowSystem& system, const WindowAttributes& attributes)
{
	X11Window* native = new X11Window;
	X11WindowData& data = *native->fData;
	ConnectionUse use(system);
	Display* display = system.XDisplay();

	UseUTF8Locale();
	data.system = &system;
	data.display = display;
	data.eventFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	data.flags = attributes.flags;
	data.scale = system.DisplayScale();
	data.width = data.ToScreen(std::max(1, (int)std::lround(attributes.frame.Width()) + 1));
	data.height = data.ToScreen(std::max(1, (int)std::lround(attributes.frame.Height()) + 1));
	data.visual = system.XVisual();

	const X11Atoms& atoms = system.Atoms();
	data.wmProtocols = atoms.wmProtocols;
	data.wmDeleteWindow = atoms.wmDeleteWindow;
	data.netWmPing = atoms.netWmPing;
	data.utf8String = atoms.utf8String;
	data.netWmIcon = atoms.netWmIcon;
	data.clipboard = atoms.clipboard;
	data.targets = atoms.targets;
	data.timestamp = atoms.timestamp;
	data.text = atoms.text;
	data.textPlainUTF8 = atoms.textPlainUTF8;
	data.incr = atoms.incr;
	std::copy(atoms.pasteProperties, atoms.pasteProperties + X11WindowData::kPasteProperties,
		data.pasteProperties);
	data.xdnd = atoms.xdnd;
	if (use.Lost()) {
		data.ResizeBuffers(data.width, data.height);
		data.WakeForLoss();
		return native;
	}

	long eventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask
		| ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | FocusChangeMask
		| PropertyChangeMask;
	XSetWindowAttributes settings = {};
	// No background: the server must not clear what the back buffer will cover.
	settings.background_pixmap = None;
	settings.bit_gravity = NorthWestGravity;
	settings.event_mask = eventMask;
	int x = data.ToScreen(std::lround(attributes.frame.left));
	int y = data.ToScreen(std::lround(attributes.frame.top));
	bool inWorkArea = PlaceInWorkArea(data, &x, &y);
	// A menu is placed and stacked by the program, not the window manager.
	data.popup = attributes.type == B_POPUP_MENU_WINDOW;
	settings.override_redirect = data.popup ? True : False;
	// The window's events go to its queue from its first; none comes
	// before the server has made it, which is after this request.
	data.window = XCreateWindow(display, DefaultRootWindow(display), x, y, data.width,
		data.height, 0, CopyFromParent, InputOutput, CopyFromParent,
		CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect, &settings);
	system.AddWindow(data.window, &data);
	SetWindowManagerHints(data, attributes, x, y, inWorkArea);
	if (!data.popup)
		MakeDropTarget(data);
	if (!attributes.owner.IsEmpty())
		XSetTransientForHint(display, data.window, (Window)attributes.owner.Value());
	data.eventMask = eventMask;

	data.ResizeBuffers(data.width, data.height);
	if (data.visual->c_class == TrueColor) {
		data.windowSurface = cairo_xlib_surface_create(display, data.window, data.visual,
			data.width, data.height);
	} else {
		data.indexedColors.emplace(display, data.visual,
			DefaultColormap(display, DefaultScreen(display)));
		data.indexedGC = XCreateGC(display, data.window, 0, NULL);
	}
	return native;
}

X11Window::~X11Window()
{
	X11WindowData& data = *fData;
	data.painter.reset();
	X11WindowSystem* system = data.system;
	if (system != nullptr && data.window != None)
		system->RemoveWindow(data.window);
	if (system != nullptr) {
		for (const OutgoingSelection& transfer : data.outgoing)
			system->Unwatch(transfer.requestor, &data);
	}
	if (system != nullptr && !system->ConnectionLost() && !ServerGone(data.display)) {
		ConnectionUse use(*system);
		if (data.windowSurface != nullptr)
			cairo_surface_destroy(data.windowSurface);
		if (data.indexedGC != nullptr)
			XFreeGC(data.display, data.indexedGC);
		if (data.inputContext != nullptr) {
			std::lock_guard<std::mutex> lock(system->EventLock());
			XDestroyIC(data.inputContext);
		}
		if (data.busyCursor != None)
			XFreeCursor(data.display, data.busyCursor);
		if (data.window != None)
			XDestroyWindow(data.display, data.window);
		XFlush(data.display);
	}
	// Over a broken connection every request would meet the break, and
	// Xlib, meeting it in the middle of cairo's flush, can spin there for
	// good: the server has let go of the window anyway. What lives only in
	// this process is freed; what is the connection's is left to the
	// process's end.
	if (data.backBuffer != nullptr)
		cairo_surface_destroy(data.backBuffer);
	if (data.eventFD >= 0)
		close(data.eventFD);
	delete fData;
}

int
X11Window::EventFD() const
{
	return fData->connectionLossReported ? -1 : fData->eventFD;
}

void
X11Window::Unmap()
{
	ConnectionUse use(*fData->system);
	if (use.Lost())
		return;
	XUnmapWindow(fData->display, fData->window);
	XFlush(fData->display);
}

void
X11Window::Activate()
{
	ConnectionUse use(*fData->system);
	if (use.Lost())
		return;
	XRaiseWindow(fData->display, fData->window);
	XWindowAttributes attributes;
	if (XGetWindowAttributes(fData->display, fData->window, &attributes)
		&& attributes.map_state == IsViewable)
		XSetInputFocus(fData->display, fData->window, RevertToParent, CurrentTime);
	XFlush(fData->display);
}

void
X11Window::Move(BPoint leftTop)
{
	X11WindowData& data = *fData;
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	int x = data.ToScreen(std::lround(leftTop.x));
	int y = data.ToScreen(std::lround(leftTop.y));
	bool inWorkArea = PlaceInWorkArea(data, &x, &y);
	XSizeHints* size = XAllocSizeHints();
	long supplied;
	XGetWMNormalHints(data.display, data.window, size, &supplied);
	SetPlacementHints(size, x, y, inWorkArea);
	XSetWMNormalHints(data.display, data.window, size);
	XFree(size);
	XMoveWindow(data.display, data.window, x, y);
	XFlush(data.display);
}

void
X11Window::Resize(float width, float height)
{
	X11WindowData& data = *fData;
	int pixelWidth = data.ToScreen(std::max(1, (int)std::lround(width) + 1));
	int pixelHeight = data.ToScreen(std::max(1, (int)std::lround(height) + 1));
	ConnectionUse use(*data.system);
	if (use.Lost()) {
		data.ResizeBuffers(pixelWidth, pixelHeight);
		return;
	}
	if ((data.flags & B_NOT_RESIZABLE) != 0) {
		XSizeHints* size = XAllocSizeHints();
		long supplied;
		XGetWMNormalHints(data.display, data.window, size, &supplied);
		size->flags |= PMinSize | PMaxSize;
		size->min_width = size->max_width = pixelWidth;
		size->min_height = size->max_height = pixelHeight;
		XSetWMNormalHints(data.display, data.window, size);
		XFree(size);
	}
	XResizeWindow(data.display, data.window, pixelWidth, pixelHeight);
	data.ResizeBuffers(pixelWidth, pixelHeight);
	XFlush(data.display);
}

void
X11Window::SetTitle(const char* title)
{
	ConnectionUse use(*fData->system);
	if (use.Lost())
		return;
	Xutf8SetWMProperties(fData->display, fData->window, title, title, NULL, 0, NULL, NULL,
		NULL);
	SetNetNames(*fData, title);
	XFlush(fData->display);
}

void
X11Window::SetTransientFor(NativeWindowName owner)
{
	ConnectionUse use(*fData->system);
	if (use.Lost())
		return;
	if (!owner.IsEmpty())
		XSetTransientForHint(fData->display, fData->window, (Window)owner.Value());
	else
		XDeleteProperty(fData->display, fData->window, XA_WM_TRANSIENT_FOR);
	XFlush(fData->display);
}

void
X11Window::SetIcon(const uint32* argbPixels, int32 width, int32 height)
{
	ConnectionUse use(*fData->system);
	if (argbPixels == NULL || width <= 0 || height <= 0 || use.Lost())
		return;
	// Format 32 properties travel as longs, whatever their size. On a
	// scaled screen a copy enlarged pixel by pixel comes first, so the
	// window manager need not blur the small one.
	std::vector<long> icon;
	int32 largeWidth = fData->ToScreen(width);
	int32 largeHeight = fData->ToScreen(height);
	icon.reserve(2 + (size_t)largeWidth * largeHeight + 2 + (size_t)width * height);
	if (fData->scale > 1) {
		icon.push_back(largeWidth);
		icon.push_back(largeHeight);
		for (int32 y = 0; y < largeHeight; y++) {
			for (int32 x = 0; x < largeWidth; x++)
				icon.push_back((long)argbPixels[(y * height / largeHeight) * width
					+ x * width / largeWidth]);
		}
	}
	icon.push_back(width);
	icon.push_back(height);
	for (int32 i = 0; i < width * height; i++)
		icon.push_back((long)argbPixels[i]);
	XChangeProperty(fData->display, fData->window, fData->netWmIcon, XA_CARDINAL, 32,
		PropModeReplace, (unsigned char*)icon.data(), (int)icon.size());
	XFlush(fData->display);
}

Painter&
X11Window::BeginPaint(BRect dirty)
{
	cairo_t* context = cairo_create(fData->backBuffer);
	cairo_scale(context, fData->scale, fData->scale);
	fData->painter.emplace(context);
	cairo_destroy(context);
	fData->painter->SetClip(dirty);
	return *fData->painter;
}

void
X11Window::EndPaint(BRect dirty)
{
	fData->painter.reset();
	cairo_surface_flush(fData->backBuffer);
	Show(dirty);
}

void
X11Window::Show(BRect rect)
{
	X11WindowData& data = *fData;
	// cairo's surface over a broken connection must not be drawn on again.
	ConnectionUse use(*data.system);
	if (use.Lost())
		return;
	// Every screen pixel that the kit's pixels touch.
	double scale = data.scale;
	int left = std::max(0, (int)std::floor(std::floor(rect.left) * scale));
	int top = std::max(0, (int)std::floor(std::floor(rect.top) * scale));
	int right = std::min(data.width, (int)std::ceil((std::floor(rect.right) + 1) * scale));
	int bottom = std::min(data.height, (int)std::ceil((std::floor(rect.bottom) + 1) * scale));
	if (data.indexedColors) {
		data.indexedColors->Put(data.display, data.window, data.indexedGC, data.backBuffer,
			left, top, right - left, bottom - top);
		XFlush(data.display);
		return;
	}
	cairo_t* context = cairo_create(data.windowSurface);
	cairo_set_source_surface(context, data.backBuffer, 0, 0);
	AddPixelRect(context, BPoint(0, 0), BRect(left, top, right - 1, bottom - 1));
	cairo_fill(context);
	cairo_destroy(context);
	cairo_surface_flush(data.windowSurface);
	XFlush(data.display);
}

void
X11Window::Flush()
{
	ConnectionUse use(*fData->system);
	if (!use.Lost())
		XFlush(fData->display);
}

NativeWindowName
X11Window::Name() const
{
	return NativeWindowName(fData->window);
}

std::string
X11Window::HelperArgument() const
{
	return std::to_string(fData->window);
}

}	// namespace BPrivate
