// SPDX-License-Identifier: MIT
// Runs in an executable that carries the application's resources, as the
// application's own windows do.

#include "TestSupport.h"

#include <AppIcon.h>
#include <ColorMap.h>

#include <gtest/gtest.h>

namespace {

// Compares the icons from app_icons() with pixel files under ICON_DIR that hold one colour map
// index per byte. ExpectedArgb turns an index into a 32-bit value with alpha in the top byte, then
// red, green and blue, and the test checks the large icon and then the mini one against it.
uint32
ExpectedArgb(uint8 index)
{
	const rgb_color& entry = system_colors()->color_list[index];
	return uint32(entry.alpha) << 24 | uint32(entry.red) << 16 | uint32(entry.green) << 8
		| entry.blue;
}

TEST(AppIcon, ComesFromTheExecutablesOwnIconResourcesLargeFirst)
{
	const std::vector<app_icon_image>& icons = app_icons();
	ASSERT_EQ(icons.size(), 2u);
	struct Case {
		const char* file;
		int32 side;
	};
	const Case cases[] = { { "large", 32 }, { "mini", 16 } };
	for (size_t i = 0; i < icons.size(); i++) {
		std::string pixels = ReadFile(std::string(ICON_DIR) + "/" + cases[i].file + ".cmap8");
		ASSERT_EQ(icons[i].side, cases[i].side);
		// Must hold before the loop, which indexes argb by the file's length.
		ASSERT_EQ(icons[i].argb.size(), pixels.size());
		// Mismatches are added up, so a bad icon gives one failure instead of hundreds.
		int wrong = 0;
		for (size_t p = 0; p < pixels.size(); p++)
			wrong += icons[i].argb[p] == ExpectedArgb(uint8(pixels[p])) ? 0 : 1;
		EXPECT_EQ(wrong, 0) << cases[i].file;
	}
	EXPECT_EQ(icons[0].argb[0] >> 24, 0u) << "a background corner must be transparent";
}

}	// namespace
