// Push buttons: drawing, tracking a click, and the default button's frame.
#include <Button.h>
#include <Window.h>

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
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color frame = enabled ? make_color(96, 96, 96) : make_color(152, 152, 152);

	if (IsDefault()) {
		SetHighColor(enabled ? make_color(0, 0, 0) : make_color(144, 144, 144));
		StrokeRect(bounds);
		SetHighColor(enabled ? make_color(80, 80, 80) : make_color(168, 168, 168));
		StrokeRect(bounds.InsetByCopy(1, 1));
	}

	BRect face = bounds.InsetByCopy(kOutline, kOutline);
	bool down = IsPressed() && enabled;
	SetHighColor(down ? tint_color(panel, B_DARKEN_2_TINT) : make_color(232, 232, 232));
	FillRect(face);
	SetHighColor(frame);
	StrokeRect(face);

	BRect inner = face.InsetByCopy(1, 1);
	rgb_color light = down ? tint_color(panel, B_DARKEN_3_TINT) : make_color(255, 255, 255);
	rgb_color dark = down ? tint_color(panel, B_DARKEN_1_TINT) : tint_color(panel, B_DARKEN_2_TINT);
	if (!enabled) {
		light = make_color(240, 240, 240);
		dark = make_color(200, 200, 200);
	}
	SetHighColor(light);
	StrokeLine(inner.LeftTop(), inner.RightTop());
	StrokeLine(inner.LeftTop(), inner.LeftBottom());
	SetHighColor(dark);
	StrokeLine(inner.LeftBottom(), inner.RightBottom());
	StrokeLine(inner.RightTop(), inner.RightBottom());

	font_height metrics;
	GetFontHeight(&metrics);
	const char* label = Label() != NULL ? Label() : "";
	float labelWidth = StringWidth(label);
	float x = std::floor(face.left + (face.Width() - labelWidth) / 2 + 1);
	float y = std::floor(face.top + (face.Height() + 1 - metrics.ascent - metrics.descent) / 2
		+ metrics.ascent - 1);
	SetHighColor(down ? make_color(255, 255, 255) : LabelColor());
	DrawString(label, BPoint(x, y));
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
