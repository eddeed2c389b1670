// SPDX-License-Identifier: MIT
// A window's focus, default button, shortcuts and activation, the mark that
// asks for the user's attention until they come back, waiting for another
// program's dialog, and the busy pointer. Tab moving the focus and Enter
// pressing the default button are in WindowEvents.cpp.
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <NativeWindow.h>
#include <Registry.h>
#include "WindowPrivate.h"
#include "WindowState.h"

#include <poll.h>

#include <atomic>

namespace {

// How many windows carry the attention mark, so that an activation tells
// the others only while one does.
std::atomic<int32> sMarkedWindows(0);

}	// namespace

void
BWindow::SetDefaultButton(BButton* button)
{
	BPrivate::WindowState& state = *fWindowState;
	if (button == state.defaultButton)
		return;
	BButton* old = state.defaultButton;
	state.defaultButton = button;
	if (old != nullptr)
		old->MakeDefault(false);
	if (button != nullptr)
		button->MakeDefault(true);
}

void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	fWindowState->shortcuts.push_back({key, modifiers & (B_CONTROL_KEY | B_COMMAND_KEY),
		std::unique_ptr<BMessage>(message), BMessenger(target != NULL ? target : this)});
}

BButton*
BWindow::DefaultButton() const
{
	return fWindowState->defaultButton;
}

BView*
BWindow::CurrentFocus() const
{
	return fWindowState->focus;
}

bool
BWindow::IsActive() const
{
	return fWindowState->active;
}

void
BWindow::Activate(bool active)
{
	if (fWindowState->native == nullptr || fWindowState->hidden || !active)
		return;
	fWindowState->native->Activate();
	WakeUp();
}

bool
BWindow::DemandAttention()
{
	BPrivate::WindowState& state = *fWindowState;
	if (state.native == nullptr || !state.native->UserIsElsewhere())
		return false;
	if (state.demandsAttention)
		return true;
	state.demandsAttention = true;
	sMarkedWindows++;
	state.native->SetDemandsAttention(true);
	// A task bar shows no entry for a window that belongs to another, so
	// the owner's entry asks as well.
	state.ownerMessenger.SendMessage(BPrivate::kMsgDemandAttention);
	return true;
}

void
BWindow::UserCameBack()
{
	BPrivate::WindowState& state = *fWindowState;
	if (!state.demandsAttention)
		return;
	state.demandsAttention = false;
	sMarkedWindows--;
	if (state.native != nullptr)
		state.native->SetDemandsAttention(false);
}

// The user came back to the application: in this window, and so in every
// other one that asked for them.
void
BWindow::ApplicationActivated()
{
	UserCameBack();
	if (sMarkedWindows.load() == 0)
		return;
	for (const BPrivate::RegisteredWindow& other : BPrivate::LiveWindows()) {
		if (other.window != this)
			BMessenger(other.looper).SendMessage(BPrivate::kMsgUserCameBack);
	}
}

void
BWindow::WaitModally(int fd)
{
	BPrivate::WindowPrivate::WaitForModal(this, fd, [fd] {
		pollfd readable = {fd, POLLIN, 0};
		return poll(&readable, 1, 0) != 0;
	});
}

void
BWindow::SetBusyPointer(bool busy)
{
	BPrivate::WindowState& state = *fWindowState;
	state.busyPointer = busy;
	if (state.native != nullptr) {
		state.native->SetBusyPointer(busy);
		WakeUp();
	}
}
