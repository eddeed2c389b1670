// SPDX-License-Identifier: MIT
// The system fonts measured without an X server: heights, widths, UTF-8.
#include <Font.h>

#include <gtest/gtest.h>

TEST(FontTest, MeasuresWithoutADisplay)
{
	font_height plain;
	be_plain_font->GetHeight(&plain);
	EXPECT_GT(plain.ascent, 6);
	EXPECT_GT(plain.descent, 0);

	float one = be_plain_font->StringWidth("M");
	EXPECT_GT(one, 3);
	EXPECT_NEAR(be_plain_font->StringWidth("MMMM"), 4 * one, 1.0);
	EXPECT_EQ(be_plain_font->StringWidth(""), 0);
	EXPECT_EQ(be_plain_font->StringWidth("abcdef", 3), be_plain_font->StringWidth("abc"));
	EXPECT_GT(be_bold_font->StringWidth("Stripping BF Source"),
		be_plain_font->StringWidth("Stripping BF Source"));
	// Any UTF-8 text can be measured, the ellipsis of "Browse…" included.
	EXPECT_GT(be_plain_font->StringWidth("Browse\xE2\x80\xA6"), be_plain_font->StringWidth("Browse"));
}
