// SPDX-License-Identifier: MIT
// A label and a one-line field: the text, the selection and the edits that
// change them, the divider and the field's size, and copying to the
// clipboard and the primary selection. Measuring the text is in
// TextControlMeasuring.cpp, drawing in TextControlDrawing.cpp, and the
// mouse, keys and commands in TextControlEvents.cpp.
#include <TextControl.h>
#include <Window.h>

#include "TextEditState.h"
#include "ValidUTF8.h"
#include "WindowPrivate.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>

using BPrivate::IsContinuationByte;
using BPrivate::kFieldPadding;
using BPrivate::MakeValidUTF8;
using BPrivate::NextBoundary;
using BPrivate::PreviousBoundary;

namespace {

constexpr float kLabelGap = 6;
constexpr float kMinimumFieldWidth = 120;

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
	fEdit->text = text != NULL ? MakeValidUTF8(text, strlen(text)) : "";
	fEdit->positions.clear();
	fEdit->caret = fEdit->anchor = (int32)fEdit->text.size();
	fEdit->scroll = 0;
	ScrollToCursor();
	Invalidate();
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
	fEdit->positions.clear();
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
// and what follows a line break is not part of it.
void
BTextControl::InsertLine(const char* bytes, size_t length)
{
	std::string line = MakeValidUTF8(bytes, length);
	line.resize(std::min(line.find_first_of("\n\r"), line.size()));
	ReplaceSelection(line.c_str(), (int32)line.size());
}

void
BTextControl::ReplaceSelection(const char* text, int32 length)
{
	int32 start, end;
	GetSelection(&start, &end);
	fEdit->text.replace(start, end - start, text, length);
	MeasureChange(start, end - start, length);
	fEdit->caret = fEdit->anchor = start + length;
	ScrollToCursor();
	Invalidate();
}

void
BTextControl::MoveCursor(int32 offset, bool extend)
{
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
	ReplaceSelection("", 0);
}

void
BTextControl::DeleteForward()
{
	if (fEdit->anchor == fEdit->caret)
		fEdit->anchor = NextBoundary(fEdit->text, fEdit->caret);
	ReplaceSelection("", 0);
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
		ReplaceSelection("", 0);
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
