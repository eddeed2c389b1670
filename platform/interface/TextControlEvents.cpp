// SPDX-License-Identifier: MIT
// What a text field does with the focus, the mouse, keys and commands:
// clicks place the caret or select (a word on a double click, everything on
// a triple one), the middle button pastes the primary selection, the right
// one opens the menu of commands, keys move the caret and edit, and Ctrl-A,
// C, X and V (or the messages they stand for) select all, copy, cut and
// paste, Ctrl-Z undoes and Ctrl-Shift-Z or Ctrl-Y redoes.
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <TextControl.h>
#include <Window.h>

#include "AccessibleViews.h"
#include "TextEditState.h"
#include "ValidUTF8.h"
#include "WindowPrivate.h"
#include <NativeWindow.h>

#include <malloc.h>

#include <string>

namespace {

// Posted to the field after a large paste, to run once the paste's message
// is freed: the allocator keeps freed pages unless asked to give them back.
constexpr uint32 kMsgReleaseFreedMemory = '_RFM';
constexpr ssize_t kLargePaste = 1024 * 1024;

}	// namespace

using BPrivate::NextBoundary;
using BPrivate::NextWordEnd;
using BPrivate::PreviousBoundary;
using BPrivate::PreviousWordStart;

void
BTextControl::MnemonicActivated()
{
	MakeFocus(true);
}

void
BTextControl::MakeFocus(bool focus)
{
	bool hadFocus = IsFocus();
	BControl::MakeFocus(focus);
	// What an input method was composing here is over.
	if (!IsFocus())
		fEdit->preedit.clear();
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
	fEdit->runKind = BPrivate::kSingleEdit;
	if (buttons & B_TERTIARY_MOUSE_BUTTON) {
		MoveCursor(offset, false);
		BPrivate::WindowPrivate::RequestSelection(Window(), false, (size_t)fEdit->maxBytes);
		return;
	}
	// The menu opens as the button comes up, once the pointer is free to
	// be the menu's.
	if (buttons & B_SECONDARY_MOUSE_BUTTON) {
		fEdit->menuPending = true;
		return;
	}
	if (clicks == 2 || clicks >= 3) {
		if (clicks == 2)
			SelectWordAt(offset);
		else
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
	// Only the caret follows the mouse; the anchor stays where MouseDown left it. The primary
	// selection waits for MouseUp instead of being exported at each move.
	if (offset != fEdit->caret) {
		fEdit->caret = offset;
		ScrollToCursor();
		Invalidate();
	}
}

void
BTextControl::MouseUp(BPoint where)
{
	if (fEdit->menuPending) {
		fEdit->menuPending = false;
		ShowCommandMenu(where);
		return;
	}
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

	bool control = (modifiers & B_CONTROL_KEY) != 0;
	if (control && numBytes == 1 && (bytes[0] == 'z' || bytes[0] == 'y')) {
		if (bytes[0] == 'z' && !shift)
			Undo();
		else
			Redo();
		return;
	}
	if (control && numBytes == 1) {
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
			if (control)
				MoveCursor(PreviousWordStart(text, fEdit->caret), shift);
			else if (!shift && start != end)
				MoveCursor(start, false);
			else
				MoveCursor(PreviousBoundary(text, fEdit->caret), shift);
			return;
		case B_RIGHT_ARROW:
			if (control)
				MoveCursor(NextWordEnd(text, fEdit->caret), shift);
			else if (!shift && start != end)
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
			if (control && start == end) {
				fEdit->anchor = PreviousWordStart(text, fEdit->caret);
				Edit(BPrivate::kSingleEdit, "", 0);
			} else
				DeleteBackward();
			return;
		case B_DELETE:
			if (control && start == end) {
				fEdit->anchor = NextWordEnd(text, fEdit->caret);
				Edit(BPrivate::kSingleEdit, "", 0);
			} else
				DeleteForward();
			return;
		case B_ENTER:
			Invoke();
			return;
		case B_FUNCTION_KEY:
		{
			// The Menu key and Shift-F10 open the menu at the caret, as a
			// right click does at the pointer.
			int32 key = current != NULL ? current->GetInt32("function_key", 0) : 0;
			int32 held = modifiers & (B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY);
			if ((key == B_MENU_KEY && held == 0) || (key == B_F10_KEY && held == B_SHIFT_KEY))
				ShowCommandMenu(BPoint(PositionOf(fEdit->caret), TextRect().bottom), true);
			return;
		}
		case B_ESCAPE:
		case B_TAB:
		case B_INSERT:
		case B_PAGE_UP:
		case B_PAGE_DOWN:
			return;
	}
	if ((modifiers & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0)
		return;
	if ((unsigned char)bytes[0] >= 0x20) {
		std::string typed = BPrivate::MakeValidUTF8(bytes, numBytes);
		Edit(BPrivate::kTypingEdit, typed.c_str(), (int32)typed.size());
	}
}

void
BTextControl::ShowCommandMenu(BPoint where, bool fromKeyboard)
{
	int32 start, end;
	GetSelection(&start, &end);
	bool selected = start != end;
	const struct {
		const char* label;
		uint32 command;
		bool enabled;
	} kCommands[] = {
		{"Undo", B_UNDO, !fEdit->undo.empty()},
		{NULL, 0, false},
		{"Cut", B_CUT, selected},
		{"Copy", B_COPY, selected},
		{"Paste", B_PASTE, true},
		{"Delete", B_CLEAR, selected},
		{NULL, 0, false},
		{"Select All", B_SELECT_ALL, !fEdit->text.empty()},
	};
	BPopUpMenu menu;
	for (const auto& command : kCommands) {
		if (command.label == NULL) {
			menu.AddSeparatorItem();
			continue;
		}
		BMenuItem* item = new BMenuItem(command.label, new BMessage(command.command));
		item->SetEnabled(command.enabled);
		menu.AddItem(item);
	}
	BMenuItem* chosen = menu.Go(ConvertToScreen(where), fromKeyboard);
	// The keyboard is the field's again; assistive tools hear it so.
	BPrivate::AccessibleViews::FocusChanged(Window(), NULL, this);
	if (chosen != NULL)
		MessageReceived(chosen->Message());
}

void
BTextControl::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::kMsgInputMethod:
			TakeInputMethodText(message);
			return;
		case BPrivate::kMsgPasteText:
		{
			const void* text;
			ssize_t length;
			if (message->FindData("text", B_RAW_TYPE, &text, &length) != B_OK)
				return;
			InsertLine((const char*)text, length);
			if (length > kLargePaste && Looper() != NULL) {
				BMessage release(kMsgReleaseFreedMemory);
				Looper()->PostMessage(&release, this);
			}
			return;
		}
		case kMsgReleaseFreedMemory:
			malloc_trim(0);
			return;
		case B_SELECT_ALL:
			Select(0, (int32)fEdit->text.size());
			ExportPrimary();
			return;
		case B_UNDO:
			Undo();
			return;
		case B_REDO:
			Redo();
			return;
		case B_CLEAR:
		{
			int32 start, end;
			GetSelection(&start, &end);
			if (start != end)
				Edit(BPrivate::kSingleEdit, "", 0);
			return;
		}
		case B_COPY:
			CopySelection(false);
			return;
		case B_CUT:
			CopySelection(true);
			return;
		case B_PASTE:
			if (Window() != NULL)
				BPrivate::WindowPrivate::RequestSelection(Window(), true,
					(size_t)fEdit->maxBytes);
			return;
	}
	BControl::MessageReceived(message);
}
