// SPDX-License-Identifier: MIT
// Drawing on a visual whose pixels index a colour map (8-bit PseudoColor,
// StaticColor and the grey ones), which cairo cannot fill from an image.
#ifndef PLATFORM_X11_INDEXED_COLORS_H
#define PLATFORM_X11_INDEXED_COLORS_H

#include <X11/Xlib.h>
#include <cairo.h>

#include <vector>

namespace BPrivate {

class IndexedColors {
public:
	/// Whether windows on this visual are drawn through an IndexedColors:
	/// an indexed class with a map small enough to search.
	static bool Serves(const Visual* visual);
	/// For every colour of 5 bits a channel, the nearest the colour map can
	/// show; on a map that may change, colours are allocated for it first.
	IndexedColors(Display* display, Visual* visual, Colormap colormap);

	/// Puts the part of an RGB24 image surface at (x, y) of its size width
	/// by height on the drawable, at the same place.
	void Put(Display* display, Drawable drawable, GC gc, cairo_surface_t* image, int x, int y,
		int width, int height) const;

private:
	Visual* fVisual;
	int fDepth;
	std::vector<unsigned long> fPixelOf;	// by red << 10 | green << 5 | blue, 5 bits each
};

}	// namespace BPrivate

#endif
