// SPDX-License-Identifier: MIT
// A window's focus, default button and activation. Tab moving the focus and
// Enter pressing the default button are in WindowEvents.cpp.
#include <Button.h>
#include <Window.h>

#include <Backend.h>
#include "WindowState.h"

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
