// SPDX-License-Identifier: MIT
// A label and a one-line field: the text, the selection and the edits that
// change them with their undo steps, the divider and the field's size, and
// copying to the clipboard and the primary selection. Measuring the text is in
// TextControlMeasuring.cpp, drawing in TextControlDrawing.cpp, and the
// mouse, keys and commands in TextControlEvents.cpp.
#include <TextControl.h>
#include <Window.h>

#include "AccessibleViewTable.h"
#include "AccessibleViews.h"
#include "TextEditState.h"
#include "ValidUTF8.h"
#include "WindowPrivate.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>

using BPrivate::IsContinuationByte;
using BPrivate::IsWordByte;
using BPrivate::TextEditKind;
using BPrivate::TextChange;
using BPrivate::kFieldPadding;
using BPrivate::MakeValidUTF8;
using BPrivate::NextBoundary;
using BPrivate::PreviousBoundary;

namespace {

constexpr float kLabelGap = 6;
constexpr float kMinimumFieldWidth = 120;

// Drops the oldest steps until the history is within its bounds.
void
TrimHistory(BPrivate::TextEditState& edit)
{
	while (!edit.undo.empty() && (edit.undo.size() > BPrivate::kMaxUndoSteps
			|| edit.undoBytes > BPrivate::kMaxUndoBytes)) {
		edit.undoBytes -= edit.undo.front().Bytes();
		edit.undo.pop_front();
	}
}

// A new step: what was undone can no longer be redone.
void
RecordStep(BPrivate::TextEditState& edit, TextChange step)
{
	edit.redo.clear();
	edit.undoBytes += step.Bytes();
	edit.undo.push_back(std::move(step));
	TrimHistory(edit);
}

}	// namespace


BTextControl::BTextControl(BRect frame, const char* name, const char* label,
	const char* initialText, BMessage* message, uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags),
	fEdit(new BPrivate::TextEditState),
	fDivider(-1)
{
	SetText(initialText);
}

BTextControl::~BTextControl()
{
	delete fEdit;
}

const char*
BTextControl::Text() const
{
	return fEdit->text.c_str();
}

void
BTextControl::SetText(const char* text)
{
	std::string replacement = text != NULL
		? MakeValidUTF8(text, strlen(text), (size_t)fEdit->maxBytes) : "";
	// A program's new text is a step the user can undo, as a chooser's answer.
	if (replacement != fEdit->text) {
		int32 end = (int32)replacement.size();
		RecordStep(*fEdit, {0, fEdit->text, replacement, fEdit->anchor, fEdit->caret, end, end});
	}
	fEdit->runKind = BPrivate::kSingleEdit;
	BPrivate::AccessibleViews::TextReplaced(this, fEdit->text, 0, (int32)fEdit->text.size(),
		replacement.c_str(), (int32)replacement.size());
	fEdit->text = std::move(replacement);
	ForgetLayout();
	fEdit->caret = fEdit->anchor = (int32)fEdit->text.size();
	fEdit->scroll = 0;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::SetMaxBytes(int32 maxBytes)
{
	fEdit->maxBytes = std::max((int32)0, maxBytes);
	if ((int32)fEdit->text.size() > fEdit->maxBytes)
		SetText(std::string(fEdit->text).c_str());
}

int32
BTextControl::MaxBytes() const
{
	return fEdit->maxBytes;
}

void
BTextControl::SetDivider(float position)
{
	fDivider = std::max(0.0f, position);
	Invalidate();
}

float
BTextControl::Divider() const
{
	if (fDivider >= 0)
		return fDivider;
	const char* label = Label();
	if (label == NULL || label[0] == '\0')
		return 0;
	return std::ceil(StringWidth(label)) + kLabelGap;
}

void
BTextControl::SetFont(const BFont* font, uint32 mask)
{
	BControl::SetFont(font, mask);
	ForgetLayout();
	ScrollToCursor();
}

BRect
BTextControl::TextRect() const
{
	BRect bounds = Bounds();
	return BRect(Divider(), 0, bounds.right, bounds.bottom);
}

void
BTextControl::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	if (width != NULL)
		*width = Divider() + kMinimumFieldWidth;
	if (height != NULL)
		*height = std::ceil(metrics.ascent + metrics.descent) + 2 * kFieldPadding + 2;
}

void
BTextControl::Select(int32 start, int32 end)
{
	int32 length = (int32)fEdit->text.size();
	start = std::clamp(start, (int32)0, length);
	end = std::clamp(end, (int32)0, length);
	while (start > 0 && start < length && IsContinuationByte(fEdit->text[start]))
		start--;
	while (end > 0 && end < length && IsContinuationByte(fEdit->text[end]))
		end--;
	fEdit->anchor = start;
	fEdit->caret = end;
	fEdit->runKind = BPrivate::kSingleEdit;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = std::min(fEdit->anchor, fEdit->caret);
	if (end != NULL)
		*end = std::max(fEdit->anchor, fEdit->caret);
}

void
BTextControl::Insert(const char* text)
{
	if (text != NULL)
		InsertLine(text, strlen(text));
}

// One line only: a path copied from a terminal brings its line feed along,
// and what follows a line break is not part of it. Only as much of the bytes
// as the field has room for is read.
void
BTextControl::InsertLine(const char* bytes, size_t length)
{
	int32 start, end;
	GetSelection(&start, &end);
	int32 room = fEdit->maxBytes - ((int32)fEdit->text.size() - (end - start));
	std::string line = MakeValidUTF8(bytes, length, (size_t)std::max((int32)0, room));
	line.resize(std::min(line.find_first_of("\n\r"), line.size()));
	Edit(BPrivate::kSingleEdit, line.c_str(), (int32)line.size());
}

void
BTextControl::ReplaceSelection(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	BPrivate::AccessibleViews::TextReplaced(this, fEdit->text, start, end - start, text, length);
	fEdit->text.replace(start, end - start, text, length);
	ForgetLayout();
	fEdit->caret = fEdit->anchor = start + length;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::Edit(TextEditKind kind, const char* text, int32 length)
{
	BPrivate::TextEditState& edit = *fEdit;
	int32 start, end;
	GetSelection(&start, &end);
	// What would take the text past its maximum is left out, from the
	// first character that does not fit.
	int32 room = std::max((int32)0, edit.maxBytes - ((int32)edit.text.size() - (end - start)));
	if (length > room) {
		length = room;
		while (length > 0 && IsContinuationByte(text[length]))
			length--;
	}
	if (length == 0 && start == end)
		return;

	// A step gathers the edits of its kind that follow on where the last
	// one left the caret, with nothing selected or moved between (which
	// ends the run); a typed word after a space begins a step of its own.
	TextChange* latest = edit.undo.empty() ? NULL : &edit.undo.back();
	bool continues = kind != BPrivate::kSingleEdit && kind == edit.runKind
		&& edit.caret == edit.runEnd && latest != NULL
		&& (kind != BPrivate::kTypingEdit || edit.anchor == edit.caret)
		&& !(kind == BPrivate::kTypingEdit && length > 0 && text[0] != ' ' && edit.caret > 0
			&& edit.text[edit.caret - 1] == ' ');
	if (continues) {
		int32 latestEnd = latest->start + (int32)latest->inserted.size();
		continues = kind == BPrivate::kTypingEdit ? start == latestEnd
			: latest->inserted.empty()
				&& (kind == BPrivate::kDeleteBackwardEdit ? end == latest->start
					: start == latest->start);
	}
	std::string removed = edit.text.substr(start, end - start);
	int32 anchorBefore = edit.anchor;
	int32 caretBefore = edit.caret;
	ReplaceSelection(text, length);
	if (continues) {
		edit.undoBytes -= latest->Bytes();
		if (kind == BPrivate::kTypingEdit)
			latest->inserted.append(text, length);
		else if (kind == BPrivate::kDeleteBackwardEdit) {
			latest->removed.insert(0, removed);
			latest->start = start;
		} else
			latest->removed += removed;
		latest->anchorAfter = edit.anchor;
		latest->caretAfter = edit.caret;
		edit.undoBytes += latest->Bytes();
		edit.redo.clear();
		TrimHistory(edit);
	} else {
		RecordStep(edit, {start, std::move(removed), std::string(text, length), anchorBefore,
			caretBefore, edit.anchor, edit.caret});
	}
	edit.runKind = kind;
	edit.runEnd = edit.caret;
}

void
BTextControl::ApplyStep(const TextChange& step, bool undoing)
{
	BPrivate::TextEditState& edit = *fEdit;
	const std::string& gone = undoing ? step.inserted : step.removed;
	const std::string& back = undoing ? step.removed : step.inserted;
	BPrivate::AccessibleViews::TextReplaced(this, edit.text, step.start, (int32)gone.size(),
		back.c_str(), (int32)back.size());
	edit.text.replace(step.start, gone.size(), back);
	ForgetLayout();
	edit.anchor = undoing ? step.anchorBefore : step.anchorAfter;
	edit.caret = undoing ? step.caretBefore : step.caretAfter;
	edit.runKind = BPrivate::kSingleEdit;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::Undo()
{
	BPrivate::TextEditState& edit = *fEdit;
	if (edit.undo.empty())
		return;
	TextChange step = std::move(edit.undo.back());
	edit.undo.pop_back();
	edit.undoBytes -= step.Bytes();
	ApplyStep(step, true);
	edit.redo.push_back(std::move(step));
}

void
BTextControl::Redo()
{
	BPrivate::TextEditState& edit = *fEdit;
	if (edit.redo.empty())
		return;
	TextChange step = std::move(edit.redo.back());
	edit.redo.pop_back();
	ApplyStep(step, false);
	edit.undoBytes += step.Bytes();
	edit.undo.push_back(std::move(step));
	TrimHistory(edit);
}

// The run of word bytes, of spaces or of other bytes at offset.
void
BTextControl::SelectWordAt(int32 offset)
{
	const std::string& text = fEdit->text;
	int32 length = (int32)text.size();
	if (length == 0)
		return;
	int32 at = std::min(offset, length - 1);
	auto kind = [&text](int32 i) { return IsWordByte(text[i]) ? 0 : text[i] == ' ' ? 1 : 2; };
	int32 start = at;
	int32 end = at + 1;
	while (start > 0 && kind(start - 1) == kind(at))
		start--;
	while (end < length && kind(end) == kind(at))
		end++;
	Select(start, end);
}

void
BTextControl::MoveCursor(int32 offset, bool extend)
{
	fEdit->runKind = BPrivate::kSingleEdit;
	fEdit->caret = std::clamp(offset, (int32)0, (int32)fEdit->text.size());
	if (!extend)
		fEdit->anchor = fEdit->caret;
	else
		ExportPrimary();
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::DeleteBackward()
{
	if (fEdit->anchor == fEdit->caret)
		fEdit->anchor = PreviousBoundary(fEdit->text, fEdit->caret);
	Edit(BPrivate::kDeleteBackwardEdit, "", 0);
}

void
BTextControl::DeleteForward()
{
	if (fEdit->anchor == fEdit->caret)
		fEdit->anchor = NextBoundary(fEdit->text, fEdit->caret);
	Edit(BPrivate::kDeleteForwardEdit, "", 0);
}

void
BTextControl::CopySelection(bool cut)
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end || Window() == NULL)
		return;
	std::string selected = fEdit->text.substr(start, end - start);
	BPrivate::WindowPrivate::OwnSelection(Window(), true, selected.c_str());
	if (cut)
		Edit(BPrivate::kSingleEdit, "", 0);
}

void
BTextControl::ExportPrimary()
{
	int32 start, end;
	GetSelection(&start, &end);
	if (start == end || Window() == NULL)
		return;
	std::string selected = fEdit->text.substr(start, end - start);
	BPrivate::WindowPrivate::OwnSelection(Window(), false, selected.c_str());
}

bool
BTextControl::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	// The field; its label is an object of its own (AccessibleViews).
	BControl::DescribeAccessible(node);
	node->role = BPrivate::AccessibleRole::Entry;
	node->states |= BPrivate::kStateSingleLine | BPrivate::kStateSelectableText;
	if (IsEnabled())
		node->states |= BPrivate::kStateEditable;
	const BPrivate::TextEditState& edit = *fEdit;
	node->hasText = true;
	node->text = edit.text;
	node->caret = BPrivate::CountCharacters(edit.text.c_str(), edit.caret);
	node->selectionStart = BPrivate::CountCharacters(edit.text.c_str(),
		std::min(edit.anchor, edit.caret));
	node->selectionEnd = BPrivate::CountCharacters(edit.text.c_str(),
		std::max(edit.anchor, edit.caret));
	BRect field = TextRect();
	node->extents = {(int32)std::lround(field.left), (int32)std::lround(field.top),
		(int32)std::lround(field.Width() + 1), (int32)std::lround(field.Height() + 1)};
	return true;
}
