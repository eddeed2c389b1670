// SPDX-License-Identifier: MIT
// What the field tells an input method, and what it takes from one: the
// method's deletions around the caret, its committed text and the text it
// is composing, which the field shows at the caret until the next message.
#include <TextControl.h>

#include <Message.h>
#include <NativeWindow.h>

#include "TextEditState.h"
#include "ValidUTF8.h"

#include <algorithm>
#include <string.h>

using BPrivate::IsContinuationByte;

void
BTextControl::DescribeTextInput(BPrivate::TextInputState* state) const
{
	state->active = IsEnabled();
	state->text = fEdit->text;
	state->caret = fEdit->caret;
	state->anchor = fEdit->anchor;
	BRect inside = TextRect().InsetByCopy(2, 2);
	float x = std::min(inside.right, PositionOf(fEdit->caret));
	state->caretRect = ConvertToWindow(BRect(x, inside.top + 1, x, inside.bottom - 1));
}

void
BTextControl::TakeInputMethodText(const BMessage* message)
{
	BPrivate::TextEditState& edit = *fEdit;
	int32 before = std::max((int32)0, message->GetInt32("delete_before", 0));
	int32 after = std::max((int32)0, message->GetInt32("delete_after", 0));
	if (before > 0 || after > 0) {
		// Whole characters only, whatever the method counted.
		int32 length = (int32)edit.text.size();
		int32 start = std::max((int32)0, edit.caret - before);
		while (start > 0 && IsContinuationByte(edit.text[start]))
			start--;
		int32 end = edit.caret + std::min(after, length - edit.caret);
		while (end < length && IsContinuationByte(edit.text[end]))
			end++;
		Select(start, end);
		Edit(BPrivate::kSingleEdit, "", 0);
	}
	const char* commit = message->GetString("commit", "");
	if (commit[0] != '\0') {
		std::string typed = BPrivate::MakeValidUTF8(commit, strlen(commit));
		typed.resize(std::min(typed.find_first_of("\n\r"), typed.size()));
		Edit(BPrivate::kTypingEdit, typed.c_str(), (int32)typed.size());
	}
	const char* preedit = message->GetString("preedit", "");
	edit.preedit = BPrivate::MakeValidUTF8(preedit, strlen(preedit));
	edit.preedit.resize(std::min(edit.preedit.find_first_of("\n\r"), edit.preedit.size()));
	int32 cursor = message->GetInt32("preedit_cursor", -1);
	edit.preeditCursor = cursor >= 0 && cursor <= (int32)edit.preedit.size()
		&& (cursor == (int32)edit.preedit.size() || !IsContinuationByte(edit.preedit[cursor]))
		? cursor : -1;
	Invalidate();
}
