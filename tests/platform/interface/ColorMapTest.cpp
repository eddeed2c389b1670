// SPDX-License-Identifier: MIT
// The system colour map: its entries and the nearest index for a colour.
#include <ColorMap.h>

#include <gtest/gtest.h>

namespace {

// Checks the system colour map against known entries, then the two ways into it: from a colour to
// an index, and from a row of indexes to RGBA bytes. The tests read the table through
// system_colors() and leave it unchanged, so they can run in any order.
struct Expected {
	int index;
	uint8 red, green, blue;
};

TEST(ColorMap, CubeAndGreyRampSitWhereTheHeaderSays)
{
	// A cube index is 36 * red + 6 * green + blue, each from 0 to 5 in steps of 0x33. So 36 * 5 +
	// 6 * 3 = 198 is ff, 99, 00. At 216 the greys start again from black.
	const Expected cases[] = {
		{ 0, 0x00, 0x00, 0x00 },
		{ 5, 0x00, 0x00, 0xff },
		{ 30, 0x00, 0xff, 0x00 },
		{ 180, 0xff, 0x00, 0x00 },
		{ 36 * 5 + 6 * 3, 0xff, 0x99, 0x00 },
		{ 36 * 2 + 6 * 4 + 1, 0x66, 0xcc, 0x33 },
		{ 215, 0xff, 0xff, 0xff },
		{ 216, 0x00, 0x00, 0x00 },
		{ 254, 0xff, 0xff, 0xff },
	};
	const color_map* map = system_colors();
	for (const Expected& expected : cases) {
		const rgb_color& entry = map->color_list[expected.index];
		EXPECT_EQ(entry.red, expected.red) << "index " << expected.index;
		EXPECT_EQ(entry.green, expected.green) << "index " << expected.index;
		EXPECT_EQ(entry.blue, expected.blue) << "index " << expected.index;
		EXPECT_EQ(entry.alpha, 255) << "index " << expected.index;
	}
	EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8].alpha, 0);
}

TEST(ColorMap, GreyRampClimbsStrictlyFromBlackToWhite)
{
	const color_map* map = system_colors();
	// Starts one past the ramp's black at 216, since each entry is compared with the one before.
	for (int index = 217; index < 255; index++) {
		const rgb_color& entry = map->color_list[index];
		EXPECT_GT(entry.red, map->color_list[index - 1].red) << "index " << index;
		EXPECT_EQ(entry.red, entry.green) << "index " << index;
		EXPECT_EQ(entry.red, entry.blue) << "index " << index;
	}
}

TEST(ColorMap, NearestIndexFindsEveryOpaqueColourExactly)
{
	const color_map* map = system_colors();
	for (int index = 0; index < 255; index++) {
		const rgb_color& entry = map->color_list[index];
		// Colours are compared instead of indexes because some occur twice: black is at 0 and 216,
		// white at 215 and 254.
		const rgb_color& found
			= map->color_list[index_for_color(entry.red, entry.green, entry.blue)];
		EXPECT_TRUE(found.red == entry.red && found.green == entry.green
			&& found.blue == entry.blue) << "index " << index;
	}
	// Close to entry 198 but not equal to it: the channels are off by 1, 1 and 4.
	EXPECT_EQ(index_for_color(0xfe, 0x9a, 0x04), 36 * 5 + 6 * 3);
	EXPECT_NE(index_for_color(0, 0, 0), B_TRANSPARENT_MAGIC_CMAP8);
}

TEST(ColorMap, Cmap8PixelsBecomeRgbaInChannelOrder)
{
	// Two cube colours, the transparent index and a grey, whose channels are taken from the map.
	const uint8 pixels[] = { 180, 255, 36 * 5 + 6 * 3, 235 };
	uint8 rgba[sizeof(pixels) * 4];
	cmap8_to_rgba(pixels, sizeof(pixels), rgba);
	const rgb_color& grey = system_colors()->color_list[235];
	const uint8 expected[] = {
		0xff, 0x00, 0x00, 0xff,
		0x00, 0x00, 0x00, 0x00,
		0xff, 0x99, 0x00, 0xff,
		grey.red, grey.green, grey.blue, 0xff,
	};
	for (size_t i = 0; i < sizeof(expected); i++)
		EXPECT_EQ(rgba[i], expected[i]) << "byte " << i;
}

}	// namespace
