// SPDX-License-Identifier: MIT
// Drives the X server the way a user would, for tests and benchmarks: moves
// the pointer, presses buttons and keys through XTest, and reads pixels back
// from the screen. Coordinates are screen coordinates.
#ifndef PLATFORM_X11_TEST_DRIVER_H
#define PLATFORM_X11_TEST_DRIVER_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

struct _XDisplay;

namespace BPrivate {
namespace TestDriver {

/// Opens the driver's own connection to $DISPLAY; false without one.
bool Connect();
void MoveMouse(BPoint screen);
/// button 1 is the left, 2 the middle, 3 the right button.
void PressButton(int button);
void ReleaseButton(int button);
/// Presses and releases a key named as X names keysyms ("Return", "Tab",
/// "a", "Home"), holding Shift, Control or Alt as the B_*_KEY modifiers say.
bool TapKey(const char* keysymName, uint32 modifiers);
/// Holds down (or lets go of) the modifiers B_*_KEY names, as a user who
/// keeps Alt pressed while looking at the window.
void HoldModifiers(uint32 modifiers, bool down);
/// Types UTF-8 text character by character; characters the keyboard map
/// lacks are bound to spare keycodes for the time being.
void Type(const char* utf8);
/// Waits until the server has handled everything sent so far.
void Sync();

/// The screen's pixels inside rect, row by row.
bool ReadScreen(BRect rect, std::vector<rgb_color>& pixels);
/// Writes the screen's pixels inside rect to a PNG file.
bool SaveScreenPNG(BRect rect, const char* path);
bool PixelAt(BPoint screen, rgb_color* color);

/// What the window manager is told about a top-level window.
struct WindowHints {
	bool fixedSize;		// minimum size equals maximum size
	bool resizable;		// offered a resize handle and function
	bool maximizable;
	bool closable;
	bool minimizable;
	int32 iconWidth;	// 0 without _NET_WM_ICON
	int32 iconHeight;
	uint32 firstIconPixel;
};

/// Reads the hints of the top-level window with this title.
bool GetWindowHints(const char* title, WindowHints* hints);

/// Asks the top-level window with this title to close, as its close box
/// does (WM_DELETE_WINDOW); false when there is no such window.
bool RequestClose(const char* title);

/// The X window that owns the clipboard (or the primary selection), 0 for none.
unsigned long SelectionOwner(bool clipboard);

/// Owns the clipboard on a connection of its own and begins to send its text
/// in INCR pieces, but stops after the first one: a program that dies in the
/// middle of a transfer, once the object goes.
class StalledClipboardOwner {
public:
	StalledClipboardOwner();
	~StalledClipboardOwner();

	/// Waits for a request for the text, answers that it comes in pieces and
	/// sends the first one when asked for it; false if that did not happen
	/// within seconds.
	bool SendFirstPiece(double seconds);

private:
	_XDisplay* fDisplay;
	unsigned long fWindow;
};

}	// namespace TestDriver
}	// namespace BPrivate

#endif
