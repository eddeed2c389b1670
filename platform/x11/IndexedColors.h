// SPDX-License-Identifier: MIT
// Drawing on a visual whose pixels index a colour map (8-bit PseudoColor,
// StaticColor and the grey ones), which cairo cannot fill from an image.
#ifndef PLATFORM_X11_INDEXED_COLORS_H
#define PLATFORM_X11_INDEXED_COLORS_H

#include <X11/Xlib.h>
#include <cairo.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace BPrivate {

class IndexedColors {
public:
	/// Whether windows on this visual are drawn through an IndexedColors:
	/// an indexed class with a map small enough to search.
	static bool Serves(const Visual* visual);
	/// The cells to draw with; on a map that may change, colours are
	/// allocated for it first.
	IndexedColors(Display* display, Visual* visual, Colormap colormap);

	/// Puts the part of an RGB24 image surface at (x, y) of its size width
	/// by height on the drawable, at the same place, each colour as the
	/// nearest cell shows it.
	void Put(Display* display, Drawable drawable, GC gc, cairo_surface_t* image, int x, int y,
		int width, int height);

	struct Cell {
		unsigned long pixel;
		int red, green, blue;	// 0 to 255
	};

private:
	unsigned long PixelOf(uint32_t rgb);

	Visual* fVisual;
	int fDepth;
	std::vector<Cell> fCells;
	std::unordered_map<uint32_t, unsigned long> fPixelOf;	// found so far, by 0xRRGGBB
};

}	// namespace BPrivate

#endif
