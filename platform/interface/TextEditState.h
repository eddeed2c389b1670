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

struct TextEditState {
	std::string text;
	int32 anchor = 0;
	int32 caret = 0;
	double scroll = 0;		// pixels of text hidden to the left of the field
	bool selecting = false;	// the mouse is extending the selection
	std::vector<double> positions;	// x of each byte offset; empty when stale
	bool leftToRight = true;	// all of the measured text runs left to right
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

}	// namespace BPrivate

#endif
