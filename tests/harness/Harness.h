// SPDX-License-Identifier: MIT
// In-process helpers for testing windows, on a real X server or on the
// headless backend's display in memory.
//
// Link `kit_harness_main` (GoogleTest's main plus a private Xvfb and a
// per-test watchdog) or `kit_harness` (the helpers alone, with
// harness::StartDisplay in your own main); `kit_headless_harness_main` and
// `kit_headless_harness` are the same on the headless display, for tests of
// what the kit does with input, which need no X. The server and the
// watchdog come from the test-support library. Every wait has a time limit and
// fails with a sentence naming what it waited for.
#ifndef TESTS_HARNESS_HARNESS_H
#define TESTS_HARNESS_HARNESS_H

#include <Alert.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <View.h>
#include <Window.h>

#include <functional>
#include <string>

namespace harness {

/// Readies the display: starts a private Xvfb (1024x768, 24 bits), sets
/// DISPLAY and connects the input driver, stopped at exit; or chooses the
/// headless backend (a 1024x768 screen). Returns false with a reason on
/// failure.
bool StartDisplay(std::string* error);

/// Polls condition every few milliseconds until it holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, double seconds = 5.0);

/// Runs f with the window locked. Fails the test (and returns false) when
/// the window cannot be locked.
bool WithLocked(BLooper* looper, const std::function<void()>& f);

/// Runs be_app->Run() on a thread of its own; Stop posts B_QUIT_REQUESTED
/// and waits for Run to return.
class AppRunner {
public:
	AppRunner();
	~AppRunner();
	bool Stop(double seconds = 5.0);
	bool Finished() const;

private:
	struct Data;
	Data* fData;
};

/// Waits until the window is shown, mapped by the server and drawn.
bool WaitUntilOnScreen(BWindow* window, double seconds = 5.0);

/// Waits until the window's thread no longer waits for a modal alert or
/// another program (BWindow::WaitModally) and has taken the window's lock
/// back, so that locking the window waits for the command to end.
bool WaitUntilNotModal(BWindow* window, double seconds = 5.0);

/// Waits until the window has the keyboard focus.
bool WaitUntilActive(BWindow* window, double seconds = 5.0);

/// The screen point of a point in the view (its centre by default), read
/// under the window's lock.
BPoint ScreenPoint(BView* view);
BPoint ScreenPoint(BView* view, BPoint local);

/// Moves the pointer to the view's centre (or to local) and clicks.
void Click(BView* view, int button = 1);
void Click(BView* view, BPoint local, int button = 1);
/// Presses at one point of the view, moves to another and releases there.
void Drag(BView* view, BPoint from, BPoint to);
/// Presses a key named as X names keysyms ("Return", "Tab", "a"), with
/// B_SHIFT_KEY / B_CONTROL_KEY / B_COMMAND_KEY held.
void Key(const char* keysymName, uint32 modifiers = 0);
/// Holds the B_*_KEY modifiers down, or lets go of them.
void HoldModifiers(uint32 modifiers, bool down);
/// Types UTF-8 text.
void Type(const char* utf8);

/// The newest open alert, waiting up to seconds for one.
BAlert* WaitForAlert(double seconds = 5.0);
/// Clicks the alert's button.
void PressAlertButton(BAlert* alert, int32 index);

/// The colour on screen at a point of the window's content.
rgb_color PixelAt(BWindow* window, BPoint windowPoint);
/// How many pixels of a rect of the window's content show exactly color.
int32 CountPixels(BWindow* window, BRect windowRect, rgb_color color);
/// How many pixels of the rect satisfy the test (for anti-aliased text).
int32 CountPixelsWhere(BWindow* window, BRect windowRect,
	const std::function<bool(rgb_color)>& test);
/// True for pixels that are nearly black: the body of dark text.
bool IsDark(rgb_color color);
/// Presses the window's close box: sends the window manager's close request.
bool PressCloseBox(BWindow* window);
/// The same for the shown window with exactly this title; false if there is none.
bool PressCloseBoxOf(const char* title);
/// Saves what the screen shows of the window's content as a PNG file.
bool SaveWindowPNG(BWindow* window, const char* path);

/// Counts live windows of the running application.
int32 CountWindows();

}	// namespace harness

#endif
