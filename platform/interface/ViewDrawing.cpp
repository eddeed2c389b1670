// SPDX-License-Identifier: MIT
// A view's colours, font and pen, and its drawing calls, which go to the
// window's painter only while DrawTree runs in the window's thread.
#include <View.h>
#include <Window.h>

#include <Drawing.h>

#include <string.h>

// Setters store colours, font, pen size and pen location in the view, and the drawing calls read
// them later. DrawTree lends the painter to one view at a time through fPainter and lets that
// view's Draw make the calls. Outside Draw the same calls paint nothing, though StrokeLine and
// DrawString still move the pen. Coordinates are the view's own; DrawTree sets the painter's
// origin to match.
void
BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
	// The view colour is the background DrawTree fills, so a change needs a redraw; the high and
	// low colours are read only by later drawing calls and invalidate nothing.
	Invalidate();
}

void
BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(make_color(red, green, blue, alpha));
}

rgb_color
BView::ViewColor() const
{
	return fViewColor;
}

void
BView::SetHighColor(rgb_color color)
{
	fHighColor = color;
}

void
BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	fHighColor = make_color(red, green, blue, alpha);
}

rgb_color
BView::HighColor() const
{
	return fHighColor;
}

void
BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
}

void
BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	fLowColor = make_color(red, green, blue, alpha);
}

rgb_color
BView::LowColor() const
{
	return fLowColor;
}

void
BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	// Family and style travel together here, so this bit copies the face too; B_FONT_FACE alone
	// changes the face and keeps the family.
	if (mask & B_FONT_FAMILY_AND_STYLE) {
		fFont.SetFamily(font->Family());
		fFont.SetFace(font->Face());
	}
	if (mask & B_FONT_FACE)
		fFont.SetFace(font->Face());
	if (mask & B_FONT_SIZE)
		fFont.SetSize(font->Size());
	Invalidate();
}

void
BView::GetFont(BFont* font) const
{
	if (font != NULL)
		*font = fFont;
}

float
BView::StringWidth(const char* text) const
{
	return fFont.StringWidth(text);
}

float
BView::StringWidth(const char* text, int32 length) const
{
	return fFont.StringWidth(text, length);
}

void
BView::GetFontHeight(font_height* height) const
{
	fFont.GetHeight(height);
}

void
BView::SetPenSize(float size)
{
	fPenSize = size;
}

float
BView::PenSize() const
{
	return fPenSize;
}

void
BView::MovePenTo(BPoint where)
{
	fPenLocation = where;
}

BPoint
BView::PenLocation() const
{
	return fPenLocation;
}

rgb_color
BView::PatternColor(const pattern& fill) const
{
	// Patterns are compared by content, so a copy of B_SOLID_HIGH matches as well.
	if (memcmp(&fill, &B_SOLID_HIGH, sizeof(pattern)) == 0)
		return fHighColor;
	if (memcmp(&fill, &B_SOLID_LOW, sizeof(pattern)) == 0)
		return fLowColor;
	// Any other pattern becomes one flat colour halfway between high and low, channel by channel.
	// The sums are done as int, so 255 and 100 give 355 / 2 = 177 without wrapping.
	return make_color((fHighColor.red + fLowColor.red) / 2,
		(fHighColor.green + fLowColor.green) / 2, (fHighColor.blue + fLowColor.blue) / 2,
		(fHighColor.alpha + fLowColor.alpha) / 2);
}

void
BView::FillRect(BRect rect, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->FillRect(rect, PatternColor(fill));
}

void
BView::StrokeRect(BRect rect, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->StrokeRect(rect, PatternColor(fill), fPenSize);
}

void
BView::StrokeLine(BPoint start, BPoint end, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->StrokeLine(start, end, PatternColor(fill), fPenSize);
	// The pen moves even when nothing is painted, so the overload that starts at fPenLocation can
	// chain lines.
	fPenLocation = end;
}

void
BView::StrokeLine(BPoint end, const pattern& fill)
{
	StrokeLine(fPenLocation, end, fill);
}

void
BView::FillEllipse(BRect rect, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->FillEllipse(rect, PatternColor(fill));
}

void
BView::StrokeEllipse(BRect rect, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->StrokeEllipse(rect, PatternColor(fill), fPenSize);
}

void
BView::FillPolygon(const BPoint* points, int32 count, const pattern& fill)
{
	if (fPainter != NULL)
		fPainter->FillPolygon(points, count, PatternColor(fill));
}

void
BView::DrawString(const char* text, BPoint where)
{
	DrawString(text, text != NULL ? (int32)strlen(text) : 0, where);
}

void
BView::DrawString(const char* text)
{
	DrawString(text, fPenLocation);
}

void
BView::DrawString(const char* text, int32 length, BPoint where)
{
	if (text == NULL)
		return;
	// Without a painter the width comes from the font, so the pen still advances past the text.
	float width = fPainter != NULL
		? fPainter->DrawString(text, length, where, fFont, fHighColor)
		: fFont.StringWidth(text, length);
	fPenLocation = BPoint(where.x + width, where.y);
}

// Paints this view and then its children, each clipped to what its parent shows of dirty. Siblings
// are drawn in list order, so a later one covers an earlier one.
void
BView::DrawTree(BPrivate::Painter& painter, BRect dirty)
{
	if (fHidden)
		return;
	BRect visible = ConvertToWindow(Bounds()) & dirty;
	if (!visible.IsValid())
		return;
	BPoint origin = ConvertToWindow(BPoint(0, 0));
	painter.SetOrigin(origin);
	painter.SetClip(visible);
	painter.FillRect(Bounds(), fViewColor);
	fPainter = &painter;
	// Draw gets the visible part in the view's own coordinates: with origin (10, 20), a window
	// rect starting at (15, 30) starts at (5, 10).
	Draw(visible.OffsetByCopy(-origin.x, -origin.y));
	// Cleared before the children run, because fPainter is what lets the drawing calls paint, and
	// a child puts its own origin and clip on the shared painter.
	fPainter = NULL;
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->DrawTree(painter, visible);
}
