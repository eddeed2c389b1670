// Text measuring and drawing with pango, shapes with cairo. Pango is used
// through one font map and context under one mutex, so measuring works the
// same from any thread and without a display.
#include <private/x11/Backend.h>
#include <private/x11/XSupport.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <mutex>

namespace BPrivate {

namespace {

// One layout serves each caller in turn, so the font and text set for one string stay until the
// next call replaces them. The methods don't lock by themselves: a caller holds the mutex from
// SetFont until it has read its last result or finished drawing.
struct TextEngine {
	std::mutex mutex;
	PangoFontMap* fontMap = nullptr;
	PangoContext* context = nullptr;
	PangoLayout* layout = nullptr;

	TextEngine()
	{
		fontMap = pango_cairo_font_map_new();
		context = pango_font_map_create_context(fontMap);
		cairo_font_options_t* options = cairo_font_options_create();
		cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
		cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
		pango_cairo_context_set_font_options(context, options);
		cairo_font_options_destroy(options);
		// Created after the options are set on the context, so that measuring and drawing share
		// the same antialiasing and hinting.
		layout = pango_layout_new(context);
	}

	void SetFont(const BFont& font)
	{
		PangoFontDescription* description = pango_font_description_new();
		pango_font_description_set_family(description,
			font.Family() == B_FONT_MONOSPACE ? "DejaVu Sans Mono" : "DejaVu Sans");
		pango_font_description_set_weight(description,
			(font.Face() & B_BOLD_FACE) != 0 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
		pango_font_description_set_style(description,
			(font.Face() & B_ITALIC_FACE) != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
		// An absolute size is in device units rather than points, so the font map's resolution
		// doesn't change it: size 12 becomes 12 * 1024 = 12288 Pango units.
		pango_font_description_set_absolute_size(description, font.Size() * PANGO_SCALE);
		pango_layout_set_font_description(layout, description);
		pango_font_description_free(description);
	}

	void SetText(const char* text, int32 length)
	{
		pango_layout_set_text(layout, text != NULL ? text : "",
			text != NULL ? length : 0);
	}

	float Width()
	{
		PangoRectangle logical;
		// The logical rectangle counts the advance of leading and trailing spaces, which the ink
		// rectangle would leave out.
		pango_layout_get_extents(layout, NULL, &logical);
		return (float)logical.width / PANGO_SCALE;
	}

	float Baseline()
	{
		return (float)pango_layout_get_baseline(layout) / PANGO_SCALE;
	}
};

// Never destroyed: windows may still draw while static objects go away.
TextEngine&
Engine()
{
	// The language makes this first construction thread-safe, so the engine's own mutex is needed
	// only for using it.
	static TextEngine* engine = new TextEngine;
	return *engine;
}

void
SetSource(cairo_t* context, rgb_color color)
{
	cairo_set_source_rgba(context, color.red / 255.0, color.green / 255.0,
		color.blue / 255.0, color.alpha / 255.0);
}

}	// namespace


// Right and bottom name the last pixel covered, hence the + 1: left 2 and right 4 give a width of
// 3. Both edges are floored before subtracting, so 1.6 to 3.2 covers pixels 1 to 3. The offset is
// added unrounded.
void
AddPixelRect(cairo_t* context, BPoint offset, BRect rect)
{
	cairo_rectangle(context, offset.x + std::floor(rect.left), offset.y + std::floor(rect.top),
		std::floor(rect.right) - std::floor(rect.left) + 1,
		std::floor(rect.bottom) - std::floor(rect.top) + 1);
}

float
MeasureText(const BFont& font, const char* text, int32 length)
{
	TextEngine& engine = Engine();
	std::lock_guard<std::mutex> lock(engine.mutex);
	engine.SetFont(font);
	engine.SetText(text, length);
	return engine.Width();
}

void
MeasureFont(const BFont& font, font_height* height)
{
	TextEngine& engine = Engine();
	std::lock_guard<std::mutex> lock(engine.mutex);
	engine.SetFont(font);
	PangoFontMetrics* metrics = pango_context_get_metrics(engine.context,
		pango_layout_get_font_description(engine.layout), NULL);
	// Rounded up to whole pixels, so an ascent of 11.2 reserves 12 rows.
	height->ascent = std::ceil((float)pango_font_metrics_get_ascent(metrics) / PANGO_SCALE);
	height->descent = std::ceil((float)pango_font_metrics_get_descent(metrics) / PANGO_SCALE);
	height->leading = 0;
	pango_font_metrics_unref(metrics);
}

// Fills one entry for each byte offset plus one for the end, so positions can be indexed directly
// by byte offsets into the UTF-8 text.
void
MeasureOffsets(const BFont& font, const char* text, int32 length, std::vector<float>& positions)
{
	TextEngine& engine = Engine();
	std::lock_guard<std::mutex> lock(engine.mutex);
	engine.SetFont(font);
	engine.SetText(text, length);
	positions.assign(length + 1, 0.0f);
	for (int32 offset = 0; offset <= length; offset++) {
		// A continuation byte (10xxxxxx) repeats the position of its character's first byte: with
		// a two-byte character at offset 0, entries 0 and 1 are equal and entry 2 starts the next
		// character.
		if (offset < length && offset > 0 && ((unsigned char)text[offset] & 0xc0) == 0x80) {
			positions[offset] = positions[offset - 1];
			continue;
		}
		PangoRectangle place;
		pango_layout_index_to_pos(engine.layout, offset, &place);
		positions[offset] = (float)place.x / PANGO_SCALE;
	}
	// The end takes the full width, so it agrees with what MeasureText returns for the same
	// string.
	if (length > 0)
		positions[length] = engine.Width();
}


// Takes a reference of its own, which the destructor drops; BeginPaint can therefore release its
// reference straight away.
Painter::Painter(cairo_t* context)
	:
	fContext(cairo_reference(context))
{
	cairo_set_line_cap(fContext, CAIRO_LINE_CAP_SQUARE);
	cairo_set_antialias(fContext, CAIRO_ANTIALIAS_DEFAULT);
}

Painter::~Painter()
{
	cairo_destroy(fContext);
}

void
Painter::SetOrigin(BPoint origin)
{
	fOrigin = origin;
}

void
Painter::SetClip(BRect rect)
{
	// cairo_clip intersects with the clip already in force, so without the reset a second call
	// could only shrink the area. The rect isn't shifted by fOrigin.
	cairo_reset_clip(fContext);
	AddPixelRect(fContext, BPoint(0, 0), rect);
	cairo_clip(fContext);
}

void
Painter::FillRect(BRect rect, rgb_color color)
{
	if (!rect.IsValid())
		return;
	SetSource(fContext, color);
	AddPixelRect(fContext, fOrigin, rect);
	cairo_fill(fContext);
}

void
Painter::StrokeRect(BRect rect, rgb_color color, float penSize)
{
	if (!rect.IsValid())
		return;
	// The four bars grow inward from the rect's edges: for rows 0 to 9 and a pen of 2, the top bar
	// fills rows 0 and 1, the bottom one rows 8 and 9.
	float pen = std::max(1.0f, penSize);
	FillRect(BRect(rect.left, rect.top, rect.right, rect.top + pen - 1), color);
	FillRect(BRect(rect.left, rect.bottom - pen + 1, rect.right, rect.bottom), color);
	FillRect(BRect(rect.left, rect.top, rect.left + pen - 1, rect.bottom), color);
	FillRect(BRect(rect.right - pen + 1, rect.top, rect.right, rect.bottom), color);
}

void
Painter::StrokeLine(BPoint start, BPoint end, rgb_color color, float penSize)
{
	// A thicker pen extends right and down from the given coordinates instead of being centred: a
	// horizontal line at y 5 with a pen of 2 fills rows 5 and 6.
	if (start.x == end.x || start.y == end.y) {
		// Straight lines are filled pixel rects: crisp, and both ends included.
		FillRect(BRect(std::min(start.x, end.x), std::min(start.y, end.y),
			std::max(start.x, end.x) + std::max(1.0f, penSize) - 1,
			std::max(start.y, end.y) + std::max(1.0f, penSize) - 1), color);
		return;
	}
	SetSource(fContext, color);
	cairo_set_line_width(fContext, std::max(1.0f, penSize));
	// The 0.5 aims at pixel centres; the square cap set in the constructor then carries the stroke
	// half a pen width past each end.
	cairo_move_to(fContext, fOrigin.x + start.x + 0.5, fOrigin.y + start.y + 0.5);
	cairo_line_to(fContext, fOrigin.x + end.x + 0.5, fOrigin.y + end.y + 0.5);
	cairo_stroke(fContext);
}

void
Painter::FillEllipse(BRect rect, rgb_color color)
{
	if (!rect.IsValid())
		return;
	SetSource(fContext, color);
	cairo_save(fContext);
	// A unit circle is moved and scaled to the rect. For 0 to 9 the centre is 5 and the radius 5,
	// which reaches the outer edges of both end pixels.
	cairo_translate(fContext, fOrigin.x + (rect.left + rect.right + 1) / 2,
		fOrigin.y + (rect.top + rect.bottom + 1) / 2);
	cairo_scale(fContext, (rect.Width() + 1) / 2, (rect.Height() + 1) / 2);
	cairo_arc(fContext, 0, 0, 1, 0, 2 * M_PI);
	cairo_restore(fContext);
	cairo_fill(fContext);
}

void
Painter::StrokeEllipse(BRect rect, rgb_color color, float penSize)
{
	if (!rect.IsValid())
		return;
	SetSource(fContext, color);
	cairo_save(fContext);
	cairo_translate(fContext, fOrigin.x + (rect.left + rect.right + 1) / 2,
		fOrigin.y + (rect.top + rect.bottom + 1) / 2);
	// The radius is half a pixel smaller than in FillEllipse: for 0 to 9 the path runs from 0.5 to
	// 9.5, and a one-pixel pen fills out to 0 and 10.
	cairo_scale(fContext, rect.Width() / 2, rect.Height() / 2);
	cairo_arc(fContext, 0, 0, 1, 0, 2 * M_PI);
	// The path keeps its shape when the matrix is restored, but the pen is shaped by the matrix in
	// force at the stroke; left scaled, its width would be multiplied by the radii.
	cairo_restore(fContext);
	cairo_set_line_width(fContext, std::max(1.0f, penSize));
	cairo_stroke(fContext);
}

void
Painter::FillPolygon(const BPoint* points, int32 count, rgb_color color)
{
	if (points == NULL || count < 3)
		return;
	SetSource(fContext, color);
	// Corners sit at pixel centres, as in StrokeLine, so an edge runs through the middle of its
	// pixels.
	cairo_move_to(fContext, fOrigin.x + points[0].x + 0.5, fOrigin.y + points[0].y + 0.5);
	for (int32 i = 1; i < count; i++)
		cairo_line_to(fContext, fOrigin.x + points[i].x + 0.5, fOrigin.y + points[i].y + 0.5);
	cairo_close_path(fContext);
	cairo_fill(fContext);
}

float
Painter::DrawString(const char* text, int32 length, BPoint baseline, const BFont& font,
	rgb_color color)
{
	TextEngine& engine = Engine();
	std::lock_guard<std::mutex> lock(engine.mutex);
	engine.SetFont(font);
	engine.SetText(text, length);
	SetSource(fContext, color);
	// Pango places the layout by its top, so the baseline's depth is subtracted. The + 1 puts the
	// baseline under the named pixel row: for y 20 and a depth of 12 the top is at 9 and the
	// baseline at 21.
	cairo_move_to(fContext, fOrigin.x + baseline.x,
		fOrigin.y + baseline.y + 1 - engine.Baseline());
	pango_cairo_show_layout(fContext, engine.layout);
	return engine.Width();
}

}	// namespace BPrivate
