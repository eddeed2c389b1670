// SPDX-License-Identifier: MIT
// A window that is never shown: its view tree, frame arithmetic, default
// button and focus all work without an X server.
#include <Button.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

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
