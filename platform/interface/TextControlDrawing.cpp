// SPDX-License-Identifier: MIT
// How a text field looks: its label, the sunken well, the selection, the
// whole characters that fit in the field and, while it has the focus, the
// caret.
#include <TextControl.h>
#include <Window.h>

#include "TextEditState.h"

#include <algorithm>
#include <cmath>
#include <string>

using BPrivate::NextBoundary;

void
BTextControl::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = IsEnabled();
	bool focused = IsFocus() && Window() != NULL && Window()->IsActive();
	font_height metrics;
	GetFontHeight(&metrics);
	float baseline = std::floor((bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1);

	if (Label() != NULL && Label()[0] != '\0') {
		SetHighColor(LabelColor());
		DrawLabel(Label(), BPoint(0, baseline));
	}

	BRect field = TextRect();
	StrokeSunkenWell(field, make_color(96, 96, 96));
	if (focused && enabled) {
		SetHighColor(ui_color(B_NAVIGATION_BASE_COLOR));
		StrokeRect(field.InsetByCopy(1, 1));
	}
	BRect inside = field.InsetByCopy(2, 2);
	SetHighColor(enabled ? make_color(255, 255, 255) : make_color(236, 236, 236));
	FillRect(inside);

	// Text, selection and caret are drawn only inside the field.
	int32 start, end;
	GetSelection(&start, &end);
	float textTop = inside.top + 1;
	float textBottom = inside.bottom - 1;
	if (start != end && focused) {
		float left = std::max(inside.left, PositionOf(start));
		float right = std::min(inside.right, PositionOf(end) - 1);
		SetHighColor(ui_color(B_SELECTION_BACKGROUND_COLOR));
		FillRect(BRect(left, textTop, right, textBottom));
	}

	// Only whole characters that fit inside the field are drawn.
	const std::string& text = fEdit->text;
	int32 length = (int32)text.size();
	double origin = TextOrigin();
	int32 first = 0;
	while (first < length && origin + TextWidthTo(first) < inside.left)
		first = NextBoundary(text, first);
	int32 last = first;
	while (last < length && origin + TextWidthTo(NextBoundary(text, last)) <= inside.right + 1)
		last = NextBoundary(text, last);
	SetHighColor(enabled ? ui_color(B_DOCUMENT_TEXT_COLOR) : ui_color(B_DISABLED_TEXT_COLOR));
	DrawString(text.c_str() + first, last - first,
		BPoint((float)(origin + TextWidthTo(first)), baseline));

	float caretX = std::min(inside.right, PositionOf(fEdit->caret));
	const std::string& preedit = fEdit->preedit;
	if (focused && enabled && !preedit.empty()) {
		// What the input method composes covers the text after the caret,
		// underlined, with the method's own cursor in it.
		float width = StringWidth(preedit.c_str(), (int32)preedit.size());
		float right = std::min(inside.right, caretX + width);
		SetHighColor(make_color(255, 255, 255));
		FillRect(BRect(caretX, textTop, right, textBottom));
		SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
		DrawString(preedit.c_str(), (int32)preedit.size(), BPoint(caretX, baseline));
		StrokeLine(BPoint(caretX, baseline + 1), BPoint(right, baseline + 1));
		if (fEdit->preeditCursor >= 0)
			caretX = std::min(inside.right, caretX + StringWidth(preedit.c_str(),
				std::min(fEdit->preeditCursor, (int32)preedit.size())));
		else
			return;
	}
	if (focused && enabled) {
		SetHighColor(make_color(0, 0, 0));
		StrokeLine(BPoint(caretX, textTop), BPoint(caretX, textBottom));
	}
}
