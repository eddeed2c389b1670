// SPDX-License-Identifier: MIT
// The "Compiler Setup" window in the test process, on the headless display.

#include "WindowTestSupport.h"

#include <Alert.h>
#include <AppDefs.h>
#include <AppSignature.h>
#include <Application.h>
#include <Button.h>
#include <CompileWindow.h>
#include <FilenameWindow.h>
#include <MCheckBox.h>
#include <MTextControl.h>
#include <Placement.h>
#include <Screen.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// The refusal tests compare these texts whole, so any change to the wording in the window must be
// made here too.
const char* const kMissingName
	= "You need to enter a filename into both the Input and the Output textboxes.";
const char* const kInvalidInput = "The Input filename is invalid.";
const char* const kOutputIsSource
	= "The Output file is the BF source itself; choose another output file.";

TEST(Placement, CentresTheWindowWidthOnTheScreenWidth)
{
	// Width here is right minus left, and half of the spare width is the left edge. In the first
	// case (639 - 325) / 2 gives 157. The window's present position plays no part: the third case
	// starts at 400 and still lands on (1023 - 251) / 2 = 386. The second case keeps its half
	// pixel.
	struct {
		BRect screen;
		BRect window;
		float left;
	} cases[] = {
		{BRect(0, 0, 639, 479), BRect(50, 50, 375, 50), 157},
		{BRect(0, 0, 1023, 767), BRect(0, 0, 300, 200), 361.5f},
		{BRect(0, 0, 1023, 767), BRect(400, 80, 651, 259), 386},
	};
	for (const auto& each : cases)
		EXPECT_FLOAT_EQ(CenteredLeft(each.screen, each.window), each.left);
}

using SetupWindow = AppWindowsTest;

TEST_F(SetupWindow, StartsEmptyWithOptimizeOnAndOKAsDefault)
{
	CFilenameWindow* window = ShowSetupWindow();
	// The whole view tree is compared as one string, so adding, reordering or relabelling a
	// control fails here even if the checks below still hold.
	EXPECT_EQ(DescribeWindow(window),
		"Border V["
			"Border V["
				"Text(BF Source Input:), "
				"H[Space, Space, Space, Button(Browse\u2026 tsIN {1000000 1000000 1})], "
				"Text(Binary Output:), "
				"H[Space, Space, Space, Button(Browse\u2026 tsOT {1000000 1000000 1})]], "
			"Border V[Check(Optimize), Check(Leave C Sources)], "
			"H[Button(About tsAB {1000000 1000000 1}), "
				"Button(Cancel tsCC {1000000 1000000 1}), "
				"Button(OK tsOK {1000000 1000000 1})]]");

	BButton* ok = ButtonLabelled(window, "OK");
	BButton* cancel = ButtonLabelled(window, "Cancel");
	BButton* about = ButtonLabelled(window, "About");
	// The window runs in a thread of its own, so its views may be read only while it is locked.
	harness::WithLocked(window, [&] {
		EXPECT_STREQ(window->Title(), "Compiler Setup");
		EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
		EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
		EXPECT_STREQ(window->fViews.input->Text(), "");
		EXPECT_STREQ(window->fViews.output->Text(), "");
		EXPECT_EQ(window->fViews.optimize->Value(), B_CONTROL_ON);
		EXPECT_EQ(window->fViews.leaveSources->Value(), B_CONTROL_OFF);
		EXPECT_EQ(window->DefaultButton(), ok);

		// The two entry fields begin at the same x, though the labels differ.
		BRect input = window->fViews.input->ConvertToWindow(window->fViews.input->TextRect());
		// Each text rectangle is in its own view's coordinates; only after conversion to the
		// window's can the two left edges be compared.
		BRect output = window->fViews.output->ConvertToWindow(window->fViews.output->TextRect());
		EXPECT_EQ(input.left, output.left);

		// The bottom row reads About, Cancel, OK from left to right.
		EXPECT_LT(about->ConvertToWindow(about->Bounds()).left,
			cancel->ConvertToWindow(cancel->Bounds()).left);
		EXPECT_LT(cancel->ConvertToWindow(cancel->Bounds()).left,
			ok->ConvertToWindow(ok->Bounds()).left);

		// A centre of 361.5 may end up at 361 or 362, so the left edge is allowed half a pixel of
		// difference. The top is a fixed 100 and isn't centred.
		BRect frame = window->Frame();
		// The screen has whole pixels; the kit rounds the unrounded centre.
		EXPECT_NEAR(frame.left, CenteredLeft(BScreen(B_MAIN_SCREEN_ID).Frame(), frame), 0.5);
		EXPECT_FLOAT_EQ(frame.top, 100);
	});
}

TEST_F(SetupWindow, CheckBoxesOnlyToggleAndOnlyOnTheirBoxOrLabel)
{
	CFilenameWindow* window = ShowSetupWindow();
	// The blank room right of a label is no part of its box.
	float blank = 0;
	harness::WithLocked(window, [&] { blank = window->fViews.optimize->Bounds().right - 10; });
	ASSERT_GT(blank, 150);
	// The blank clicks come before the real ones so that a wrong toggle shows in the end state. If
	// the blank area counted, each box would toggle twice and be back at its starting value, and
	// the wait below would time out.
	harness::Click(window->fViews.optimize, BPoint(blank, 8));
	harness::Click(window->fViews.leaveSources, BPoint(blank, 8));
	// One box is clicked on its label and the other on the box itself, so both places are covered.
	harness::Click(window->fViews.optimize, BPoint(30, 8));
	harness::Click(window->fViews.leaveSources, BPoint(6, 8));
	ASSERT_TRUE(harness::WaitFor([&] {
		int32 optimize = -1, leave = -1;
		harness::WithLocked(window, [&] {
			optimize = window->fViews.optimize->Value();
			leave = window->fViews.leaveSources->Value();
		});
		return optimize == B_CONTROL_OFF && leave == B_CONTROL_ON;
	})) << "clicking the check boxes did not toggle them";
	// Toggling must have no side effect: no alert appears within the short wait, and the setup
	// window is still the only one.
	EXPECT_EQ(harness::WaitForAlert(0.3), nullptr);
	EXPECT_EQ(harness::CountWindows(), 1);
}

TEST_F(SetupWindow, AboutShowsTheCreditsInAnIdeaAlert)
{
	CFilenameWindow* window = ShowSetupWindow();
	harness::Click(ButtonLabelled(window, "About"));
	BAlert* alert = harness::WaitForAlert();
	ASSERT_NE(alert, nullptr) << "About showed no alert";
	// The alert is read before its button is pressed, because a BAlert deletes itself once it is
	// dismissed.
	AlertContents about = ReadAlert(alert);
	EXPECT_EQ(about.title, "About tapesmith");
	EXPECT_EQ(about.text, "tapesmith v1.1: a BrainFsck compiler for the BeOS.  "
		"Written by Mara Ordwin.  Comments, questions, suggestions? "
		"Send them to mara@ordwin.example.  Enjoy!");
	EXPECT_EQ(about.type, B_IDEA_ALERT);
	EXPECT_EQ(about.buttons, std::vector<std::string>{"OK"});
	harness::PressAlertButton(alert, 0);
	EXPECT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 1; }));
}

TEST_F(SetupWindow, OKRefusesMissingOrUnreadablePaths)
{
	std::string hello = Scratch() + "/hello.bf";
	WriteFile(hello, "+.");
	mkdir((Scratch() + "/folder.bf").c_str(), 0700);
	// Opening a pipe for reading blocks until something opens it for writing, so the input has to
	// be refused without waiting on such an open.
	std::string fifo = Scratch() + "/fifo.bf";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// A window stuck opening the pipe is let go by a writer, so the test ends.
	UnblockReaderOnTearDown(fifo);
	std::string work = Boot() + "/var/tmp";
	std::filesystem::create_directories(work);
	// An empty box on either side gives the missing-name text, but a single space counts as an
	// entered name and is invalid. Leading spaces aren't trimmed, so a space before the good path
	// fails as well. The "/./" case spells the source's path differently, so comparing the two
	// strings alone would not catch it.
	struct {
		std::string input;
		std::string output;
		std::string alert;
	} cases[] = {
		{"", "", kMissingName},
		{hello, "", kMissingName},
		{"", Scratch() + "/out", kMissingName},
		{" ", Scratch() + "/out", kInvalidInput},
		{Scratch() + "/missing.bf", Scratch() + "/out", kInvalidInput},
		{Scratch() + "/folder.bf", Scratch() + "/out", kInvalidInput},
		{fifo, Scratch() + "/out", kInvalidInput},
		{" " + hello, Scratch() + "/out", kInvalidInput},
		{"/dev/zero", Scratch() + "/out", kInvalidInput},
		{hello, hello, kOutputIsSource},
		{hello, Scratch() + "/./hello.bf", kOutputIsSource},
		{hello, work + "/bf.h", "The Output file " + work + "/bf.h lies inside the work folder "
			+ work + ", which every build empties; choose another output file."},
	};
	CFilenameWindow* window = ShowSetupWindow();
	BButton* ok = ButtonLabelled(window, "OK");
	for (const auto& each : cases) {
		SCOPED_TRACE("input \"" + each.input + "\", output \"" + each.output + "\"");
		SetPaths(window, each.input, each.output);
		harness::Click(ok);
		BAlert* alert = harness::WaitForAlert();
		ASSERT_NE(alert, nullptr);
		AlertContents shown = ReadAlert(alert);
		EXPECT_EQ(shown.title, "tapesmith");
		EXPECT_EQ(shown.text, each.alert);
		EXPECT_EQ(shown.type, B_STOP_ALERT);
		EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
		harness::PressAlertButton(alert, 0);
		// The next round must not start while this alert is open, or its wait could pick up the
		// old one.
		ASSERT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 1; }))
			<< "a window besides the setup window stayed open";
		EXPECT_EQ(gCompileWnd.load(), nullptr) << "a build started";
		// A refusal leaves both boxes as they were typed, so the user can correct the entry.
		std::string input, output;
		harness::WithLocked(window, [&] {
			input = window->fViews.input->Text();
			output = window->fViews.output->Text();
		});
		EXPECT_EQ(input, each.input);
		EXPECT_EQ(output, each.output);
	}
	// Two of the cases named the source as the output; its contents must have survived them.
	EXPECT_EQ(ReadFile(hello), "+.");
}

TEST_F(SetupWindow, OKTakesTheInputUpToItsFirstLineFeedAndABareOutputName)
{
	std::string hello = Scratch() + "/hello.bf";
	WriteFile(hello, ReadFile(HELLO_BF));
	CFilenameWindow* window = ShowSetupWindow();
	// The text after the line feed would make the path invalid if it were used. The output name
	// has no folder, and the program is expected in the scratch folder beside the source.
	SetPaths(window, hello + "\nnot part of the path", "bare-name");
	harness::Click(ButtonLabelled(window, "OK"));
	ASSERT_TRUE(harness::WaitFor([] { return gCompileWnd.load() != nullptr; }))
		<< "OK started no build";
	// The program is run only after the build has ended, since until then it may be absent or
	// incomplete.
	ASSERT_TRUE(WaitForBuildEnd());
	EXPECT_EQ(OutputOf(Scratch() + "/bare-name"), "Hello World!\n");
}

using Quitting = AppWindowsTest;

TEST_F(Quitting, CancelCtrlQAndTheCloseBoxEndTheApplication)
{
	enum { kCancel, kCtrlQ, kCloseBox };
	for (int way : {kCancel, kCtrlQ, kCloseBox}) {
		SCOPED_TRACE(way == kCancel ? "Cancel" : way == kCtrlQ ? "Ctrl+Q" : "close box");
		// Each way of quitting ends the application, so every round after the first needs a new
		// one. The runner is deleted before the application it runs, and the new application
		// exists before its runner.
		if (way != kCancel) {
			delete fRunner;
			delete fApp;
			fApp = new BApplication(kAppSignature);
			fRunner = new harness::AppRunner();
		}
		CFilenameWindow* window = ShowSetupWindow();
		if (way == kCloseBox) {
			// This is the message a window gets when its close box is clicked.
			window->PostMessage(B_QUIT_REQUESTED);
		} else if (way == kCtrlQ) {
			// Keys go to the active window, so the shortcut would be lost if it were sent sooner.
			ASSERT_TRUE(harness::WaitUntilActive(window));
			harness::Key("q", B_CONTROL_KEY);
		} else
			harness::Click(ButtonLabelled(window, "Cancel"));
		EXPECT_TRUE(harness::WaitFor([this] { return fRunner->Finished(); }))
			<< "the application loop went on";
	}
}

}
