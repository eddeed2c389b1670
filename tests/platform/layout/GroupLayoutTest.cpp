// SPDX-License-Identifier: MIT
// Horizontal and vertical groups laid out to exact frames, each twice.
#include <GroupLayout.h>

#include <gtest/gtest.h>

namespace {

// Checks the layout arithmetic on plain limits and rectangles, without views or windows. Two
// tables drive two tests: one places children in a given size, the other derives a group's own
// limits from its children. Box and Filler build the children for both.
constexpr int kBig = 1000000;
constexpr int kGap = kGroupSpacing;

group_child Box(int minWidth, int minHeight, int maxWidth = kBig, int maxHeight = kBig,
	float weight = 1)
{
	return {minimax(minWidth, minHeight, maxWidth, maxHeight, weight), false};
}

group_child Filler()
{
	// The huge weight leaves next to nothing for a Box of weight 1, and the true flag marks a
	// space, which gets no gap.
	return {minimax(0, 0, kLayoutUnlimited, kLayoutUnlimited, 1000000), true};
}

struct PlaceCase {
	const char* what;
	orientation axis;
	std::vector<group_child> children;
	int width;
	int height;
	std::vector<layout_rect> frames;
};

// In the first row, 100 less a gap of 5 and minima of 50 leaves 45, or 22.5 each. The ideal widths
// 42.5 and 52.5 become 43 and 52, so the total stays 100. With three spaces, 290 - 70 = 220 is
// shared as 74, 73 and 73.
const PlaceCase kPlaceCases[] = {
	{"a row keeps a gap between items and fills across", B_HORIZONTAL,
		{Box(20, 10), Box(30, 12)}, 100, 20,
		{{0, 0, 43, 20}, {43 + kGap, 0, 52, 20}}},
	{"a column does the same downwards", B_VERTICAL,
		{Box(20, 10), Box(30, 12)}, 60, 40,
		{{0, 0, 60, 17}, {0, 17 + kGap, 60, 18}}},
	{"spaces take the spare room and need no gaps", B_HORIZONTAL,
		{Filler(), Filler(), Filler(), Box(70, 20)}, 290, 20,
		{{0, 0, 74, 20}, {74, 0, 73, 20}, {147, 0, 73, 20}, {220, 0, 70, 20}}},
	{"an item capped both ways is centred", B_HORIZONTAL,
		{Box(20, 10, 20, 10)}, 100, 30, {{40, 10, 20, 10}}},
	{"too little room keeps the minima and overflows", B_HORIZONTAL,
		{Box(60, 10), Box(60, 10)}, 100, 10, {{0, 0, 60, 10}, {60 + kGap, 0, 60, 10}}},
};

TEST(GroupLayout, PlacesChildrenAlongAndAcrossTheAxis)
{
	for (const PlaceCase& c : kPlaceCases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(PlaceGroupChildren(c.axis, c.children, c.width, c.height), c.frames);
		// Equal input must give equal frames, so no state may carry over between calls.
		EXPECT_EQ(PlaceGroupChildren(c.axis, c.children, c.width, c.height), c.frames)
			<< "second run differs";
	}
}

struct NaturalCase {
	const char* what;
	orientation axis;
	std::vector<group_child> children;
	minimax natural;
};

// The first row needs 20 + 5 + 30 = 55 across, and its height is the larger minimum, 12. In the
// third, the space adds neither gap nor height, so 70 and 24 come from the box alone.
const NaturalCase kNaturalCases[] = {
	{"a row adds widths and gaps, takes the largest height and weight",
		B_HORIZONTAL, {Box(20, 10), Box(30, 12, 40, 15, 2)},
		minimax(55, 12, kBig + 40 + kGap, kBig, 2)},
	{"a column adds heights", B_VERTICAL, {Box(20, 10), Box(30, 12)},
		minimax(30, 27, kBig, 2 * kBig + kGap, 1)},
	{"spaces stretch their row but not its height or weight", B_HORIZONTAL,
		{Filler(), Box(70, 20, kBig, 24, 1)}, minimax(70, 20, kLayoutUnlimited, 24, 1)},
	{"an empty group needs nothing", B_VERTICAL, {}, minimax(0, 0, 0, 0, 0)},
};

TEST(GroupLayout, NaturalLimitsComeFromTheChildren)
{
	for (const NaturalCase& c : kNaturalCases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(GroupNaturalLimits(c.axis, c.children), c.natural);
	}
}

} // namespace
