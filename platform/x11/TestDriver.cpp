// SPDX-License-Identifier: MIT
// Driving the X server as a user would, through XTest, and reading what is on
// screen, for tests and benchmarks; no product program links it.
#include "TestDriver.h"
#include "XSupport.h"

#include <InterfaceDefs.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <poll.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <mutex>
#include <vector>

namespace BPrivate {
namespace TestDriver {

namespace {

// Injects pointer and key events over one shared connection and reads pixels, window properties
// and selection owners back over it. Connect must have succeeded before the other free functions
// run, since they use sDisplay as it is. Each public function takes sMutex, which guards the
// connection and the keycode tables; the helpers that use sDisplay expect their caller to hold it.
// A key goes from keysym through KeycodeFor to SendKey, and a final XSync has the server process
// it before the call returns. StalledClipboardOwner works apart, on its own connection and without
// the mutex.
std::mutex sMutex;
Display* sDisplay = nullptr;
// The driver's connections go with the server; the tests see that through
// the windows.
std::atomic<bool> sLost(false);
// Keycodes that had no keysym when Connect ran; KeycodeFor hands them out in rotation.
std::vector<KeyCode> sSpareKeycodes;
// The spare keycode each bound keysym has now. A keycode stands under one keysym at most, because
// KeycodeFor drops the old entry before it reuses the keycode.
std::map<KeySym, KeyCode> sBoundKeysyms;
// Grows with each new binding and is taken modulo the number of spares: with 3 spares, the fourth
// binding gets index 3 % 3 = 0 again.
size_t sNextSpare = 0;

void
FindSpareKeycodes()
{
	int minimum, maximum;
	XDisplayKeycodes(sDisplay, &minimum, &maximum);
	int perKeycode;
	KeySym* map = XGetKeyboardMapping(sDisplay, minimum, maximum - minimum + 1, &perKeycode);
	for (int keycode = minimum; keycode <= maximum; keycode++) {
		bool empty = true;
		for (int i = 0; i < perKeycode; i++) {
			// The map is one flat array with perKeycode entries for each keycode: with a minimum
			// of 8 and 7 entries each, keycode 10 starts at entry 14. One keysym in any column
			// rules the keycode out as a spare.
			if (map[(keycode - minimum) * perKeycode + i] != NoSymbol)
				empty = false;
		}
		if (empty)
			sSpareKeycodes.push_back((KeyCode)keycode);
	}
	XFree(map);
}

void
SendKey(KeyCode keycode, bool press)
{
	XTestFakeKeyEvent(sDisplay, keycode, press ? True : False, CurrentTime);
}

// Sends the left-hand key of each modifier named, with Alt standing for B_COMMAND_KEY. A press
// needs a matching release with the same mask, or the key stays down; flushing is left to the
// caller.
void
WithModifiers(uint32 modifiers, bool press)
{
	if (modifiers & B_SHIFT_KEY)
		SendKey(XKeysymToKeycode(sDisplay, XK_Shift_L), press);
	if (modifiers & B_CONTROL_KEY)
		SendKey(XKeysymToKeycode(sDisplay, XK_Control_L), press);
	if (modifiers & B_COMMAND_KEY)
		SendKey(XKeysymToKeycode(sDisplay, XK_Alt_L), press);
}

// The keycode and whether Shift is needed for a keysym, binding a spare
// keycode when the keyboard has none. A binding is kept until the spares run
// out, so a key still in flight never changes its meaning.
KeyCode
KeycodeFor(KeySym keysym, bool* shift)
{
	*shift = false;
	KeyCode keycode = XKeysymToKeycode(sDisplay, keysym);
	if (keycode != 0) {
		// The lookup can find a keysym in any column, but only the plain and the Shift level of
		// the first group are used here. A keysym found elsewhere falls through to a spare
		// keycode.
		if (XkbKeycodeToKeysym(sDisplay, keycode, 0, 0) == keysym)
			return keycode;
		if (XkbKeycodeToKeysym(sDisplay, keycode, 0, 1) == keysym) {
			*shift = true;
			return keycode;
		}
	}
	auto bound = sBoundKeysyms.find(keysym);
	if (bound != sBoundKeysyms.end())
		return bound->second;
	// Zero is no valid X keycode, so callers take it to mean that the keysym cannot be typed.
	if (sSpareKeycodes.empty())
		return 0;
	keycode = sSpareKeycodes[sNextSpare++ % sSpareKeycodes.size()];
	// Once the spares have gone round, this keycode still belongs to an earlier keysym. Without
	// dropping that entry, a later lookup of the old keysym would type the new one.
	for (auto it = sBoundKeysyms.begin(); it != sBoundKeysyms.end(); ++it) {
		if (it->second == keycode) {
			sBoundKeysyms.erase(it);
			break;
		}
	}
	// The same keysym fills both levels, so the key gives it with or without Shift, and shift can
	// stay false.
	KeySym both[2] = {keysym, keysym};
	XChangeKeyboardMapping(sDisplay, keycode, 2, both, 1);
	XSync(sDisplay, False);
	sBoundKeysyms[keysym] = keycode;
	return keycode;
}

// Decodes one UTF-8 character; returns the number of bytes used.
int
DecodeUTF8(const unsigned char* text, uint32* codepoint)
{
	if (text[0] < 0x80) {
		*codepoint = text[0];
		return 1;
	}
	// The lead byte gives the length, and 0x7f >> length keeps its payload bits. For the bytes c3
	// a9 the length is 2, the mask 0x1f leaves 3, and (3 << 6) | 0x29 gives U+00E9.
	int length = (text[0] & 0xe0) == 0xc0 ? 2 : (text[0] & 0xf0) == 0xe0 ? 3 : 4;
	uint32 value = text[0] & (0x7f >> length);
	for (int i = 1; i < length; i++) {
		// A byte that does not continue the character yields U+FFFD and is left for the next call.
		// The terminating NUL stops the loop in the same way, so a character cut short is not read
		// past the end of the string.
		if ((text[i] & 0xc0) != 0x80) {
			*codepoint = 0xfffd;
			return i;
		}
		value = (value << 6) | (text[i] & 0x3f);
	}
	*codepoint = value;
	return length;
}

}	// namespace


bool
Connect()
{
	std::lock_guard<std::mutex> lock(sMutex);
	if (sDisplay != nullptr)
		return true;
	sDisplay = OpenDisplay(&sLost);
	if (sDisplay == nullptr)
		return false;
	int event, error, major, minor;
	// Without XTest the connection is closed and sDisplay goes back to null, so a later Connect
	// starts afresh instead of reporting success.
	if (!XTestQueryExtension(sDisplay, &event, &error, &major, &minor)) {
		XCloseDisplay(sDisplay);
		sDisplay = nullptr;
		return false;
	}
	FindSpareKeycodes();
	return true;
}

void
MoveMouse(BPoint screen)
{
	std::lock_guard<std::mutex> lock(sMutex);
	// Screen -1 means the one the pointer is on. Coordinates round to the nearest pixel, so 10.6
	// becomes 11.
	XTestFakeMotionEvent(sDisplay, -1, (int)std::lround(screen.x), (int)std::lround(screen.y),
		CurrentTime);
	XSync(sDisplay, False);
}

void
PressButton(int button)
{
	std::lock_guard<std::mutex> lock(sMutex);
	XTestFakeButtonEvent(sDisplay, button, True, CurrentTime);
	XSync(sDisplay, False);
}

void
ReleaseButton(int button)
{
	std::lock_guard<std::mutex> lock(sMutex);
	XTestFakeButtonEvent(sDisplay, button, False, CurrentTime);
	XSync(sDisplay, False);
}

bool
TapKey(const char* keysymName, uint32 modifiers)
{
	std::lock_guard<std::mutex> lock(sMutex);
	KeySym keysym = XStringToKeysym(keysymName);
	if (keysym == NoSymbol)
		return false;
	bool shift;
	KeyCode keycode = KeycodeFor(keysym, &shift);
	if (keycode == 0)
		return false;
	if (shift)
		modifiers |= B_SHIFT_KEY;
	// The modifiers go down before the key and up after it, so both key events carry them. A
	// modifier used here is up afterwards, even if HoldModifiers had pressed it.
	WithModifiers(modifiers, true);
	SendKey(keycode, true);
	SendKey(keycode, false);
	WithModifiers(modifiers, false);
	XSync(sDisplay, False);
	return true;
}

void
HoldModifiers(uint32 modifiers, bool down)
{
	std::lock_guard<std::mutex> lock(sMutex);
	WithModifiers(modifiers, down);
	XSync(sDisplay, False);
}

void
Type(const char* utf8)
{
	std::lock_guard<std::mutex> lock(sMutex);
	const unsigned char* text = (const unsigned char*)utf8;
	while (*text != '\0') {
		uint32 codepoint;
		text += DecodeUTF8(text, &codepoint);
		// Latin-1 keysyms equal their code points. Characters beyond them use X's Unicode keysyms,
		// which add 0x01000000: U+20AC becomes 0x010020ac.
		KeySym keysym;
		if (codepoint == '\n')
			keysym = XK_Return;
		else if (codepoint == '\t')
			keysym = XK_Tab;
		else if ((codepoint >= 0x20 && codepoint < 0x7f) || (codepoint >= 0xa0 && codepoint < 0x100))
			keysym = codepoint;
		else
			keysym = 0x01000000 | codepoint;
		bool shift;
		KeyCode keycode = KeycodeFor(keysym, &shift);
		// A character that has no keycode is skipped, and typing goes on with the next one.
		if (keycode == 0)
			continue;
		if (shift)
			WithModifiers(B_SHIFT_KEY, true);
		SendKey(keycode, true);
		SendKey(keycode, false);
		if (shift)
			WithModifiers(B_SHIFT_KEY, false);
		// Synchronising after each character has its key events processed before a later character
		// can rebind a spare keycode.
		XSync(sDisplay, False);
	}
}

void
Sync()
{
	std::lock_guard<std::mutex> lock(sMutex);
	XSync(sDisplay, False);
}

namespace {

// Expects sMutex to be held, since std::mutex cannot be locked twice by one thread. Both edges of
// the rectangle count: left 10 and right 19 give a width of 10. An empty rectangle or a failed
// capture returns false and leaves pixels untouched.
bool
ReadScreenLocked(BRect rect, int* width, int* height, std::vector<rgb_color>& pixels)
{
	int x = (int)std::floor(rect.left);
	int y = (int)std::floor(rect.top);
	*width = (int)std::floor(rect.right) - x + 1;
	*height = (int)std::floor(rect.bottom) - y + 1;
	if (*width <= 0 || *height <= 0)
		return false;
	XImage* image = XGetImage(sDisplay, DefaultRootWindow(sDisplay), x, y, *width, *height,
		AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	pixels.resize((size_t)*width * *height);
	for (int row = 0; row < *height; row++) {
		for (int column = 0; column < *width; column++) {
			unsigned long pixel = XGetPixel(image, column, row);
			// The shifts take red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so
			// they rely on a visual laid out that way.
			pixels[(size_t)row * *width + column] = make_color((pixel >> 16) & 0xff,
				(pixel >> 8) & 0xff, pixel & 0xff);
		}
	}
	XDestroyImage(image);
	return true;
}

}	// namespace

bool
ReadScreen(BRect rect, std::vector<rgb_color>& pixels)
{
	std::lock_guard<std::mutex> lock(sMutex);
	int width, height;
	return ReadScreenLocked(rect, &width, &height, pixels);
}

bool
SaveScreenPNG(BRect rect, const char* path)
{
	std::lock_guard<std::mutex> lock(sMutex);
	int width, height;
	std::vector<rgb_color> pixels;
	if (!ReadScreenLocked(rect, &width, &height, pixels))
		return false;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	unsigned char* data = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	for (int row = 0; row < height; row++) {
		// Rows are found by cairo's stride, not by width. Each RGB24 pixel fills a 32-bit word
		// whose top byte is unused.
		uint32* line = (uint32*)(data + row * stride);
		for (int column = 0; column < width; column++) {
			rgb_color color = pixels[(size_t)row * width + column];
			line[column] = ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
		}
	}
	// The pixels were written without cairo's knowledge, so it has to be told before it reads the
	// surface.
	cairo_surface_mark_dirty(surface);
	bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(surface);
	return written;
}

namespace {

// Searches only the root's direct children and compares WM_NAME byte for byte. XQueryTree lists
// them from the bottom of the stack up, so among equal titles the lowest window wins.
Window
FindTopLevel(const char* title)
{
	Window root = DefaultRootWindow(sDisplay);
	Window parent;
	Window* children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(sDisplay, root, &root, &parent, &children, &count))
		return None;
	Window target = None;
	for (unsigned int i = 0; i < count && target == None; i++) {
		XTextProperty name;
		if (XGetWMName(sDisplay, children[i], &name) && name.value != nullptr) {
			if (strcmp((const char*)name.value, title) == 0)
				target = children[i];
			XFree(name.value);
		}
	}
	if (children != nullptr)
		XFree(children);
	return target;
}

}	// namespace

// The result says only whether the window was found; a property that is absent leaves its fields
// at zero or false.
bool
GetWindowHints(const char* title, WindowHints* hints)
{
	std::lock_guard<std::mutex> lock(sMutex);
	Window window = FindTopLevel(title);
	if (window == None)
		return false;
	*hints = WindowHints{};

	XSizeHints size = {};
	long supplied;
	if (XGetWMNormalHints(sDisplay, window, &size, &supplied)) {
		hints->fixedSize = (size.flags & PMinSize) && (size.flags & PMaxSize)
			&& size.min_width == size.max_width && size.min_height == size.max_height;
	}

	Atom motif = XInternAtom(sDisplay, "_MOTIF_WM_HINTS", False);
	Atom type;
	int format;
	unsigned long count, remaining;
	unsigned char* value = nullptr;
	if (XGetWindowProperty(sDisplay, window, motif, 0, 5, False, motif, &type, &format, &count,
			&remaining, &value) == Success && value != nullptr && count >= 3) {
		// Format 32 data arrives as an array of longs, whatever the size of a long. Item 1 holds
		// the functions, and the bits tested match kResize, kMinimize, kMaximize and kClose in
		// X11Window.cpp.
		unsigned long functions = ((unsigned long*)value)[1];
		hints->resizable = functions & 2;
		hints->minimizable = functions & 8;
		hints->maximizable = functions & 16;
		hints->closable = functions & 32;
	}
	if (value != nullptr)
		XFree(value);

	// Cleared because the buffer from the first query is already freed; if the next query set
	// nothing, the XFree below would free it again.
	value = nullptr;
	Atom icon = XInternAtom(sDisplay, "_NET_WM_ICON", False);
	// Three items cover the width, the height and the first pixel of the first icon.
	// X11Window::SetIcon puts the enlarged copy first on a scaled screen, so that is the one
	// described there.
	if (XGetWindowProperty(sDisplay, window, icon, 0, 3, False, XA_CARDINAL, &type, &format,
			&count, &remaining, &value) == Success && value != nullptr && count >= 3) {
		long* numbers = (long*)value;
		hints->iconWidth = (int32)numbers[0];
		hints->iconHeight = (int32)numbers[1];
		hints->firstIconPixel = (uint32)numbers[2];
	}
	if (value != nullptr)
		XFree(value);
	return true;
}

bool
RequestClose(const char* title)
{
	std::lock_guard<std::mutex> lock(sMutex);
	Window target = FindTopLevel(title);
	if (target == None)
		return false;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = target;
	event.xclient.message_type = XInternAtom(sDisplay, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(sDisplay, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the server sends the event to the client that created the window.
	XSendEvent(sDisplay, target, False, NoEventMask, &event);
	XSync(sDisplay, False);
	return true;
}

bool
PixelAt(BPoint screen, rgb_color* color)
{
	std::lock_guard<std::mutex> lock(sMutex);
	// Rounds to the nearest pixel, whereas ReadScreen rounds down: 10.6 is column 11 here and
	// column 10 there.
	XImage* image = XGetImage(sDisplay, DefaultRootWindow(sDisplay),
		(int)std::lround(screen.x), (int)std::lround(screen.y), 1, 1, AllPlanes, ZPixmap);
	if (image == nullptr)
		return false;
	unsigned long pixel = XGetPixel(image, 0, 0);
	XDestroyImage(image);
	*color = make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
	return true;
}

unsigned long
SelectionOwner(bool clipboard)
{
	std::lock_guard<std::mutex> lock(sMutex);
	return XGetSelectionOwner(sDisplay, clipboard ? XInternAtom(sDisplay, "CLIPBOARD", False)
		: XA_PRIMARY);
}

namespace {

// Waits for the next event that matches, at most until deadline on the
// monotonic clock.
bool
NextEvent(Display* display, double deadline, const std::function<bool(const XEvent&)>& wanted,
	XEvent* event)
{
	for (;;) {
		// Events already waiting are looked at before the clock, so a match is found even when the
		// deadline has passed. Those that do not match are discarded.
		while (XPending(display) > 0) {
			XNextEvent(display, event);
			if (wanted(*event))
				return true;
		}
		timespec now;
		clock_gettime(CLOCK_MONOTONIC, &now);
		double left = deadline - (now.tv_sec + now.tv_nsec / 1e9);
		if (left <= 0)
			return false;
		pollfd connection = {ConnectionNumber(display), POLLIN, 0};
		// Rounding up keeps the last fraction of a millisecond from becoming a zero timeout and a
		// busy loop: 0.0004 seconds left waits 1 ms. The loop checks events and clock again
		// whatever poll returns.
		poll(&connection, 1, (int)std::ceil(left * 1000));
	}
}

}	// namespace

StalledClipboardOwner::StalledClipboardOwner()
	:
	fDisplay(OpenDisplay(&sLost)),
	fWindow(None)
{
	if (fDisplay == nullptr)
		return;
	// The window is never mapped; it exists because a selection needs a window as its owner.
	fWindow = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0,
		InputOnly, CopyFromParent, 0, NULL);
	XSetSelectionOwner(fDisplay, XInternAtom(fDisplay, "CLIPBOARD", False), fWindow,
		CurrentTime);
	XSync(fDisplay, False);
}

StalledClipboardOwner::~StalledClipboardOwner()
{
	// Closing the connection destroys the window, and the server then drops its ownership of the
	// clipboard.
	if (fDisplay != nullptr)
		XCloseDisplay(fDisplay);
}

bool
StalledClipboardOwner::SendFirstPiece(double seconds)
{
	if (fDisplay == nullptr)
		return false;
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// One deadline covers both waits, so time spent on the first is lost to the second.
	double deadline = now.tv_sec + now.tv_nsec / 1e9 + seconds;
	XEvent event;
	if (!NextEvent(fDisplay, deadline, [](const XEvent& e) { return e.type == SelectionRequest; },
			&event))
		return false;
	// Copied, because event is overwritten by the second wait while the request is still needed.
	XSelectionRequestEvent request = event.xselectionrequest;
	// Must come before the reply, or the requestor could delete the property before this
	// connection is told of such changes.
	XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
	long size = 1 << 20;
	XChangeProperty(fDisplay, request.requestor, request.property,
		XInternAtom(fDisplay, "INCR", False), 32, PropModeReplace, (unsigned char*)&size, 1);
	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.property = request.property;
	reply.time = request.time;
	XSendEvent(fDisplay, request.requestor, False, NoEventMask, (XEvent*)&reply);
	XFlush(fDisplay);
	// By deleting the INCR property the requestor shows that it is ready for the first piece.
	if (!NextEvent(fDisplay, deadline, [&](const XEvent& e) {
			return e.type == PropertyNotify && e.xproperty.window == request.requestor
				&& e.xproperty.atom == request.property
				&& e.xproperty.state == PropertyDelete;
		}, &event))
		return false;
	// An INCR transfer ends with an empty piece. None is sent after these 4096 bytes, so the
	// requestor is left waiting for more.
	std::string piece(4096, 'x');
	XChangeProperty(fDisplay, request.requestor, request.property, request.target, 8,
		PropModeReplace, (const unsigned char*)piece.data(), (int)piece.size());
	XSync(fDisplay, False);
	return true;
}

}	// namespace TestDriver
}	// namespace BPrivate
