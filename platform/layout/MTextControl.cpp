// SPDX-License-Identifier: MIT
// A text field that reports its limits to the layout and aligns its label.
#include <MTextControl.h>

#include "PreferredSize.h"

#include <algorithm>
#include <cmath>

MTextControl::MTextControl(const char* label, const char* text)
	: MView(minimax()),
	  BTextControl(BRect(0, 0, 0, 0), label, label, text, nullptr, B_FOLLOW_NONE),
	  fLabelWidth(-1),
	  fPlacedWidth(0)
{
}

MTextControl::~MTextControl() = default;

int MTextControl::NaturalLabelWidth()
{
	// The divider a control picks for this label alone, in this font; our own
	// divider may have been widened already.
	BTextControl alone(BRect(0, 0, 0, 0), nullptr, Label(), "", nullptr);
	BFont font;
	GetFont(&font);
	alone.SetFont(&font);
	return static_cast<int>(std::ceil(alone.Divider()));
}

void MTextControl::SetLabelWidth(int width)
{
	fLabelWidth = std::max(width, NaturalLabelWidth());
	SetDivider(fLabelWidth);
	RelayoutWindow();
}

void MTextControl::SetLabel(const char* label)
{
	BTextControl::SetLabel(label);
	if (fLabelWidth >= 0)
		SetLabelWidth(fLabelWidth);
	else
		RelayoutWindow();
}

minimax MTextControl::NaturalLimits()
{
	// The preferred width starts at the divider, so a label column widened
	// by DivideSame widens the whole control.
	return ControlLimits(this, true);
}

void MTextControl::PlaceContent()
{
	// The field keeps the text scrolled as it was for its old width (at
	// first no width at all); selecting the same range again scrolls the
	// text for the new one.
	const int width = PlacedFrame().width;
	if (width == fPlacedWidth)
		return;
	fPlacedWidth = width;
	int32 start, end;
	GetSelection(&start, &end);
	Select(start, end);
}
