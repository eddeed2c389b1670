// SPDX-License-Identifier: MIT
// The application's two windows on a real X server: they reach the screen at the size
// their trees need and their frames are drawn where the layout put them.
// Screenshots are left in the test's working folder for a look.

#include "WindowTrees.h"

#include <MButton.h>
#include <MTextControl.h>

#include <Application.h>
#include <Harness.h>
#include <MBorder.h>
#include <InterfaceDefs.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

bool SameColour(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

std::string Show(rgb_color c)
{
	return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
		std::to_string(c.blue) + ")";
}

#define EXPECT_COLOUR(actual, expected) \
	EXPECT_PRED2(SameColour, actual, expected) << Show(actual) << " instead of " << Show(expected)

const rgb_color kPanel = ui_color(B_PANEL_BACKGROUND_COLOR);
const rgb_color kShine = tint_color(kPanel, B_LIGHTEN_MAX_TINT);
const rgb_color kShadow = tint_color(kPanel, B_DARKEN_2_TINT);

// Shown, mapped and drawn: the outer frame's shine line is on screen. (The
// content's corner is that line, not the panel colour.)
bool WaitUntilDrawn(MWindow* window)
{
	float middle = 0;
	if (!harness::WithLocked(window, [&] { middle = std::floor(window->Frame().Height() / 2); }))
		return false;
	return harness::WaitFor([&] {
		return SameColour(harness::PixelAt(window, BPoint(0, middle)), kShine);
	});
}

// Each test runs its own application, whose quit closes the dialog.
class DialogOnScreen : public testing::Test {
protected:
	DialogOnScreen() : fApplication(new BApplication("application/x-vnd.ordwin-layout-tests")) {}
	~DialogOnScreen() override { delete fApplication; }

private:
	BApplication* fApplication;
};

TEST_F(DialogOnScreen, SetupDialogDrawsItsFrames)
{
	harness::AppRunner app;
	const SetupDialog dialog = BuildSetupDialog();
	MWindow* window = dialog.window;
	BRect expectedFrame = window->Frame();
	window->Show();
	ASSERT_TRUE(WaitUntilDrawn(window)) << "the setup dialog never appeared";
	EXPECT_TRUE(harness::SaveWindowPNG(window, "setup-dialog.png"));

	BRect bounds, files, frameOnScreen;
	ASSERT_TRUE(harness::WithLocked(window, [&] {
		bounds = window->Bounds();
		frameOnScreen = window->Frame();
		BView* box = dialog.views.input->Parent()->Parent();
		files = box->ConvertToWindow(box->Bounds());
	}));
	EXPECT_EQ(frameOnScreen.Width(), expectedFrame.Width()) << "showing changed the size";
	EXPECT_EQ(frameOnScreen.Height(), expectedFrame.Height());

	// The outer frame is raised: shine on the left, shadow on the right.
	const float middle = std::floor((files.top + files.bottom) / 2);
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(0, middle)), kShine);
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(bounds.right, middle)), kShadow);

	// The "Files" box is an etched groove, broken at the top by its label.
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(files.left, middle)), kShadow);
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(files.left + 1, middle)), kShine);
	float groove = files.top;
	while (groove < middle
		&& !SameColour(harness::PixelAt(window, BPoint(files.left + 4, groove)), kShadow))
		groove++;
	ASSERT_LT(groove, middle) << "no top line on the Files box";
	EXPECT_GT(groove, files.top) << "the top line runs through the label's middle";
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(files.left + 9, groove)), kPanel);
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(files.right - 4, groove)), kShadow);

	EXPECT_TRUE(app.Stop()) << "the application did not quit";
}

TEST_F(DialogOnScreen, ProgressDialogShowsAtItsLaidOutSize)
{
	harness::AppRunner app;
	const ProgressDialog dialog = BuildProgressDialog();
	MWindow* window = dialog.window;
	const BRect expectedFrame = window->Frame();
	window->Show();
	ASSERT_TRUE(WaitUntilDrawn(window)) << "the progress dialog never appeared";
	EXPECT_TRUE(harness::SaveWindowPNG(window, "progress-dialog.png"));

	BRect frameOnScreen, close;
	ASSERT_TRUE(harness::WithLocked(window, [&] {
		frameOnScreen = window->Frame();
		close = dialog.views.close->ConvertToWindow(dialog.views.close->Bounds());
	}));
	EXPECT_EQ(frameOnScreen.Width(), expectedFrame.Width());
	EXPECT_EQ(frameOnScreen.Height(), expectedFrame.Height());
	// The bottom-right corner is the outer frame's shadow, not a view that
	// sticks out past the tree.
	EXPECT_COLOUR(harness::PixelAt(window, BPoint(frameOnScreen.Width(), frameOnScreen.Height())),
		kShadow);
	EXPECT_LT(close.bottom, frameOnScreen.Height());

	EXPECT_TRUE(app.Stop()) << "the application did not quit";
}

TEST_F(DialogOnScreen, TextGivenAtConstructionShowsOnceLaidOut)
{
	harness::AppRunner app;
	MWindow* window = new MWindow(BRect(50, 50, 300, 50), "Text", B_TITLED_WINDOW,
		B_NOT_RESIZABLE, B_CURRENT_WORKSPACE);
	MTextControl* name = new MTextControl("Name:", "tapesmith");
	window->AddChild(new MBorder(M_RAISED_BORDER, 5, "", name));
	const BRect field = name->ConvertToWindow(name->TextRect());
	window->Show();
	ASSERT_TRUE(WaitUntilDrawn(window));

	// The field was made with no width at all; its text must not stay
	// scrolled out of sight once the field is wide.
	int darkPixels = 0;
	for (float x = field.left + 2; x < field.left + 40; x++) {
		for (float y = field.top + 2; y < field.bottom - 1; y++) {
			const rgb_color c = harness::PixelAt(window, BPoint(x, y));
			if (c.red < 100 && c.green < 100 && c.blue < 100)
				darkPixels++;
		}
	}
	EXPECT_GT(darkPixels, 10) << "no text at the start of the field";

	EXPECT_TRUE(app.Stop()) << "the application did not quit";
}

} // namespace
