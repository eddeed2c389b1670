// SPDX-License-Identifier: MIT
// The screen's frame, asked of the display.
#include <Screen.h>

#include <WindowSystem.h>
#include "WindowSystemChoice.h"

// Asks the window system for the main screen's frame once, at construction; the accessors return
// that stored answer for the object's lifetime.
BScreen::BScreen(screen_id id)
	:
	fID(id),
	fValid(false)
{
	BPrivate::WindowSystem* system = BPrivate::TheWindowSystem();
	// Without a window system the null test short-circuits, leaving the object invalid.
	fValid = system != nullptr && system->MainScreenFrame(&fFrame);
}

BScreen::BScreen(BWindow*)
	:
	BScreen(B_MAIN_SCREEN_ID)
{
}

bool
BScreen::IsValid() const
{
	return fValid;
}

BRect
BScreen::Frame() const
{
	return fFrame;
}

screen_id
BScreen::ID() const
{
	return fID;
}
