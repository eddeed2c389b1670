// SPDX-License-Identifier: MIT
// Rects and colours: the value types every view and drawing call uses.
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <gtest/gtest.h>

// Edges are inclusive, so Width() is right minus left, 375 - 50 = 325, and a rect whose top equals
// its bottom has height 0 yet still holds a row of points. A default BRect is the invalid one.
TEST(RectTest, EdgesAreInsideTheRect)
{
	BRect rect(50, 50, 375, 50);
	EXPECT_EQ(rect.Width(), 325);
	EXPECT_EQ(rect.Height(), 0);
	EXPECT_TRUE(rect.IsValid());
	EXPECT_TRUE(rect.Contains(BPoint(375, 50)));
	EXPECT_FALSE(rect.Contains(BPoint(376, 50)));
	EXPECT_FALSE(BRect().IsValid());
}

TEST(RectTest, SetOperations)
{
	struct Case {
		BRect a, b, intersection, both;
		bool intersects;
	};
	// Rects sharing one point intersect. With edges at x 9 and x 10 they share none, and the
	// result has left 10 beyond right 9, which marks it as empty.
	const Case cases[] = {
		{BRect(0, 0, 9, 9), BRect(5, 5, 14, 14), BRect(5, 5, 9, 9), BRect(0, 0, 14, 14), true},
		{BRect(0, 0, 9, 9), BRect(9, 9, 9, 9), BRect(9, 9, 9, 9), BRect(0, 0, 9, 9), true},
		{BRect(0, 0, 9, 9), BRect(10, 0, 19, 9), BRect(10, 0, 9, 9), BRect(0, 0, 19, 9), false},
		{BRect(0, 0, 9, 9), BRect(), BRect(0, 0, -1, -1), BRect(0, 0, 9, 9), false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.a & c.b, c.intersection);
		EXPECT_EQ(c.a | c.b, c.both);
		EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
	}
}

TEST(RectTest, MovingAndInsetting)
{
	// The Copy calls leave rect unchanged, so each line starts from the same values. Insetting by
	// 2 moves both sides: 10 + 2 = 12 and 30 - 2 = 28.
	BRect rect(10, 20, 30, 40);
	EXPECT_EQ(rect.OffsetToCopy(0, 0), BRect(0, 0, 20, 20));
	EXPECT_EQ(rect.OffsetByCopy(-10, 5), BRect(0, 25, 20, 45));
	EXPECT_EQ(rect.InsetByCopy(2, 3), BRect(12, 23, 28, 37));
	EXPECT_EQ(rect.InsetByCopy(-1, -1), BRect(9, 19, 31, 41));
}

TEST(ColorTest, PanelAndTints)
{
	EXPECT_EQ(ui_color(B_PANEL_BACKGROUND_COLOR), make_color(216, 216, 216));
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	EXPECT_EQ(tint_color(panel, B_NO_TINT), panel);
	EXPECT_EQ(tint_color(panel, B_DARKEN_MAX_TINT), make_color(0, 0, 0));
	EXPECT_EQ(tint_color(panel, B_LIGHTEN_MAX_TINT), make_color(255, 255, 255));
	// Equal channels show that tinting keeps a grey neutral.
	rgb_color darker = tint_color(panel, B_DARKEN_2_TINT);
	EXPECT_LT(darker.red, panel.red);
	EXPECT_EQ(darker.red, darker.blue);
}
