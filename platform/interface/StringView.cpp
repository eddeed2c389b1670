// SPDX-License-Identifier: MIT
// Static text drawn in the view's font and colours.
#include <StringView.h>

#include "AccessibleViews.h"

#include <stdlib.h>
#include <string.h>

#include <cmath>

// Owns a heap copy of its text, with null taken as an empty string, and measures it in the view's
// current font at each draw or size request. Setters only store and invalidate; Draw works out the
// placement.
BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fText(strdup(text != NULL ? text : "")),
	fAlignment(B_ALIGN_LEFT)
{
}

BStringView::~BStringView()
{
	free(fText);
}

void
BStringView::SetText(const char* text)
{
	// Copied before the old text is freed, so a caller may pass this view's own Text().
	char* copy = strdup(text != NULL ? text : "");
	free(fText);
	fText = copy;
	Invalidate();
	BPrivate::AccessibleViews::NameChanged(this, fText);
}

const char*
BStringView::Text() const
{
	return fText;
}

void
BStringView::SetAlignment(alignment flag)
{
	fAlignment = flag;
	Invalidate();
}

alignment
BStringView::Alignment() const
{
	return fAlignment;
}

void
BStringView::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	if (width != NULL)
		*width = std::ceil(StringWidth(fText));
	if (height != NULL)
		*height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void
BStringView::Draw(BRect)
{
	BRect bounds = Bounds();
	font_height metrics;
	GetFontHeight(&metrics);
	float width = StringWidth(fText);
	float x = 0;
	// With bounds.Width() 99, so 100 pixels, and text 40 wide, x is 60 for right and 30 for
	// centre. Wider text gives a negative x.
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.Width() + 1 - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = std::floor((bounds.Width() + 1 - width) / 2);
	// Centred vertically; the baseline is the row the glyphs stand on.
	float y = std::floor((bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1);
	// For 20 rows, ascent 12 and descent 4, y is 13.
	DrawString(fText, BPoint(x, y));
}

bool
BStringView::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	node->role = BPrivate::AccessibleRole::Label;
	node->name = Text() != NULL ? Text() : "";
	node->hasText = true;
	node->text = node->name;
	return true;
}
