// SPDX-License-Identifier: MIT
// A window's frame: moving and resizing it, which resizes its top view too,
// and converting points and rects between the window and the screen.
#include <View.h>
#include <Window.h>

#include <NativeWindow.h>
#include "WindowState.h"

// Keeps the window's frame as the one record of its place and size, from which the bounds and the
// conversions to and from the screen are computed. MoveBy and ResizeBy add to it and go through
// MoveTo and ResizeTo, which change the record first and then the native window, if there is one.
BRect
BWindow::Frame() const
{
	return fWindowState->frame;
}

BRect
BWindow::Bounds() const
{
	return BRect(0, 0, fWindowState->frame.Width(), fWindowState->frame.Height());
}

void
BWindow::MoveTo(float x, float y)
{
	BPrivate::WindowState& state = *fWindowState;
	if (x == state.frame.left && y == state.frame.top)
		return;
	state.frame.OffsetTo(x, y);
	if (state.native != nullptr) {
		state.native->Move(BPoint(x, y));
		WakeUp();
	}
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fWindowState->frame.left + dx, fWindowState->frame.top + dy);
}

void
BWindow::ResizeTo(float width, float height)
{
	BPrivate::WindowState& state = *fWindowState;
	// Clamped before the comparison below, so ResizeBy(-50, 0) on a window 30 wide asks for -20
	// and gets 0.
	if (width < 0)
		width = 0;
	if (height < 0)
		height = 0;
	if (width == state.frame.Width() && height == state.frame.Height())
		return;
	state.frame.right = state.frame.left + width;
	state.frame.bottom = state.frame.top + height;
	state.root->ResizeTo(width, height);
	if (state.native != nullptr) {
		state.native->Resize(width, height);
		// Bounds() already reads the new frame, so this covers the whole window at its new size
		// and replaces any smaller dirty rect.
		state.dirty = Bounds();
		WakeUp();
	}
}

void
BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fWindowState->frame.Width() + dx, fWindowState->frame.Height() + dy);
}

BPoint
BWindow::ConvertToScreen(BPoint point) const
{
	return point + fWindowState->frame.LeftTop();
}

BPoint
BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fWindowState->frame.LeftTop();
}

BRect
BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fWindowState->frame.left, fWindowState->frame.top);
}
