// SPDX-License-Identifier: MIT
// A colour map's cells are searched for the nearest to each colour the first
// time it is drawn; after that it is looked up. On a map whose cells can be
// allocated (PseudoColor, GrayScale), a cube of colours and a ramp of greys
// are asked for first, shared with the other programs.
#include "IndexedColors.h"

#include <stdlib.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace BPrivate {

namespace {

using Cell = IndexedColors::Cell;

bool
IsGrey(const Visual* visual)
{
	return visual->c_class == GrayScale || visual->c_class == StaticGray;
}

void
Allocate(Display* display, Colormap colormap, int red, int green, int blue,
	std::vector<Cell>& cells)
{
	XColor color = {};
	color.red = (unsigned short)(red * 257);
	color.green = (unsigned short)(green * 257);
	color.blue = (unsigned short)(blue * 257);
	color.flags = DoRed | DoGreen | DoBlue;
	if (XAllocColor(display, colormap, &color))
		cells.push_back({color.pixel, color.red >> 8, color.green >> 8, color.blue >> 8});
}

// The cells a colour may be drawn with: on a changeable map only those
// allocated here, since the others belong to other programs or to nobody.
std::vector<Cell>
UsableCells(Display* display, const Visual* visual, Colormap colormap)
{
	std::vector<Cell> cells;
	if (visual->c_class == PseudoColor || visual->c_class == GrayScale) {
		if (!IsGrey(visual)) {
			for (int red = 0; red < 6; red++) {
				for (int green = 0; green < 6; green++) {
					for (int blue = 0; blue < 6; blue++)
						Allocate(display, colormap, red * 51, green * 51, blue * 51, cells);
				}
			}
		}
		int greys = IsGrey(visual) ? std::min(visual->map_entries, 64) : 32;
		for (int i = 0; i < greys; i++)
			Allocate(display, colormap, i * 255 / (greys - 1), i * 255 / (greys - 1),
				i * 255 / (greys - 1), cells);
		if (!cells.empty())
			return cells;
	}
	// A fixed map, or a full one: what its cells show now.
	std::vector<XColor> colors(visual->map_entries);
	for (int i = 0; i < visual->map_entries; i++)
		colors[i].pixel = (unsigned long)i;
	XQueryColors(display, colormap, colors.data(), (int)colors.size());
	for (const XColor& color : colors)
		cells.push_back({color.pixel, color.red >> 8, color.green >> 8, color.blue >> 8});
	return cells;
}

}	// namespace

bool
IndexedColors::Serves(const Visual* visual)
{
	return visual->c_class != TrueColor && visual->c_class != DirectColor
		&& visual->map_entries <= 256;
}

IndexedColors::IndexedColors(Display* display, Visual* visual, Colormap colormap)
	:
	fVisual(visual),
	fDepth(DefaultDepth(display, DefaultScreen(display))),
	fCells(UsableCells(display, visual, colormap))
{
}

unsigned long
IndexedColors::PixelOf(uint32_t rgb)
{
	auto found = fPixelOf.find(rgb);
	if (found != fPixelOf.end())
		return found->second;
	int red = (int)(rgb >> 16) & 0xff, green = (int)(rgb >> 8) & 0xff, blue = (int)rgb & 0xff;
	bool grey = IsGrey(fVisual);
	int luminance = (red * 299 + green * 587 + blue * 114) / 1000;
	unsigned long pixel = 0;
	long best = LONG_MAX;
	for (const Cell& cell : fCells) {
		long distance;
		if (grey) {
			long difference = luminance - (cell.red * 299 + cell.green * 587
				+ cell.blue * 114) / 1000;
			distance = difference * difference;
		} else {
			// Weighted as the eye weighs the channels.
			long r = red - cell.red, g = green - cell.green, b = blue - cell.blue;
			distance = 3 * r * r + 4 * g * g + 2 * b * b;
		}
		if (distance < best) {
			best = distance;
			pixel = cell.pixel;
		}
	}
	fPixelOf.emplace(rgb, pixel);
	return pixel;
}

void
IndexedColors::Put(Display* display, Drawable drawable, GC gc, cairo_surface_t* image, int x,
	int y, int width, int height)
{
	if (width <= 0 || height <= 0)
		return;
	XImage* converted = XCreateImage(display, fVisual, fDepth, ZPixmap, 0, NULL, width, height,
		32, 0);
	if (converted == nullptr)
		return;
	converted->data = (char*)malloc((size_t)converted->bytes_per_line * height);
	if (converted->data == nullptr) {
		XDestroyImage(converted);
		return;
	}
	const unsigned char* pixels = cairo_image_surface_get_data(image);
	int stride = cairo_image_surface_get_stride(image);
	for (int row = 0; row < height; row++) {
		const uint32_t* line = (const uint32_t*)(pixels + (size_t)(y + row) * stride) + x;
		uint32_t last = 0;
		unsigned long pixel = PixelOf(0);
		for (int column = 0; column < width; column++) {
			uint32_t rgb = line[column] & 0xffffff;
			if (rgb != last) {
				pixel = PixelOf(rgb);
				last = rgb;
			}
			XPutPixel(converted, column, row, pixel);
		}
	}
	XPutImage(display, drawable, gc, converted, 0, 0, x, y, width, height);
	XDestroyImage(converted);
}

}	// namespace BPrivate
