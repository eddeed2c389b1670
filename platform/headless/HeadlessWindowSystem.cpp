// SPDX-License-Identifier: MIT
// The headless display: its windows' stacking, focus and pointer grab.
#include "HeadlessWindowSystem.h"
#include <HeadlessBackend.h>
#include "HeadlessWindow.h"

#include <AppDefs.h>
#include <Message.h>

#include <sys/time.h>

#include <algorithm>

namespace BPrivate {

namespace {

// Keeps the process's single display and the stack, focus and serial numbers that its windows
// share. CreateWindow takes the lock itself, while Grab, TopmostAt, SetFocus, Raise and Forget
// rely on the caller holding it.
HeadlessWindowSystem* sCurrent = nullptr;

// The same size as the private X server the window tests used before.
const BRect kScreenFrame(0, 0, 1023, 767);

}	// namespace


const WindowSystemEntry kHeadlessBackend = {"headless", nullptr, HeadlessWindowSystem::Open};

WindowSystem*
HeadlessWindowSystem::Open(std::string*)
{
	if (sCurrent == nullptr)
		sCurrent = new HeadlessWindowSystem;
	return sCurrent;
}

HeadlessWindowSystem*
HeadlessWindowSystem::Current()
{
	return sCurrent;
}

NativeWindow*
HeadlessWindowSystem::CreateWindow(const WindowAttributes& attributes)
{
	std::lock_guard<std::mutex> guard(lock);
	// The new window is listed in windows but enters the stack only when it is mapped.
	HeadlessWindow* window = new HeadlessWindow(*this, attributes, fNextSerial++);
	windows.push_back(window);
	return window;
}

bool
HeadlessWindowSystem::MainScreenFrame(BRect* frame)
{
	*frame = kScreenFrame;
	return true;
}

double
HeadlessWindowSystem::DisplayScale() const
{
	return 1;
}

// Wall-clock time plus the offset: 2 s and 5 µs with an offset of 500000 gives 2500005.
int64
HeadlessWindowSystem::Now() const
{
	timeval now;
	gettimeofday(&now, NULL);
	return (int64)now.tv_sec * 1000000 + now.tv_usec + clockOffset;
}

// Searches from the top, so of several open menus the last one raised wins.
HeadlessWindow*
HeadlessWindowSystem::Grab() const
{
	for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
		if ((*it)->type == B_POPUP_MENU_WINDOW)
			return *it;
	}
	return nullptr;
}

HeadlessWindow*
HeadlessWindowSystem::TopmostAt(BPoint screen) const
{
	for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
		if ((*it)->frame.Contains(screen))
			return *it;
	}
	return nullptr;
}

void
HeadlessWindowSystem::SetFocus(HeadlessWindow* window)
{
	if (window == focus)
		return;
	HeadlessWindow* previous = focus;
	focus = window;
	// The window losing the focus is told first, with active false, then the one gaining it.
	for (HeadlessWindow* each : {previous, window}) {
		if (each == nullptr)
			continue;
		BMessage message(B_WINDOW_ACTIVATED);
		message.AddInt64("when", Now());
		message.AddBool("active", each == window);
		each->Post(message);
	}
}

// Removing before appending keeps a window in the stack once; a window not yet there is simply
// added.
void
HeadlessWindowSystem::Raise(HeadlessWindow* window)
{
	stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
	stack.push_back(window);
}

void
HeadlessWindowSystem::Forget(HeadlessWindow* window)
{
	stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
	windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
	// Clears the focus directly, since SetFocus would post to a window that is being destroyed.
	if (focus == window)
		focus = nullptr;
	if (pressed == window)
		pressed = nullptr;
}

}	// namespace BPrivate
