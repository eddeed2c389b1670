// SPDX-License-Identifier: MIT
// Static text that reports its limits to the layout.
#include <MStringView.h>

#include "PreferredSize.h"

// Static text that takes part in the layout: its limits are computed from the view itself, so
// changing the text or font lays the window out again.
MStringView::MStringView(const char* text, alignment align, const minimax& limits)
	: MView(limits), BStringView(BRect(0, 0, 0, 0), text, text, B_FOLLOW_NONE)
{
	SetAlignment(align);
}

MStringView::~MStringView() = default;

void MStringView::SetText(const char* text)
{
	BStringView::SetText(text);
	RelayoutWindow();
}

void MStringView::SetFont(const BFont* font, uint32 mask)
{
	BStringView::SetFont(font, mask);
	// Comes after the font is set, so that measuring sees the new one.
	RelayoutWindow();
}

minimax MStringView::NaturalLimits()
{
	return ControlLimits(this, true);
}
