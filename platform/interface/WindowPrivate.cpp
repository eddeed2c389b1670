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
WindowPrivate::RequestSelection(BWindow* window, bool clipboard)
{
	if (window->fWindowState->native != nullptr)
		window->fWindowState->native->RequestSelection(clipboard);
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
	BWindow* caller = NULL;
	thread_id self = find_thread(NULL);
	for (const RegisteredWindow& entry : LiveWindows()) {
		if (entry.window != except && entry.looper->Thread() == self)
			caller = entry.window;
	}
	return caller;
}

void
WindowPrivate::WaitForModal(BWindow* caller, int answerFD, const std::function<bool()>& done)
{
	if (caller != NULL)
		caller->fWindowState->waitingModally = true;
	int32 lockCount = caller != NULL ? caller->UnlockFully() : 0;
	while (!done()) {
		int connectionFD = -1;
		int wakeFD = -1;
		int timeout = -1;
		if (caller != NULL && caller->Lock()) {
			caller->DrainWakeFD();
			caller->ServiceUpdatesOnly();
			if (caller->fWindowState->native != nullptr) {
				connectionFD = caller->fWindowState->native->EventFD();
				wakeFD = caller->WakeFD();
				timeout = caller->fWindowState->native->MillisecondsToDeadline();
			}
			caller->Unlock();
		}
		if (done())
			break;
		WaitForInput({answerFD, connectionFD, wakeFD}, timeout);
	}
	if (caller != NULL) {
		caller->RelockFully(lockCount);
		caller->fWindowState->waitingModally = false;
	}
}

}	// namespace BPrivate
