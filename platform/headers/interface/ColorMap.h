// SPDX-License-Identifier: MIT
#ifndef _COLOR_MAP_H
#define _COLOR_MAP_H

#include <GraphicsDefs.h>

/// The index that marks a transparent pixel in CMAP8 data.
enum { B_TRANSPARENT_MAGIC_CMAP8 = 255 };

/// The platform's 256-colour system colour map, the palette of CMAP8 data.
/// Entries 0 to 215 are a colour cube of six levels per channel (0x00, 0x33,
/// 0x66, 0x99, 0xcc, 0xff), index 36 × red + 6 × green + blue; entries 216 to
/// 254 are a grey ramp from black to white; entry 255 is transparent.
struct color_map {
	rgb_color color_list[256];
};

/// The system colour map; built once, never changes.
const color_map* system_colors();

/// The index of the opaque entry nearest to the colour (by squared distance).
uint8 index_for_color(uint8 red, uint8 green, uint8 blue);

/// Turns `count` CMAP8 pixels into RGBA, four bytes per pixel in the order
/// red, green, blue, alpha; transparent pixels become 0, 0, 0, 0.
void cmap8_to_rgba(const uint8* pixels, size_t count, uint8* rgba);

#endif
