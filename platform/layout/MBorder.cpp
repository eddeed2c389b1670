// SPDX-License-Identifier: MIT
// Borders around one child: raised, depressed or a labelled frame line.
#include <MBorder.h>

#include <ViewAccessibility.h>

#include <algorithm>
#include <cmath>
#include <stdlib.h>
#include <string.h>

namespace {

// The labelled frame's label starts this far from the frame's left edge, and
// the line leaves this much room on either side of it.
constexpr int kLabelIndent = 8;
constexpr int kLabelPadding = 3;

int LineWidth(unsigned long style)
{
	switch (style) {
		case M_RAISED_BORDER:
		case M_DEPRESSED_BORDER:
			return 1;
		case M_LABELED_BORDER:
			return 2;
		default:
			return 0;
	}
}

} // namespace

MBorder::MBorder(unsigned long style, unsigned long spacing, const char* label, MView* child)
	: MView(minimax()),
	  BView(BRect(0, 0, 0, 0), "MBorder", B_FOLLOW_NONE, B_WILL_DRAW),
	  fStyle(style),
	  fSpacing(static_cast<int>(spacing)),
	  fLabel(strdup(label != nullptr ? label : "")),
	  fChild(child),
	  fChildView(dynamic_cast<BView*>(child))
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetFont(be_bold_font);
	if (fLabel[0] != '\0')
		BPrivate::SetAccessiblePanel(this, fLabel);
	if (fChildView != nullptr)
		AddChild(fChildView);
}

MBorder::~MBorder()
{
	if (fChildView == nullptr)
		delete fChild;
	free(fLabel);
}

bool MBorder::RemoveChild(BView* child)
{
	if (!BView::RemoveChild(child))
		return false;
	if (child == fChildView) {
		fChild = nullptr;
		fChildView = nullptr;
	}
	return true;
}

int MBorder::LabelHeight() const
{
	if (fStyle != M_LABELED_BORDER || fLabel[0] == '\0')
		return 0;
	font_height height;
	GetFontHeight(&height);
	return static_cast<int>(std::ceil(height.ascent + height.descent));
}

MBorder::insets MBorder::Insets() const
{
	const int line = LineWidth(fStyle);
	const int top = std::max(line, LabelHeight());
	return {line + fSpacing, top + fSpacing, line + fSpacing, line + fSpacing};
}

minimax MBorder::NaturalLimits()
{
	const insets in = Insets();
	const int across = in.left + in.right;
	const int down = in.top + in.bottom;
	minimax inner = fChild != nullptr ? fChild->Limits() : minimax(0, 0, 0, 0, 0);
	int minWidth = inner.minWidth + across;
	if (LabelHeight() > 0) {
		const int labelWidth = static_cast<int>(std::ceil(StringWidth(fLabel)));
		minWidth = std::max(minWidth, labelWidth + 2 * (kLabelIndent + kLabelPadding));
	}
	// A frame may always grow, so frames side by side come out equally tall;
	// the child keeps its own limits inside it.
	return minimax(minWidth, inner.minHeight + down, kLayoutUnlimited, kLayoutUnlimited,
		inner.weight);
}

void MBorder::PlaceContent()
{
	if (fChild == nullptr)
		return;
	const layout_rect frame = PlacedFrame();
	const insets in = Insets();
	const minimax& limits = fChild->MeasuredLimits();
	const int roomWidth = std::max(0, frame.width - in.left - in.right);
	const int roomHeight = std::max(0, frame.height - in.top - in.bottom);
	const int width = std::clamp(roomWidth, limits.minWidth, limits.maxWidth);
	const int height = std::clamp(roomHeight, limits.minHeight, limits.maxHeight);
	fChild->Place({in.left + std::max(0, (roomWidth - width) / 2),
		in.top + std::max(0, (roomHeight - height) / 2), width, height});
}

void MBorder::Draw(BRect)
{
	const BRect bounds = Bounds();
	const rgb_color panel = ViewColor();
	const rgb_color shine = tint_color(panel, B_LIGHTEN_MAX_TINT);
	const rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);

	if (fStyle == M_RAISED_BORDER || fStyle == M_DEPRESSED_BORDER) {
		const bool raised = fStyle == M_RAISED_BORDER;
		SetHighColor(raised ? shine : shadow);
		StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
		StrokeLine(bounds.RightTop());
		SetHighColor(raised ? shadow : shine);
		StrokeLine(BPoint(bounds.left + 1, bounds.bottom), bounds.RightBottom());
		StrokeLine(BPoint(bounds.right, bounds.top + 1));
		return;
	}
	if (fStyle != M_LABELED_BORDER)
		return;

	// An etched groove: a shadow line with a shine line just inside and below
	// it. With a label the groove runs through the label's middle.
	const int labelHeight = LabelHeight();
	BRect groove = bounds;
	groove.top += labelHeight / 2;
	SetHighColor(shadow);
	StrokeRect(BRect(groove.left, groove.top, groove.right - 1, groove.bottom - 1));
	SetHighColor(shine);
	StrokeRect(BRect(groove.left + 1, groove.top + 1, groove.right, groove.bottom));

	if (labelHeight == 0)
		return;
	font_height height;
	GetFontHeight(&height);
	const float labelLeft = bounds.left + kLabelIndent;
	const float labelWidth = StringWidth(fLabel);
	SetHighColor(panel);
	FillRect(BRect(labelLeft, bounds.top, labelLeft + labelWidth + 2 * kLabelPadding,
		bounds.top + labelHeight));
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	DrawString(fLabel, BPoint(labelLeft + kLabelPadding, bounds.top + std::ceil(height.ascent)));
}
