// SPDX-License-Identifier: MIT
// The screen's frame, asked of the display.
#include <Screen.h>

#include <Backend.h>

BScreen::BScreen(screen_id id)
	:
	fID(id),
	fValid(BPrivate::MainScreenFrame(&fFrame))
{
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
