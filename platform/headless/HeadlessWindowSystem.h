// SPDX-License-Identifier: MIT
// The headless backend's display: a 1024 × 768 screen in memory with a
// stack of windows, a keyboard focus, a pointer and the two selections.
// Input comes from HeadlessDriver, the test interface, which turns it into
// the messages the X11 backend makes of the same input.
#ifndef PLATFORM_HEADLESS_HEADLESS_WINDOW_SYSTEM_H
#define PLATFORM_HEADLESS_HEADLESS_WINDOW_SYSTEM_H

#include <WindowSystem.h>

#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class HeadlessWindow;

class HeadlessWindowSystem final : public WindowSystem {
public:
	static WindowSystem* Open(std::string* failure);
	/// The process's one headless display, NULL until it has been opened.
	static HeadlessWindowSystem* Current();

	NativeWindow* CreateWindow(const WindowAttributes& attributes) override;
	bool MainScreenFrame(BRect* frame) override;
	double DisplayScale() const override;

	/// Guards everything below, and every window's queue and screen image.
	std::mutex lock;

	/// Back to front: the last mapped or raised window is on top.
	std::vector<HeadlessWindow*> stack;
	std::vector<HeadlessWindow*> windows;
	HeadlessWindow* focus = nullptr;
	/// The window that got the last button press, while a button is down.
	HeadlessWindow* pressed = nullptr;
	BPoint pointer;
	int32 buttons = 0;
	int32 lastClickButton = 0;
	int64 lastClickTime = 0;
	int32 clickCount = 0;
	bool userElsewhere = false;
	int64 clockOffset = 0;
	std::string selectionText[2];	// [1] is the clipboard
	bool selectionOwned[2] = {false, false};

	/// Microseconds, moved on by the driver's AdvanceClock.
	int64 Now() const;
	/// The mapped pop-up menu, which takes every key and click while shown.
	HeadlessWindow* Grab() const;
	HeadlessWindow* TopmostAt(BPoint screen) const;
	/// Gives the keyboard to window (or to none), telling both sides.
	void SetFocus(HeadlessWindow* window);
	void Raise(HeadlessWindow* window);
	void Forget(HeadlessWindow* window);

private:
	HeadlessWindowSystem() = default;
	uint64 fNextSerial = 1;
};

}	// namespace BPrivate

#endif
