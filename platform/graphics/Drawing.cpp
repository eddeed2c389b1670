// SPDX-License-Identifier: MIT
// Text measuring and drawing with pango, shapes with cairo. Pango is used
// through one font map and context under one mutex, so measuring works the
// same from any thread and without a display.
#include <Drawing.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace BPrivate {

namespace {

bool
HasFonts(FcConfig* config)
{
	FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
	return fonts != NULL && fonts->nfont > 0;
}

// The fonts to draw with: the configured ones, or, when the configuration
// names none, those of fontconfig's own fallback configuration (which it uses
// when it finds no configuration at all). Said once on standard error.
FcConfig*
FontConfiguration()
{
	static FcConfig* configuration = [] {
		FcConfig* configured = FcConfigGetCurrent();
		if (configured != NULL && HasFonts(configured))
			return configured;
		FcConfig* fallback = FcConfigCreate();
		static const char kFallback[] = "<fontconfig><dir>/usr/share/fonts</dir>"
			"<dir prefix=\"xdg\">fonts</dir><cachedir>/var/cache/fontconfig</cachedir>"
			"<cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
		if (FcConfigParseAndLoadFromMemory(fallback, (const FcChar8*)kFallback, FcFalse))
			FcConfigBuildFonts(fallback);
		if (HasFonts(fallback)) {
			fprintf(stderr, "%s: no usable font is configured; drawing text with fontconfig's"
				" fallback fonts from /usr/share/fonts\n", program_invocation_short_name);
			return fallback;
		}
		fprintf(stderr, "%s: no usable font is configured or installed, so no text can be"
			" drawn\n", program_invocation_short_name);
		FcConfigDestroy(fallback);
		return configured;
	}();
	return configuration;
}

struct TextEngine {
	std::mutex mutex;
	PangoFontMap* fontMap = nullptr;
	PangoContext* context = nullptr;
	PangoLayout* layout = nullptr;

	TextEngine()
	{
		// The configuration is loaded before the font map exists: a new font
		// map starts loading it on a thread of Pango's own, and the two loads
		// would otherwise run side by side, each parsing every file.
		FcConfig* configuration = FontConfiguration();
		fontMap = pango_cairo_font_map_new();
		if (configuration != NULL)
			pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), configuration);
		context = pango_font_map_create_context(fontMap);
		cairo_font_options_t* options = cairo_font_options_create();
		cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
		cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
		cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
		pango_cairo_context_set_font_options(context, options);
		cairo_font_options_destroy(options);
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
		pango_font_description_set_absolute_size(description, font.Size() * PANGO_SCALE);
		pango_layout_set_font_description(layout, description);
		pango_context_set_font_description(context, description);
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
	static TextEngine* engine = new TextEngine;
	return *engine;
}

// A long text is measured in pieces on several threads, each with an engine
// of its own: pango's font maps are not to be shared between threads.
constexpr int32 kPieceBytes = 128 * 1024;
constexpr int32 kMaxPieces = 4;

TextEngine&
PieceEngine(int32 piece)
{
	if (piece == 0)
		return Engine();
	static TextEngine* engines[kMaxPieces - 1] = {new TextEngine, new TextEngine,
		new TextEngine};
	return *engines[piece - 1];
}

// The items in the order they stand on the line, as the bidi algorithm's
// rule L2 puts them: from the highest level down to the lowest odd one,
// each run of items at that level or above is reversed. pango_reorder_items
// does the same in time that grows with the square of the items, which
// makes a long text of many scripts take seconds.
std::vector<PangoItem*>
VisualOrder(GList* items)
{
	std::vector<PangoItem*> order;
	int highest = 0, lowestOdd = INT_MAX;
	for (GList* link = items; link != NULL; link = link->next) {
		PangoItem* item = static_cast<PangoItem*>(link->data);
		order.push_back(item);
		int level = item->analysis.level;
		highest = std::max(highest, level);
		if (level % 2 != 0)
			lowestOdd = std::min(lowestOdd, level);
	}
	for (int level = highest; level >= lowestOdd; level--) {
		for (auto run = order.begin(); run != order.end();) {
			if ((*run)->analysis.level < level) {
				++run;
				continue;
			}
			auto end = std::find_if(run, order.end(),
				[level](PangoItem* item) { return item->analysis.level < level; });
			std::reverse(run, end);
			run = end;
		}
	}
	return order;
}

// Shapes length bytes of text as one line in the engine's font and writes
// the x of each byte offset below length into positions; an offset inside a
// cluster gets the cluster's leading edge. Returns the line's width, and
// tells whether all of the text runs left to right.
double
ShapeOffsets(TextEngine& engine, const char* text, int32 length, double* positions,
	bool* leftToRight)
{
	constexpr double kUnset = -1;
	std::fill(positions, positions + length, kUnset);
	*leftToRight = true;
	PangoShapeFlags flags = pango_context_get_round_glyph_positions(engine.context)
		? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
	GList* items = pango_itemize(engine.context, text, 0, length, NULL, NULL);
	std::unordered_map<PangoItem*, PangoGlyphString*> shaped;
	for (GList* link = items; link != NULL; link = link->next) {
		PangoItem* item = static_cast<PangoItem*>(link->data);
		PangoGlyphString* glyphs = pango_glyph_string_new();
		pango_shape_with_flags(text + item->offset, item->length, text, length,
			&item->analysis, glyphs, flags);
		shaped[item] = glyphs;
		*leftToRight = *leftToRight && item->analysis.level % 2 == 0;
	}

	// The items stand on the line in visual order; a cluster's leading edge
	// is its right one in right-to-left text.
	int64 x = 0;
	for (PangoItem* item : VisualOrder(items)) {
		PangoGlyphString* glyphs = shaped[item];
		bool rightToLeft = item->analysis.level % 2 != 0;
		for (int glyph = 0; glyph < glyphs->num_glyphs; glyph++) {
			int32 cluster = item->offset + glyphs->log_clusters[glyph];
			int64 after = x + glyphs->glyphs[glyph].geometry.width;
			if (rightToLeft)
				positions[cluster] = (double)after / PANGO_SCALE;
			else if (positions[cluster] == kUnset)
				positions[cluster] = (double)x / PANGO_SCALE;
			x = after;
		}
	}
	for (auto& [item, glyphs] : shaped) {
		pango_glyph_string_free(glyphs);
		pango_item_free(item);
	}
	g_list_free(items);

	for (int32 offset = 0; offset < length; offset++) {
		if (positions[offset] == kUnset)
			positions[offset] = offset > 0 ? positions[offset - 1] : 0;
	}
	return (double)x / PANGO_SCALE;
}

// Where the pieces of a long text begin: near equal parts, each cut after a
// space where one is near, else on a character boundary. The last entry is
// the text's end.
std::vector<int32>
PieceStarts(const char* text, int32 length)
{
	constexpr int32 kSpaceSearch = 256;
	int32 pieces = std::clamp(length / kPieceBytes, (int32)1, kMaxPieces);
	std::vector<int32> starts{0};
	for (int32 piece = 1; piece < pieces; piece++) {
		int32 cut = (int32)((int64)length * piece / pieces);
		int32 space = cut;
		while (space > cut - kSpaceSearch && space > starts.back() && text[space - 1] != ' ')
			space--;
		if (space > starts.back() && text[space - 1] == ' ')
			cut = space;
		while (cut > starts.back() && ((unsigned char)text[cut] & 0xc0) == 0x80)
			cut--;
		if (cut > starts.back())
			starts.push_back(cut);
	}
	starts.push_back(length);
	return starts;
}

double
ShapeWithEngine(int32 piece, const BFont& font, const char* text, int32 length,
	double* positions, bool* leftToRight)
{
	TextEngine& engine = PieceEngine(piece);
	std::lock_guard<std::mutex> lock(engine.mutex);
	engine.SetFont(font);
	return ShapeOffsets(engine, text, length, positions, leftToRight);
}

void
SetSource(cairo_t* context, rgb_color color)
{
	cairo_set_source_rgba(context, color.red / 255.0, color.green / 255.0,
		color.blue / 255.0, color.alpha / 255.0);
}

}	// namespace


void
AddPixelRect(cairo_t* context, BPoint offset, BRect rect)
{
	// Each edge goes to the nearest whole pixel of the surface, so that on a
	// screen scaled by a fraction a line stays sharp and its neighbour
	// meets it without a gap; at a whole scale the edges are whole already.
	double left = offset.x + std::floor(rect.left);
	double top = offset.y + std::floor(rect.top);
	double right = offset.x + std::floor(rect.right) + 1;
	double bottom = offset.y + std::floor(rect.bottom) + 1;
	cairo_user_to_device(context, &left, &top);
	cairo_user_to_device(context, &right, &bottom);
	left = std::round(left);
	top = std::round(top);
	right = std::round(right);
	bottom = std::round(bottom);
	cairo_device_to_user(context, &left, &top);
	cairo_device_to_user(context, &right, &bottom);
	cairo_rectangle(context, left, top, right - left, bottom - top);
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
	height->ascent = std::ceil((float)pango_font_metrics_get_ascent(metrics) / PANGO_SCALE);
	height->descent = std::ceil((float)pango_font_metrics_get_descent(metrics) / PANGO_SCALE);
	height->leading = 0;
	pango_font_metrics_unref(metrics);
}

bool
MeasureOffsets(const BFont& font, const char* text, int32 length, std::vector<double>& positions)
{
	positions.resize(length + 1);
	std::vector<int32> starts = PieceStarts(text, length);
	int32 pieces = (int32)starts.size() - 1;
	std::vector<double> widths(pieces);
	std::unique_ptr<bool[]> leftToRight(new bool[pieces]);
	std::vector<std::thread> workers;
	for (int32 piece = 1; piece < pieces; piece++) {
		workers.emplace_back([&, piece] {
			widths[piece] = ShapeWithEngine(piece, font, text + starts[piece],
				starts[piece + 1] - starts[piece], positions.data() + starts[piece],
				&leftToRight[piece]);
		});
	}
	widths[0] = ShapeWithEngine(0, font, text, starts[1], positions.data(), &leftToRight[0]);
	for (std::thread& worker : workers)
		worker.join();

	// Pieces that all run left to right stand side by side; a line with text
	// of the other direction is laid out as a whole, as bidi needs.
	if (!std::all_of(leftToRight.get(), leftToRight.get() + pieces, [](bool b) { return b; })) {
		bool ignored;
		positions[length] = ShapeWithEngine(0, font, text, length, positions.data(), &ignored);
		return false;
	}
	double x = 0;
	for (int32 piece = 0; piece < pieces; piece++) {
		for (int32 offset = starts[piece]; offset < starts[piece + 1]; offset++)
			positions[offset] += x;
		x += widths[piece];
	}
	positions[length] = x;
	return true;
}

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
	float pen = std::max(1.0f, penSize);
	FillRect(BRect(rect.left, rect.top, rect.right, rect.top + pen - 1), color);
	FillRect(BRect(rect.left, rect.bottom - pen + 1, rect.right, rect.bottom), color);
	FillRect(BRect(rect.left, rect.top, rect.left + pen - 1, rect.bottom), color);
	FillRect(BRect(rect.right - pen + 1, rect.top, rect.right, rect.bottom), color);
}

void
Painter::StrokeLine(BPoint start, BPoint end, rgb_color color, float penSize)
{
	if (start.x == end.x || start.y == end.y) {
		// Straight lines are filled pixel rects: crisp, and both ends included.
		FillRect(BRect(std::min(start.x, end.x), std::min(start.y, end.y),
			std::max(start.x, end.x) + std::max(1.0f, penSize) - 1,
			std::max(start.y, end.y) + std::max(1.0f, penSize) - 1), color);
		return;
	}
	SetSource(fContext, color);
	cairo_set_line_width(fContext, std::max(1.0f, penSize));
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
	cairo_scale(fContext, rect.Width() / 2, rect.Height() / 2);
	cairo_arc(fContext, 0, 0, 1, 0, 2 * M_PI);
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
	cairo_move_to(fContext, fOrigin.x + baseline.x,
		fOrigin.y + baseline.y + 1 - engine.Baseline());
	pango_cairo_show_layout(fContext, engine.layout);
	return engine.Width();
}

}	// namespace BPrivate
