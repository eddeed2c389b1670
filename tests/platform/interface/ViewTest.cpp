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

TEST(ViewTest, PreferredSizesHoldTheirText)
{
	const char* labels[] = {"OK", "Close", "Browse\xE2\x80\xA6", "Generating C++ Sources", ""};
	for (const char* label : labels) {
		float textWidth = std::ceil(be_plain_font->StringWidth(label));
		font_height metrics;
		be_plain_font->GetHeight(&metrics);
		float textHeight = std::ceil(metrics.ascent + metrics.descent);
		float width, height;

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
		EXPECT_GT(width, text.Divider()) << label;
		EXPECT_GE(text.Divider(), textWidth) << label;
	}

	// A bold string view needs more room than a plain one.
	BStringView plain(BRect(0, 0, 10, 10), "p", "X ");
	BStringView bold(BRect(0, 0, 10, 10), "b", "X ");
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
	EXPECT_EQ(b->ConvertToWindow(BPoint(0, 0)), BPoint(15, 26));

	EXPECT_TRUE(parent.RemoveChild(c));
	EXPECT_EQ(c->Parent(), nullptr);
	EXPECT_EQ(parent.CountChildren(), 2);
	EXPECT_FALSE(parent.RemoveChild(c));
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
	for (const Case& c : cases) {
		BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
		BView* child = new BView(BRect(10, 10, 29, 29), "child", c.mode, 0);
		parent.AddChild(child);
		parent.ResizeBy(20, 10);
		EXPECT_EQ(child->Frame(), c.after) << "mode " << c.mode;
	}
}

TEST(WindowTest, AHiddenWindowNeedsNoDisplay)
{
	BWindow* window = new BWindow(BRect(50, 50, 375, 50), "Compiler Setup", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
	BView* content = new BView(BRect(0, 0, 99, 39), "content", B_FOLLOW_NONE, 0);
	window->AddChild(content);
	EXPECT_EQ(content->Window(), window);
	EXPECT_EQ(content->Parent(), nullptr);
	EXPECT_EQ(window->CountChildren(), 1);
	EXPECT_EQ(window->Frame(), BRect(50, 50, 375, 50));

	window->ResizeTo(300, 120);
	window->MoveTo(157, 100);
	EXPECT_EQ(window->Frame(), BRect(157, 100, 457, 220));
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 300, 120));
	EXPECT_EQ(content->ConvertToScreen(BPoint(1, 2)), BPoint(158, 102));

	BButton* button = new BButton(BRect(0, 0, 10, 10), "ok", "OK", NULL);
	content->AddChild(button);
	button->MakeDefault(true);
	EXPECT_EQ(window->DefaultButton(), button);
	button->MakeFocus(true);
	EXPECT_EQ(window->CurrentFocus(), button);
	// Removing a view forgets it as the focus and the default button.
	content->RemoveChild(button);
	EXPECT_EQ(window->DefaultButton(), nullptr);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	delete button;

	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Each setter copies its argument before letting the old text go.
TEST(ViewTest, NamesLabelsAndTextsCanBeSetToThemselves)
{
	BHandler handler("a handler's name");
	handler.SetName(handler.Name());
	EXPECT_STREQ(handler.Name(), "a handler's name");

	BCheckBox box(BRect(0, 0, 99, 19), "box", "Leave C Sources", NULL);
	box.SetLabel(box.Label());
	EXPECT_STREQ(box.Label(), "Leave C Sources");

	BStringView text(BRect(0, 0, 99, 19), "text", "Mimesetting Binary");
	text.SetText(text.Text());
	EXPECT_STREQ(text.Text(), "Mimesetting Binary");
}

TEST(ControlTargetTest, InvokeQueuesForALiveTargetAndRefusesAGoneOne)
{
	BLooper* looper = new BLooper("target looper");
	BHandler* target = new BHandler("target");
	looper->AddHandler(target);
	BButton button(BRect(0, 0, 10, 10), "ok", "OK", new BMessage('tsOK'));
	button.SetTarget(target);
	EXPECT_EQ(button.Invoke(), B_OK);
	EXPECT_EQ(looper->CountMessages(), 1);

	looper->RemoveHandler(target);
	EXPECT_EQ(button.Invoke(), B_BAD_HANDLER) << "a target in no looper";
	looper->AddHandler(target);
	delete target;
	EXPECT_EQ(button.Invoke(), B_BAD_HANDLER) << "a deleted target";
	EXPECT_EQ(looper->CountMessages(), 1);

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}
