// SPDX-License-Identifier: MIT
// What controls and alerts may ask of a window's backend; see WindowPrivate.h.
#include <Window.h>

#include "WindowPrivate.h"
#include "WindowState.h"
#include <WaitForInput.h>
#include <NativeWindow.h>
#include <OS.h>
#include <Registry.h>

namespace BPrivate {

void
WindowPrivate::OwnSelection(BWindow* window, bool clipboard, const char* text)
{
	if (window->fWindowState->native != nullptr)
		window->fWindowState->native->OwnSelection(clipboard, text);
}

void
WindowPrivate::RequestSelection(BWindow* window, bool clipboard, size_t maxBytes)
{
	if (window->fWindowState->native != nullptr)
		window->fWindowState->native->RequestSelection(clipboard, maxBytes);
}

void
WindowPrivate::SetDefaultOwner(BWindow* alert, BWindow* owner)
{
	if (owner != NULL && alert->fWindowState->owner.IsEmpty())
		alert->SetOwner(owner);
}

bool
WindowPrivate::ShowsMnemonics(const BWindow* window)
{
	return window != NULL && window->fWindowState->mnemonicsShown;
}

BWindow*
WindowPrivate::CallingWindow(BWindow* except)
{
	// find_thread(NULL) gives an id even to a thread that spawn_thread did not make, so there is
	// one to look up on any thread.
	return WindowOfThread(find_thread(NULL), except);
}

bool
WindowPrivate::IsWaitingModally(BWindow* window)
{
	return window->fWindowState->waitingModally;
}

void
WindowPrivate::RunUnlocked(BWindow* window, const std::function<void()>& work)
{
	int32 locks = window->UnlockFully();
	work();
	window->RelockFully(locks);
}

bool
WindowPrivate::WaitForModal(BWindow* caller, int answerFD, const std::function<bool()>& done,
	bool endOnClose)
{
	if (caller != NULL) {
		// Both flags are set while the caller is still locked; clearing closeRequested keeps an
		// earlier request from ending this wait.
		caller->fWindowState->waitingModally = true;
		caller->fWindowState->closeRequested = false;
	}
	int32 lockCount = caller != NULL ? caller->UnlockFully() : 0;
	bool closing = false;
	while (!done()) {
		int connectionFD = -1;
		int wakeFD = -1;
		int timeout = -1;
		// Locked for one pass only, so that other threads can use the window during the sleep. If
		// Lock fails, the descriptors stay -1 and only answerFD is watched, without a timeout.
		if (caller != NULL && caller->Lock()) {
			// Drained before the updates are served, so a wake-up that comes during them still
			// ends the next sleep.
			caller->DrainWakeFD();
			caller->ServiceUpdatesOnly();
			closing = endOnClose && caller->fWindowState->closeRequested;
			if (caller->fWindowState->native != nullptr) {
				connectionFD = caller->fWindowState->native->EventFD();
				wakeFD = caller->WakeFD();
				timeout = caller->fWindowState->native->MillisecondsToDeadline();
			}
			caller->Unlock();
		}
		// Asked again because serving the updates takes time, and an answer that came meanwhile
		// should end the wait without another sleep.
		if (closing || done())
			break;
		WaitForInput({answerFD, connectionFD, wakeFD}, timeout);
	}
	if (caller != NULL) {
		caller->RelockFully(lockCount);
		// Cleared only once the caller is locked again, as the other users of these flags expect;
		// a close request noted during the wait goes with them.
		caller->fWindowState->waitingModally = false;
		caller->fWindowState->closeRequested = false;
	}
	return closing;
}

}	// namespace BPrivate
