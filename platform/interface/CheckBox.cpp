// SPDX-License-Identifier: MIT
// Check boxes: a box and a label that a click or the space bar toggles.
#include <CheckBox.h>
#include <Window.h>

#include <AccessibilityBridge.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kBoxSize = 12;	// the box spans 13 pixels: edges are inside
constexpr float kLabelGap = 6;

}	// namespace

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox()
{
}

// Every value but B_CONTROL_OFF is stored as B_CONTROL_ON, so giving 5 to a checked box changes
// nothing and causes no redraw.
void
BCheckBox::SetValue(int32 value)
{
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void
BCheckBox::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	float labelWidth = std::ceil(StringWidth(Label() != NULL ? Label() : ""));
	// A label 40 pixels wide gives 12 + 1 + 6 + 40 + 2 = 61, the same right edge that
	// PressableArea computes for it.
	if (width != NULL)
		*width = kBoxSize + 1 + kLabelGap + labelWidth + 2;
	if (height != NULL)
		*height = std::max(std::ceil(metrics.ascent + metrics.descent) + 3, kBoxSize + 3);
}

// Stops just past the label, so that in a frame wider than its text the empty space on the right
// doesn't toggle the box. The mouse tracking in BControl and the accessible extents both use this
// area.
BRect
BCheckBox::PressableArea() const
{
	BRect area = Bounds();
	float labelWidth = std::ceil(StringWidth(Label() != NULL ? Label() : ""));
	area.right = std::min(area.right, 1 + kBoxSize + 1 + kLabelGap + labelWidth + 1);
	return area;
}

void
BCheckBox::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = IsEnabled();
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);

	// Rounded down to keep the box on whole pixels: a height of 17 gives 2.5, so the box runs from
	// 2 to 14.
	float top = std::floor((bounds.Height() - kBoxSize) / 2);
	BRect box(1, top, 1 + kBoxSize, top + kBoxSize);

	StrokeSunkenWell(box, make_color(96, 96, 96));
	// StrokeSunkenWell draws two rings, so the inside starts two pixels in: 9 of the box's 13
	// pixels.
	BRect well = box.InsetByCopy(2, 2);
	SetHighColor(IsPressed() ? tint_color(panel, B_DARKEN_1_TINT)
		: enabled ? make_color(255, 255, 255) : make_color(236, 236, 236));
	FillRect(well);

	if (Value() != B_CONTROL_OFF) {
		BRect mark = well.InsetByCopy(1, 1);
		SetHighColor(enabled ? make_color(0, 0, 0) : make_color(152, 152, 152));
		SetPenSize(1);
		StrokeLine(mark.LeftTop(), mark.RightBottom());
		StrokeLine(mark.LeftBottom(), mark.RightTop());
		// A second line beside each diagonal thickens the cross without leaving the mark's square.
		StrokeLine(mark.LeftTop() + BPoint(1, 0), mark.RightBottom() - BPoint(0, 1));
		StrokeLine(mark.LeftBottom() + BPoint(1, 0), mark.RightTop() + BPoint(0, 1));
	}

	font_height metrics;
	GetFontHeight(&metrics);
	const char* label = Label() != NULL ? Label() : "";
	float x = box.right + 1 + kLabelGap;
	float y = std::floor((bounds.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1);
	// DrawLabel draws in the current colour, and DrawFocusMark replaces it, so the order of these
	// three calls matters.
	SetHighColor(LabelColor());
	DrawLabel(label, BPoint(x, y));
	DrawFocusMark(BPoint(x, y), StringWidth(label));
}

void
BCheckBox::Clicked()
{
	// The value changes before the message goes out, so a target that asks for it finds the new
	// state.
	SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
	Invoke();
}

bool
BCheckBox::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	// The base fills in the name, extents and enabled states; its false result is dropped because
	// a role is set here.
	BControl::DescribeAccessible(node);
	node->role = BPrivate::AccessibleRole::CheckBox;
	node->action = "toggle";
	node->states |= BPrivate::kStateCheckable;
	if (Value() != B_CONTROL_OFF)
		node->states |= BPrivate::kStateChecked;
	return true;
}
