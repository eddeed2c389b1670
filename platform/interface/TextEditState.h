// SPDX-License-Identifier: MIT
// What the text field's sources share: its text, selection and measured
// positions, and the steps between UTF-8 character boundaries. Offsets into
// the text are bytes, always on character boundaries; the selection runs
// from anchor to caret.
#ifndef PLATFORM_INTERFACE_TEXT_EDIT_STATE_H
#define PLATFORM_INTERFACE_TEXT_EDIT_STATE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

// The kinds of edit that an undo step may gather into one: a typed run and
// runs of Backspace or Delete. Every other edit is a step of its own.
enum TextEditKind : int {
	kSingleEdit,
	kTypingEdit,
	kDeleteBackwardEdit,
	kDeleteForwardEdit
};

struct TextSnapshot {
	std::string text;
	int32 anchor;
	int32 caret;
};

struct TextEditState {
	std::string text;
	int32 anchor = 0;
	int32 caret = 0;
	double scroll = 0;		// pixels of text hidden to the left of the field
	bool selecting = false;	// the mouse is extending the selection
	bool menuPending = false;	// the right button went down: its release opens the menu
	std::vector<double> positions;	// x of each byte offset; empty when stale
	bool leftToRight = true;	// all of the measured text runs left to right

	std::vector<TextSnapshot> undo;	// the states before each step, latest last
	std::vector<TextSnapshot> redo;	// the states undone, latest last
	TextEditKind runKind = kSingleEdit;	// what the latest step may still gather
	int32 runEnd = -1;		// where the caret stood after it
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
