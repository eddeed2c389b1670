// SPDX-License-Identifier: MIT
// The window harness: waiting for windows, driving them as a user would and
// reading what the screen shows, on the display StartDisplay readies.
#include "Harness.h"

#include "InputDriver.h"

#include <Application.h>
#include <Button.h>
#include <Messenger.h>

#include <WindowPrivate.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

namespace harness {

namespace {

void
Settle()
{
	// Lets the window threads read what the display just delivered.
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}	// namespace

bool
StartDisplay(std::string* error)
{
	return input::StartDisplay(error);
}

bool
WaitFor(const std::function<bool()>& condition, double seconds)
{
	// The steady clock keeps a change of system time from stretching or cutting the wait. Going
	// through microseconds keeps fractions of a second: 0.25 becomes 250000.
	auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::microseconds((int64_t)(seconds * 1e6));
	// The condition is tested before the clock, so one that already holds succeeds even with a
	// limit of zero. The limit is looked at only between calls; a condition that blocks is not
	// interrupted.
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

bool
WithLocked(BLooper* looper, const std::function<void()>& f)
{
	if (!looper->Lock()) {
		ADD_FAILURE() << "cannot lock the window: it is gone";
		return false;
	}
	// f runs on the calling thread, so what it writes through its captures is ready when
	// WithLocked returns. It must leave the looper alive and locked, since Unlock follows.
	f();
	looper->Unlock();
	return true;
}

struct AppRunner::Data {
	std::thread thread;
	// Written by the loop's thread and polled by the test's, hence atomic.
	std::atomic<bool> finished{false};
};

AppRunner::AppRunner()
	:
	fData(new Data)
{
	// Run is called on be_app at once, so the application must exist before the runner does. The
	// flag is set only after Run has returned.
	fData->thread = std::thread([this] {
		be_app->Run();
		fData->finished = true;
	});
}

AppRunner::~AppRunner()
{
	Stop();
	delete fData;
}

bool
AppRunner::Stop(double seconds)
{
	// A stopped runner has no thread left to join, so the destructor's Stop after an explicit one
	// returns here.
	if (!fData->thread.joinable())
		return true;
	if (!fData->finished)
		be_app->PostMessage(B_QUIT_REQUESTED);
	if (!WaitFor([this] { return fData->finished.load(); }, seconds)) {
		ADD_FAILURE() << "the application loop did not end within " << seconds << " seconds";
		fData->thread.detach();
		return false;
	}
	fData->thread.join();
	return true;
}

bool
AppRunner::Finished() const
{
	return fData->finished;
}

bool
WaitUntilOnScreen(BWindow* window, double seconds)
{
	// The lock is taken anew for each poll and released in between, so the window's own thread can
	// go on working. A failed lock counts as "not yet" and records no test failure, unlike
	// WithLocked.
	bool onScreen = WaitFor([&] {
		if (!window->Lock())
			return false;
		bool drawn = BPrivate::WindowPrivate::IsOnScreen(window);
		window->Unlock();
		return drawn;
	}, seconds);
	// The window's drawing was sent before this request reaches the server.
	input::Sync();
	return onScreen;
}

bool
WaitUntilNotModal(BWindow* window, double seconds)
{
	return WaitFor([&] {
		if (!window->Lock())
			return false;
		bool waiting = BPrivate::WindowPrivate::IsWaitingModally(window);
		window->Unlock();
		return !waiting;
	}, seconds);
}

bool
WaitUntilActive(BWindow* window, double seconds)
{
	return WaitFor([&] {
		bool active = false;
		if (!window->Lock())
			return false;
		active = window->IsActive();
		window->Unlock();
		return active;
	}, seconds);
}

BPoint
ScreenPoint(BView* view)
{
	BPoint point;
	WithLocked(view->Window(), [&] {
		BRect bounds = view->Bounds();
		// Rounding down gives a whole pixel: a view with bounds 0 to 79 across and 0 to 29 down
		// has its middle at (39.5, 14.5), and (39, 14) is used.
		point = view->ConvertToScreen(BPoint(std::floor((bounds.left + bounds.right) / 2),
			std::floor((bounds.top + bounds.bottom) / 2)));
	});
	return point;
}

BPoint
ScreenPoint(BView* view, BPoint local)
{
	BPoint point;
	WithLocked(view->Window(), [&] { point = view->ConvertToScreen(local); });
	return point;
}

namespace {

void
ClickOnScreen(BPoint where, int button)
{
	input::MoveMouse(where);
	input::PressButton(button);
	input::ReleaseButton(button);
	Settle();
}

}	// namespace

void
Click(BView* view, int button)
{
	// ScreenPoint has released the window's lock before any input is sent, so the window's thread
	// is free to handle the click.
	ClickOnScreen(ScreenPoint(view), button);
}

void
Click(BView* view, BPoint local, int button)
{
	ClickOnScreen(ScreenPoint(view, local), button);
}

void
Drag(BView* view, BPoint from, BPoint to)
{
	// Both points are in the view's coordinates and may lie outside it. The pause after each step
	// lets the window see the press, the move and the release as separate events.
	input::MoveMouse(ScreenPoint(view, from));
	input::PressButton(1);
	Settle();
	input::MoveMouse(ScreenPoint(view, to));
	Settle();
	input::ReleaseButton(1);
	Settle();
}

void
Key(const char* keysymName, uint32 modifiers)
{
	if (!input::TapKey(keysymName, modifiers))
		ADD_FAILURE() << "the keyboard has no key " << keysymName;
	Settle();
}

void
HoldModifiers(uint32 modifiers, bool down)
{
	input::HoldModifiers(modifiers, down);
	Settle();
}

void
Type(const char* utf8)
{
	input::Type(utf8);
	Settle();
}

BAlert*
WaitForAlert(double seconds)
{
	BAlert* found = NULL;
	WaitFor([&] {
		for (int32 i = be_app->CountWindows() - 1; i >= 0 && found == NULL; i--) {
			BWindow* window = be_app->WindowAt(i);
			// On success the window stays locked until the Unlock below; a target that cannot be
			// locked is passed over.
			if (window == NULL || !BMessenger(window).LockTarget())
				continue;
			// An alert that exists but is still hidden does not count, so the polling goes on
			// until it is shown.
			BAlert* alert = dynamic_cast<BAlert*>(window);
			if (alert != NULL && !alert->IsHidden())
				found = alert;
			window->Unlock();
		}
		return found != NULL;
	}, seconds);
	return found;
}

void
PressAlertButton(BAlert* alert, int32 index)
{
	BButton* button = NULL;
	WithLocked(alert, [&] { button = alert->ButtonAt(index); });
	if (button == NULL) {
		ADD_FAILURE() << "the alert has no button " << index;
		return;
	}
	// The click goes to a place on the screen, so the alert has to be there first.
	if (!WaitUntilOnScreen(alert))
		ADD_FAILURE() << "the alert never appeared on screen";
	Click(button);
}

rgb_color
PixelAt(BWindow* window, BPoint windowPoint)
{
	BPoint screen;
	WithLocked(window, [&] { screen = window->ConvertToScreen(windowPoint); });
	std::vector<rgb_color> pixels;
	// A rect's edges are inclusive, so one with equal corners covers exactly one pixel.
	if (!input::ReadScreen(BRect(screen, screen), pixels) || pixels.empty())
		return rgb_color{};
	return pixels[0];
}

int32
CountPixelsWhere(BWindow* window, BRect windowRect, const std::function<bool(rgb_color)>& test)
{
	BRect screen;
	WithLocked(window, [&] { screen = window->ConvertToScreen(windowRect); });
	std::vector<rgb_color> pixels;
	// -1 sets a failed read apart from a rect in which no pixel matches, which gives 0.
	if (!input::ReadScreen(screen, pixels))
		return -1;
	int32 count = 0;
	for (const rgb_color& pixel : pixels) {
		if (test(pixel))
			count++;
	}
	return count;
}

int32
CountPixels(BWindow* window, BRect windowRect, rgb_color color)
{
	return CountPixelsWhere(window, windowRect, [color](rgb_color pixel) {
		return pixel.red == color.red && pixel.green == color.green && pixel.blue == color.blue;
	});
}

bool
IsDark(rgb_color color)
{
	// All three channels must be low: (89, 89, 89) is dark, while (0, 0, 229) is not.
	return color.red < 90 && color.green < 90 && color.blue < 90;
}

bool
PressCloseBox(BWindow* window)
{
	std::string title;
	// The title is copied under the lock, and the close request is made after the lock is
	// released.
	WithLocked(window, [&] { title = window->Title(); });
	return PressCloseBoxOf(title.c_str());
}

bool
PressCloseBoxOf(const char* title)
{
	return input::RequestClose(title);
}

bool
SaveWindowPNG(BWindow* window, const char* path)
{
	BRect frame;
	WithLocked(window, [&] { frame = window->Frame(); });
	return input::SaveScreenPNG(frame, path);
}

int32
CountWindows()
{
	return be_app != NULL ? be_app->CountWindows() : 0;
}

}	// namespace harness
