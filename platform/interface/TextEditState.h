// SPDX-License-Identifier: MIT
// What the text field's sources share: its text, selection and layout,
// and the steps between UTF-8 character boundaries. Offsets into
// the text are bytes, always on character boundaries; the selection runs
// from anchor to caret.
#ifndef PLATFORM_INTERFACE_TEXT_EDIT_STATE_H
#define PLATFORM_INTERFACE_TEXT_EDIT_STATE_H

#include <SupportDefs.h>

#include <deque>
#include <memory>
#include <stdint.h>
#include <string>
#include <vector>

namespace BPrivate {

class TextLayout;

// The kinds of edit that an undo step may gather into one: a typed run and
// runs of Backspace or Delete. Every other edit is a step of its own.
enum TextEditKind : int {
	kSingleEdit,
	kTypingEdit,
	kDeleteBackwardEdit,
	kDeleteForwardEdit
};

// One undo step: the bytes removed at start and those put in their place,
// with the selection before and after. Undo puts removed back, redo
// inserted, so a step costs what it changed, not a copy of the text.
struct TextChange {
	int32 start;
	std::string removed;
	std::string inserted;
	int32 anchorBefore;
	int32 caretBefore;
	int32 anchorAfter;
	int32 caretAfter;

	size_t Bytes() const { return removed.size() + inserted.size(); }
};

// The undo history keeps at most this many steps and bytes of changed text;
// the oldest steps go first.
inline constexpr size_t kMaxUndoSteps = 200;
inline constexpr size_t kMaxUndoBytes = 256 * 1024;

struct TextEditState {
	std::string text;
	int32 anchor = 0;
	int32 caret = 0;
	double scroll = 0;		// pixels of text hidden to the left of the field
	bool selecting = false;	// the mouse is extending the selection
	bool menuPending = false;	// the right button went down: its release opens the menu
	// The text measured in the field's font; null from a change of either
	// until it is measured again.
	std::shared_ptr<const TextLayout> layout;
	// The latest layout measured, of an earlier text: what is measured next
	// starts from it.
	std::shared_ptr<const TextLayout> earlier;
	// The caret moved while the text was not measured: the field scrolls to
	// it when the scroll is next used.
	bool scrollPending = false;

	int32 maxBytes = INT32_MAX;	// the most bytes the text may hold
	std::deque<TextChange> undo;	// the steps done, latest last
	std::vector<TextChange> redo;	// the steps undone, latest last
	size_t undoBytes = 0;	// the changed bytes that undo holds
	TextEditKind runKind = kSingleEdit;	// what the latest step may still gather
	int32 runEnd = -1;		// where the caret stood after it

	std::string preedit;	// what an input method composes, shown at the caret
	int32 preeditCursor = -1;	// a byte offset into it, -1 for no cursor
};

// Room between the field's edges and its text.
inline constexpr float kFieldPadding = 3;

inline bool
IsContinuationByte(char byte)
{
	return ((unsigned char)byte & 0xc0) == 0x80;
}

inline int32
PreviousBoundary(const std::string& text, int32 offset)
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuationByte(text[offset]))
		offset--;
	return offset;
}

inline int32
NextBoundary(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && IsContinuationByte(text[offset]))
		offset++;
	return offset;
}

// Letters, digits, '_' and every byte of a character beyond ASCII make
// words, so the folders of a path and the parts of a name are words of
// their own. Word steps thus stop only on ASCII bytes: character boundaries.
inline bool
IsWordByte(char byte)
{
	unsigned char c = (unsigned char)byte;
	return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')
		|| (c >= 'A' && c <= 'Z') || c == '_';
}

/// The start of the word before offset (Ctrl-Left).
inline int32
PreviousWordStart(const std::string& text, int32 offset)
{
	while (offset > 0 && !IsWordByte(text[offset - 1]))
		offset--;
	while (offset > 0 && IsWordByte(text[offset - 1]))
		offset--;
	return offset;
}

/// The end of the word after offset (Ctrl-Right).
inline int32
NextWordEnd(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	while (offset < length && !IsWordByte(text[offset]))
		offset++;
	while (offset < length && IsWordByte(text[offset]))
		offset++;
	return offset;
}

}	// namespace BPrivate

#endif
