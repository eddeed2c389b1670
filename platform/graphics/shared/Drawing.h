// SPDX-License-Identifier: MIT
// Drawing and measuring text with cairo and pango, for any backend that can
// hand out a cairo context for a window's back buffer. Everything here speaks
// the kit's own types; no window system is named.
#ifndef PLATFORM_GRAPHICS_DRAWING_H
#define PLATFORM_GRAPHICS_DRAWING_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

struct _cairo;

namespace BPrivate {

/// Width in pixels of length bytes of UTF-8 text (all of it when negative).
/// Works without a display; safe from any thread.
float MeasureText(const BFont& font, const char* text, int32 length);
void MeasureFont(const BFont& font, font_height* height);
/// The x position of every byte offset 0..length of the text as one line, in
/// one pass over it; an offset inside a character gets that character's
/// start. Long texts are measured on several threads. Returns whether all
/// of the text runs left to right: only then are the positions of a part of
/// it those of the same part measured alone, moved by where it begins.
bool MeasureOffsets(const BFont& font, const char* text, int32 length,
	std::vector<double>& positions);

/// Draws into a window's back buffer, in the coordinates of one view at a
/// time: SetOrigin names where the view's (0, 0) lies in the window.
class Painter {
public:
	explicit Painter(_cairo* context);
	~Painter();

	void SetOrigin(BPoint origin);
	/// Limits drawing to a rect in window coordinates.
	void SetClip(BRect windowRect);

	void FillRect(BRect rect, rgb_color color);
	void StrokeRect(BRect rect, rgb_color color, float penSize);
	void StrokeLine(BPoint start, BPoint end, rgb_color color, float penSize);
	void FillEllipse(BRect rect, rgb_color color);
	void StrokeEllipse(BRect rect, rgb_color color, float penSize);
	void FillPolygon(const BPoint* points, int32 count, rgb_color color);
	/// Returns the width drawn.
	float DrawString(const char* text, int32 length, BPoint baseline, const BFont& font,
		rgb_color color);

private:
	_cairo* fContext;
	BPoint fOrigin;
};

/// Adds the whole pixels that rect covers, moved by offset, to the path. A
/// rect's edges are inside it, so it covers Width() + 1 pixels.
void AddPixelRect(_cairo* context, BPoint offset, BRect rect);

}	// namespace BPrivate

#endif
