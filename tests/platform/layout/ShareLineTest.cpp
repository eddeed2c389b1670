// SPDX-License-Identifier: MIT
// Sharing spare room along a line by weight, within the maxima.
#include <ShareLine.h>

#include <gtest/gtest.h>

namespace {

// Each item is a minimum, a maximum and a weight; sizes holds the expected lengths in the same
// order.
struct ShareCase {
	const char* what;
	std::vector<line_item> items;
	int length;
	std::vector<int> sizes;
};

// Larger than any line length used here, so an item with this maximum is never clamped.
constexpr int kBig = 1000000;

// The cascading case shows why clamping has to repeat. An even third of 100 is over the first
// maximum of 10, which leaves 90 for two items; their 45 each is over the second maximum of 30, so
// the last item gets 60. In the heavy case the minima use 75 of 200, and the light items' shares
// of the other 125 are too small to earn a pixel.
const ShareCase kCases[] = {
	{"equal weights split evenly", {{0, kBig, 1}, {0, kBig, 1}}, 100, {50, 50}},
	{"weights set the proportion", {{0, kBig, 1}, {0, kBig, 3}}, 100, {25, 75}},
	{"spare room comes on top of the minima", {{20, kBig, 1}, {0, kBig, 1}}, 100, {60, 40}},
	{"leftover pixels go to the largest fractions, earlier first",
		{{0, kBig, 1}, {0, kBig, 1}, {0, kBig, 1}}, 100, {34, 33, 33}},
	{"two leftover pixels", {{0, kBig, 1}, {0, kBig, 1}, {0, kBig, 1}}, 101, {34, 34, 33}},
	{"a clamped item hands its remainder to the others",
		{{0, 10, 1}, {0, kBig, 1}, {0, kBig, 1}}, 100, {10, 45, 45}},
	{"clamping cascades", {{0, 10, 1}, {0, 30, 1}, {0, kBig, 1}}, 100, {10, 30, 60}},
	{"all at their maxima leaves room unused", {{0, 10, 1}, {5, 20, 1}}, 100, {10, 20}},
	{"too little room keeps every minimum", {{40, kBig, 1}, {70, kBig, 1}}, 100, {40, 70}},
	{"weight zero never grows", {{10, kBig, 0}, {0, kBig, 1}}, 100, {10, 90}},
	{"only weight zero: room unused", {{10, kBig, 0}, {20, kBig, 0}}, 100, {10, 20}},
	{"a heavy item takes the room before light ones",
		{{15, 65536, 1}, {60, 65536, 1}, {0, kBig, 1000000}}, 200, {15, 60, 125}},
	{"nothing to share", {}, 50, {}},
};

TEST(ShareLine, SharesRoomByWeightWithinLimits)
{
	for (const ShareCase& c : kCases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(ShareLine(c.items, c.length), c.sizes);
		EXPECT_EQ(ShareLine(c.items, c.length), c.sizes) << "second run differs";
	}
}

TEST(ShareLine, FillsTheLineExactlyWhenItemsCanGrow)
{
	const std::vector<line_item> items = {{3, kBig, 1.0f}, {7, kBig, 2.5f}, {0, 40, 0.7f},
		{11, kBig, 1.3f}, {0, kBig, 0.1f}};
	// The minima add up to 3 + 7 + 0 + 11 + 0 = 21. On a shorter line they would be kept and the
	// sum would exceed the length, so the exact-fill check starts here.
	for (int length = 21; length < 400; length++) {
		const std::vector<int> sizes = ShareLine(items, length);
		int sum = 0;
		for (size_t i = 0; i < items.size(); i++) {
			EXPECT_GE(sizes[i], items[i].min);
			EXPECT_LE(sizes[i], items[i].max);
			sum += sizes[i];
		}
		EXPECT_EQ(sum, length) << "at length " << length;
	}
}

} // namespace
