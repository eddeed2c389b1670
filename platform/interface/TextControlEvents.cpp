// SPDX-License-Identifier: MIT
// What a text field does with the focus, the mouse, keys and commands:
// clicks place the caret or select, the middle button pastes the primary
// selection, keys move the caret and edit, and Ctrl-A, C, X and V (or the
// messages they stand for) select all, copy, cut and paste.
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "TextEditState.h"
#include "ValidUTF8.h"
#include "WindowPrivate.h"
#include <Backend.h>

#include <string>

using BPrivate::NextBoundary;
using BPrivate::PreviousBoundary;

void
BTextControl::MakeFocus(bool focus)
{
	bool hadFocus = IsFocus();
	BControl::MakeFocus(focus);
	if (focus && !hadFocus && IsFocus()) {
		// Arriving by keyboard selects the whole text, as a dialog expects.
		fEdit->anchor = 0;
		fEdit->caret = (int32)fEdit->text.size();
		ScrollToCursor();
		Invalidate();
	}
}

void
BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 buttons = current != NULL ? current->GetInt32("buttons", B_PRIMARY_MOUSE_BUTTON)
		: B_PRIMARY_MOUSE_BUTTON;
	int32 modifiers = current != NULL ? current->GetInt32("modifiers", 0) : 0;
	int32 clicks = current != NULL ? current->GetInt32("clicks", 1) : 1;

	MakeFocus(true);
	int32 offset = OffsetAt(where.x);
	if (buttons & B_TERTIARY_MOUSE_BUTTON) {
		MoveCursor(offset, false);
		BPrivate::WindowPrivate::RequestSelection(Window(), false);
		return;
	}
	if (clicks >= 2) {
		Select(0, (int32)fEdit->text.size());
		ExportPrimary();
		return;
	}
	MoveCursor(offset, (modifiers & B_SHIFT_KEY) != 0);
	fEdit->selecting = true;
}

void
BTextControl::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fEdit->selecting)
		return;
	int32 offset = OffsetAt(where.x);
	if (offset != fEdit->caret) {
		fEdit->caret = offset;
		ScrollToCursor();
		Invalidate();
	}
}

void
BTextControl::MouseUp(BPoint)
{
	if (!fEdit->selecting)
		return;
	fEdit->selecting = false;
	ExportPrimary();
}

void
BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || numBytes <= 0)
		return;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 modifiers = current != NULL ? current->GetInt32("modifiers", 0) : 0;
	bool shift = (modifiers & B_SHIFT_KEY) != 0;

	if ((modifiers & B_CONTROL_KEY) != 0 && numBytes == 1) {
		static const struct {
			char key;
			uint32 command;
		} kShortcuts[] = {{'a', B_SELECT_ALL}, {'c', B_COPY}, {'x', B_CUT}, {'v', B_PASTE}};
		for (const auto& shortcut : kShortcuts) {
			if (bytes[0] == shortcut.key) {
				BMessage command(shortcut.command);
				MessageReceived(&command);
				return;
			}
		}
	}

	const std::string& text = fEdit->text;
	int32 start, end;
	GetSelection(&start, &end);
	switch (bytes[0]) {
		case B_LEFT_ARROW:
			if (!shift && start != end)
				MoveCursor(start, false);
			else
				MoveCursor(PreviousBoundary(text, fEdit->caret), shift);
			return;
		case B_RIGHT_ARROW:
			if (!shift && start != end)
				MoveCursor(end, false);
			else
				MoveCursor(NextBoundary(text, fEdit->caret), shift);
			return;
		case B_HOME:
		case B_UP_ARROW:
			MoveCursor(0, shift);
			return;
		case B_END:
		case B_DOWN_ARROW:
			MoveCursor((int32)text.size(), shift);
			return;
		case B_BACKSPACE:
			DeleteBackward();
			return;
		case B_DELETE:
			DeleteForward();
			return;
		case B_ENTER:
			Invoke();
			return;
		case B_ESCAPE:
		case B_TAB:
		case B_INSERT:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
		case B_FUNCTION_KEY:
			return;
	}
	if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0)
		return;
	if ((unsigned char)bytes[0] >= 0x20) {
		std::string typed = BPrivate::MakeValidUTF8(bytes, numBytes);
		ReplaceSelection(typed.c_str(), (int32)typed.size());
	}
}

void
BTextControl::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::kMsgPasteText:
		{
			const void* text;
			ssize_t length;
			if (message->FindData("text", B_RAW_TYPE, &text, &length) == B_OK)
				InsertLine((const char*)text, length);
			return;
		}
		case B_SELECT_ALL:
			Select(0, (int32)fEdit->text.size());
			ExportPrimary();
			return;
		case B_COPY:
			CopySelection(false);
			return;
		case B_CUT:
			CopySelection(true);
			return;
		case B_PASTE:
			if (Window() != NULL)
				BPrivate::WindowPrivate::RequestSelection(Window(), true);
			return;
	}
	BControl::MessageReceived(message);
}
