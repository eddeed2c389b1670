// SPDX-License-Identifier: MIT
// Push buttons: drawing, tracking a click, and the default button's frame.
#include <Button.h>
#include <Window.h>

#include <AccessibilityBridge.h>

#include <algorithm>
#include <cmath>

namespace {

// Room kept on every side for the default button's bold outline, so that
// making a button the default changes nothing in the layout.
constexpr float kOutline = 3;
constexpr float kMinimumFaceWidth = 60;

}	// namespace

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	:
	BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton()
{
}

void
BButton::MakeDefault(bool isDefault)
{
	BWindow* window = Window();
	if (window == NULL || isDefault == IsDefault())
		return;
	if (isDefault)
		window->SetDefaultButton(this);
	else if (window->DefaultButton() == this)
		window->SetDefaultButton(NULL);
	Invalidate();
}

bool
BButton::IsDefault() const
{
	return Window() != NULL && Window()->DefaultButton() == this;
}

void
BButton::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	float labelWidth = std::ceil(StringWidth(Label() != NULL ? Label() : ""));
	float face = std::max(labelWidth + 20, kMinimumFaceWidth);
	if (width != NULL)
		*width = face + 2 * kOutline - 1;
	if (height != NULL)
		*height = std::ceil(metrics.ascent + metrics.descent) + 10 + 2 * kOutline - 1;
}

void
BButton::Draw(BRect)
{
	BRect bounds = Bounds();
	bool enabled = IsEnabled();
	bool down = IsPressed() && enabled;
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color white = make_color(255, 255, 255);

	// The default button's heavy frame, around the bevel.
	if (IsDefault()) {
		SetHighColor(enabled ? make_color(0, 0, 0) : make_color(144, 144, 144));
		StrokeRect(bounds);
		SetHighColor(enabled ? make_color(80, 80, 80) : make_color(168, 168, 168));
		StrokeRect(bounds.InsetByCopy(1, 1));
	}

	// An outline, then two rings lit from the top left: raised at rest,
	// sunken while pressed.
	BRect face = bounds.InsetByCopy(kOutline, kOutline);
	SetHighColor(enabled ? make_color(96, 96, 96) : make_color(168, 168, 168));
	StrokeRect(face);
	BRect outer = face.InsetByCopy(1, 1);
	BRect inner = face.InsetByCopy(2, 2);
	if (!enabled) {
		StrokeBevel(outer, tint_color(panel, B_LIGHTEN_2_TINT), tint_color(panel,
			B_DARKEN_1_TINT));
		SetHighColor(panel);
		StrokeRect(inner);
	} else if (down) {
		StrokeBevel(outer, tint_color(panel, B_DARKEN_3_TINT), tint_color(panel,
			B_DARKEN_1_TINT));
		StrokeBevel(inner, tint_color(panel, B_DARKEN_2_TINT), tint_color(panel,
			B_DARKEN_1_TINT));
	} else {
		StrokeBevel(outer, white, tint_color(panel, B_DARKEN_3_TINT));
		StrokeBevel(inner, tint_color(panel, B_LIGHTEN_1_TINT), tint_color(panel,
			B_DARKEN_1_TINT));
	}
	SetHighColor(down ? tint_color(panel, B_DARKEN_1_TINT) : panel);
	FillRect(face.InsetByCopy(3, 3));

	// The label moves with the face when it is pressed in.
	font_height metrics;
	GetFontHeight(&metrics);
	const char* label = Label() != NULL ? Label() : "";
	float labelWidth = StringWidth(label);
	float x = std::floor(face.left + (face.Width() - labelWidth) / 2 + 1) + (down ? 1 : 0);
	float y = std::floor(face.top + (face.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1) + (down ? 1 : 0);
	SetHighColor(LabelColor());
	DrawLabel(label, BPoint(x, y));
	DrawFocusMark(BPoint(x, y), labelWidth);
}

void
BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_ENTER && IsEnabled()) {
		Clicked();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

bool
BButton::DescribeAccessible(BPrivate::AccessibleNode* node) const
{
	BControl::DescribeAccessible(node);
	node->role = BPrivate::AccessibleRole::PushButton;
	node->action = "press";
	if (IsDefault())
		node->states |= BPrivate::kStateDefault;
	return true;
}
