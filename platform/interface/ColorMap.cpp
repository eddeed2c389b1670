// SPDX-License-Identifier: MIT
// The system's 256-colour map and the conversions between its indices and
// RGBA pixels.
#include <ColorMap.h>

namespace {

// Builds a palette of a colour cube, a grey ramp and one transparent entry, in that order. The
// table is made on the first call of system_colors, and both conversions read that shared copy:
// one searches it for the nearest colour, the other looks indices up.
const int kCubeLevels = 6;
const int kCubeSize = kCubeLevels * kCubeLevels * kCubeLevels;
const int kGreyCount = B_TRANSPARENT_MAGIC_CMAP8 - kCubeSize;


color_map
MakeSystemColors()
{
	color_map map = {};
	for (int index = 0; index < kCubeSize; index++) {
		// Red changes slowest: index 100 splits into levels 2, 4 and 4, giving 0x66, 0xCC, 0xCC.
		map.color_list[index] = {
			uint8(index / 36 * 0x33),
			uint8(index / 6 % 6 * 0x33),
			uint8(index % 6 * 0x33),
			255
		};
	}
	for (int step = 0; step < kGreyCount; step++) {
		// Adding half the divisor rounds to the nearest level; the ramp still ends at exactly 255.
		uint8 level = uint8((step * 255 + (kGreyCount - 1) / 2) / (kGreyCount - 1));
		map.color_list[kCubeSize + step] = { level, level, level, 255 };
	}
	map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = { 0, 0, 0, 0 };
	return map;
}

}	// namespace


const color_map*
system_colors()
{
	static const color_map sMap = MakeSystemColors();
	return &sMap;
}


uint8
index_for_color(uint8 red, uint8 green, uint8 blue)
{
	const color_map* map = system_colors();
	int best = 0;
	int bestDistance = 1 << 30;
	for (int index = 0; index < B_TRANSPARENT_MAGIC_CMAP8; index++) {
		const rgb_color& entry = map->color_list[index];
		int dr = entry.red - red;
		int dg = entry.green - green;
		int db = entry.blue - blue;
		int distance = dr * dr + dg * dg + db * db;
		// On a tie the lowest index stays, so black gives the cube's 0 and not the first grey.
		if (distance < bestDistance) {
			best = index;
			bestDistance = distance;
		}
	}
	return uint8(best);
}


void
cmap8_to_rgba(const uint8* pixels, size_t count, uint8* rgba)
{
	const color_map* map = system_colors();
	for (size_t i = 0; i < count; i++) {
		const rgb_color& entry = map->color_list[pixels[i]];
		rgba[4 * i] = entry.red;
		rgba[4 * i + 1] = entry.green;
		rgba[4 * i + 2] = entry.blue;
		rgba[4 * i + 3] = entry.alpha;
	}
}
