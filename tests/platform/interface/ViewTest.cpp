// SPDX-License-Identifier: MIT
// View trees without an X server: preferred sizes, coordinates, resizing
// modes, and setters handed their own text.
#include <Button.h>
#include <CheckBox.h>
#include <Font.h>
#include <Looper.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Checks view geometry and text setters on objects built, measured and resized in the test's own
// thread, with no window attached. Children are made with new and handed to a parent on the stack,
// whose destructor deletes them, so the tests share no state. Sizes are held against limits taken
// from the font at run time, while coordinates and frames are compared exactly.
TEST(ViewTest, PreferredSizesHoldTheirText)
{
	const char* labels[] = {"OK", "Close", "Browse\xE2\x80\xA6", "Generating C++ Sources", ""};
	for (const char* label : labels) {
		// String widths are fractional, so the limit is rounded up to a whole unit.
		float textWidth = std::ceil(be_plain_font->StringWidth(label));
		font_height metrics;
		be_plain_font->GetHeight(&metrics);
		float textHeight = std::ceil(metrics.ascent + metrics.descent);
		float width, height;

		// The frame spans only 10 units each way, so a size copied from the frame instead of the
		// text fails for a label such as "Generating C++ Sources".
		BStringView string(BRect(0, 0, 10, 10), "s", label);
		string.GetPreferredSize(&width, &height);
		EXPECT_GE(width, textWidth) << label;
		EXPECT_GE(height, textHeight) << label;

		BButton button(BRect(0, 0, 10, 10), "b", label, NULL);
		button.GetPreferredSize(&width, &height);
		EXPECT_GT(width, textWidth + 10) << label;
		EXPECT_GT(height, textHeight + 4) << label;

		BCheckBox box(BRect(0, 0, 10, 10), "c", label, NULL);
		box.GetPreferredSize(&width, &height);
		EXPECT_GT(width, textWidth + 12) << label;

		BTextControl text(BRect(0, 0, 10, 10), "t", label, "", NULL);
		text.GetPreferredSize(&width, &height);
		// The label ends at the divider, so the full width has to go beyond it to leave room for
		// the input.
		EXPECT_GT(width, text.Divider()) << label;
		EXPECT_GE(text.Divider(), textWidth) << label;
	}

	// A bold string view needs more room than a plain one.
	BStringView plain(BRect(0, 0, 10, 10), "p", "X ");
	BStringView bold(BRect(0, 0, 10, 10), "b", "X ");
	// Both views hold the same text, so the widths can differ only if GetPreferredSize measures
	// with the view's own font.
	bold.SetFont(be_bold_font, B_FONT_ALL);
	float plainWidth, boldWidth, height;
	plain.GetPreferredSize(&plainWidth, &height);
	bold.GetPreferredSize(&boldWidth, &height);
	EXPECT_GT(boldWidth, plainWidth);
}

TEST(ViewTest, TreeOrderAndCoordinates)
{
	BView parent(BRect(10, 20, 109, 119), "parent", B_FOLLOW_NONE, 0);
	BView* a = new BView(BRect(0, 0, 9, 9), "a", B_FOLLOW_NONE, 0);
	BView* b = new BView(BRect(5, 6, 14, 15), "b", B_FOLLOW_NONE, 0);
	BView* c = new BView(BRect(0, 0, 9, 9), "c", B_FOLLOW_NONE, 0);
	parent.AddChild(a);
	parent.AddChild(b);
	// The second argument is the sibling to insert before, which gives the order a, c, b.
	parent.AddChild(c, b);
	ASSERT_EQ(parent.CountChildren(), 3);
	EXPECT_EQ(parent.ChildAt(0), a);
	EXPECT_EQ(parent.ChildAt(1), c);
	EXPECT_EQ(parent.ChildAt(2), b);
	EXPECT_EQ(parent.ChildAt(3), nullptr);
	EXPECT_EQ(b->Parent(), &parent);
	EXPECT_EQ(parent.FindView("b"), b);

	EXPECT_EQ(b->Bounds(), BRect(0, 0, 9, 9));
	EXPECT_EQ(b->ConvertToParent(BPoint(1, 1)), BPoint(6, 7));
	// Without a window the offsets are added up to the topmost view: 5 + 10 = 15 across and 6 + 20
	// = 26 down.
	EXPECT_EQ(b->ConvertToWindow(BPoint(0, 0)), BPoint(15, 26));

	EXPECT_TRUE(parent.RemoveChild(c));
	EXPECT_EQ(c->Parent(), nullptr);
	EXPECT_EQ(parent.CountChildren(), 2);
	EXPECT_FALSE(parent.RemoveChild(c));
	// A removed child belongs to the caller again, while a and b stay with the parent.
	delete c;
}

TEST(ViewTest, ChildrenFollowTheEdgesTheyAreTiedTo)
{
	struct Case {
		uint32 mode;
		BRect after;
	};
	// Parent 100 x 100 grows by 20 x 10; the child starts at (10, 10, 29, 29).
	const Case cases[] = {
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 49, 39)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 49, 29)},
		{B_FOLLOW_ALL, BRect(10, 10, 49, 39)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 39, 34)},
	};
	// An edge tied to the right keeps its distance: 99 - 29 = 70 before, and 119 - 70 = 49 after.
	// A centred child moves by half the growth, 10 across and 5 down. Each case gets a new parent
	// so that it starts from 100 x 100.
	for (const Case& c : cases) {
		BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
		BView* child = new BView(BRect(10, 10, 29, 29), "child", c.mode, 0);
		parent.AddChild(child);
		parent.ResizeBy(20, 10);
		EXPECT_EQ(child->Frame(), c.after) << "mode " << c.mode;
	}
}

// Each setter copies its argument before letting the old text go.
TEST(ViewTest, NamesLabelsAndTextsCanBeSetToThemselves)
{
	BHandler handler("a handler's name");
	handler.SetName(handler.Name());
	// The expected text is a literal, because the pointer passed in may no longer be valid after
	// the call.
	EXPECT_STREQ(handler.Name(), "a handler's name");

	BCheckBox box(BRect(0, 0, 99, 19), "box", "Leave C Sources", NULL);
	box.SetLabel(box.Label());
	EXPECT_STREQ(box.Label(), "Leave C Sources");

	BStringView text(BRect(0, 0, 99, 19), "text", "Mimesetting Binary");
	text.SetText(text.Text());
	EXPECT_STREQ(text.Text(), "Mimesetting Binary");
}
