// SPDX-License-Identifier: MIT
// Alerts on a private X server: their text, buttons, keys and the answer
// Go returns.
#include <Alert.h>
#include <Button.h>
#include <StringView.h>

#include "KitTest.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

// Opens alerts on an X server, answers them by button or key, and checks what Go returns, what is
// drawn and how the calling window behaves meanwhile. Go blocks its caller, so it runs in a
// std::async task or in a window's own thread, while the test's thread finds the alert and answers
// it. The result is read after that answer, since Go has nothing to return before it. AboutWindow
// passes its state to the test through atomics, because its thread writes them while the test
// reads.
enum {
	kMsgAbout = 'tsAB',
	kMsgPing = 'ping'
};

const char* kInvalid = "The Input filename is invalid.";

// Buttons are numbered from the left starting with OK at 0, and a NULL label leaves that button
// out.
BAlert*
NewStopAlert(const char* button1 = NULL, const char* button2 = NULL)
{
	return new BAlert("tapesmith", kInvalid, "OK", button1, button2, B_WIDTH_AS_USUAL,
		B_STOP_ALERT);
}

// A window whose About button runs an alert synchronously, as the setup
// window does, and keeps what Go returned.
class AboutWindow : public RecordingWindow {
public:
	AboutWindow()
		:
		RecordingWindow(BRect(100, 100, 399, 219), "About Window")
	{
		marker = new BStringView(BRect(10, 10, 60, 30), "marker", "X ");
		marker->SetFont(be_bold_font, B_FONT_ALL);
		marker->SetHighColor(192, 192, 192);
		about = new BButton(BRect(10, 60, 99, 89), "about", "About", new BMessage(kMsgAbout));
		AddChild(marker);
		AddChild(about);
	}

	void MessageReceived(BMessage* message) override
	{
		// Called before Go blocks, so the About message is already on record while the alert is
		// open, which is when the test looks for it.
		RecordingWindow::MessageReceived(message);
		if (message->what == kMsgAbout) {
			inAlert = true;
			result = (new BAlert("About tapesmith", "tapesmith v1.1: a BF compiler.",
				"OK", NULL, NULL, B_WIDTH_AS_USUAL, B_IDEA_ALERT))->Go();
			inAlert = false;
		}
	}

	BStringView* marker;
	BButton* about;
	std::atomic<bool> inAlert{false};
	// Starts at a number no button has, so a 0 read later must have come from Go.
	std::atomic<int32> result{-2};
};

}	// namespace

using AlertTest = KitTest;

TEST_F(AlertTest, GoReturnsThePressedButtonAndDisposesOfTheAlert)
{
	// Each round needs a new alert, because Go disposes of the one it ran. OK, Retry and Give up
	// are 0, 1 and 2.
	for (int32 index = 0; index < 3; index++) {
		BAlert* created = NewStopAlert("Retry", "Give up");
		auto result = std::async(std::launch::async, [created] { return created->Go(); });
		BAlert* alert = harness::WaitForAlert();
		ASSERT_EQ(alert, created);
		harness::PressAlertButton(alert, index);
		ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready)
			<< "Go did not return after a button was pressed";
		EXPECT_EQ(result.get(), index);
		// The pointer may be dangling by now, so it is handed to IsAlive and not used to call the
		// alert. The check is repeated for a while, as the deletion need not be complete at the
		// moment Go returns.
		EXPECT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(alert); }));
	}
	EXPECT_EQ(fApplication->CountWindows(), 0);
}

TEST_F(AlertTest, EnterAndSpacePressTheLastButtonAndEscapeTheFirst)
{
	struct Case {
		const char* key;
		const char* button1;
		int32 expected;
	};
	// Space presses the focused button, which the last one is when the alert opens.
	const Case cases[] = {{"Return", NULL, 0}, {"Escape", NULL, 0}, {"space", NULL, 0},
		{"Return", "Cancel", 1}, {"Escape", "Cancel", 0}, {"space", "Cancel", 1}};
	for (const Case& c : cases) {
		BAlert* created = NewStopAlert(c.button1);
		auto result = std::async(std::launch::async, [created] { return created->Go(); });
		BAlert* alert = harness::WaitForAlert();
		ASSERT_NE(alert, nullptr);
		// The key goes to whichever window has the keyboard, so the alert must be on screen and
		// active before it is sent.
		ASSERT_TRUE(harness::WaitUntilOnScreen(alert));
		ASSERT_TRUE(harness::WaitUntilActive(alert));
		harness::Key(c.key);
		ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready)
			<< c.key << " did not dismiss the alert";
		EXPECT_EQ(result.get(), c.expected) << c.key;
	}
}

TEST_F(AlertTest, TheCallingWindowRedrawsButHandlesNothingWhileGoWaits)
{
	AboutWindow* window = new AboutWindow;
	ShowAndWait(window);
	harness::Click(window->about);
	BAlert* alert = harness::WaitForAlert();
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(window->inAlert);

	// A message posted now waits until Go has returned.
	window->PostMessage(kMsgPing);
	// A click on the waiting window is to be dropped, unlike the posted message above, which is
	// kept for later.
	harness::Click(window->about);

	// A change made under the window's lock from another thread is drawn.
	std::thread([window] {
		// The window's thread is inside Go at this point, yet another thread must be able to take
		// the window's lock.
		ASSERT_TRUE(window->marker->LockLooper());
		window->marker->SetHighColor(0, 0, 0);
		window->marker->Invalidate();
		window->marker->UnlockLooper();
	}).join();
	BRect area(10, 10, 60, 30);
	// The marker began in light grey, so dark pixels in its frame show that the change to black
	// was drawn.
	EXPECT_TRUE(harness::WaitFor([&] {
		return harness::CountPixelsWhere(window, area, harness::IsDark) > 10;
	})) << "the waiting window did not redraw";
	// Leaves time for the ping or the second click to be handled too early, which would add to the
	// list below.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(window->Received(), (std::vector<uint32>{kMsgAbout}));

	harness::PressAlertButton(alert, 0);
	// The two messages are the first About and the ping that waited for Go to return.
	ASSERT_TRUE(window->WaitForCount(2));
	EXPECT_EQ(window->result, 0);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	// The click made during the alert was not kept for later.
	EXPECT_EQ(window->Received(), (std::vector<uint32>{kMsgAbout, kMsgPing}));
	EXPECT_TRUE(harness::WaitUntilActive(window)) << "the keyboard did not come back";
}

TEST_F(AlertTest, StopAndIdeaIconsAreDrawn)
{
	struct Case {
		alert_type type;
		// A range is used instead of one exact colour, so shading within the icon still counts:
		// for the stop icon 200, 60, 60 matches, while 200, 90, 60 does not.
		std::function<bool(rgb_color)> iconColour;
		const char* file;
	};
	const Case cases[] = {
		{B_STOP_ALERT, [](rgb_color c) { return c.red > 180 && c.green < 80 && c.blue < 80; },
			"stop-alert.png"},
		{B_IDEA_ALERT, [](rgb_color c) { return c.red > 220 && c.green > 200 && c.blue < 120; },
			"idea-alert.png"},
	};
	for (const Case& c : cases) {
		BAlert* created = new BAlert("tapesmith", kInvalid, "OK", NULL, NULL,
			B_WIDTH_AS_USUAL, c.type);
		auto result = std::async(std::launch::async, [created] { return created->Go(); });
		BAlert* alert = harness::WaitForAlert();
		ASSERT_NE(alert, nullptr);
		ASSERT_TRUE(harness::WaitUntilOnScreen(alert));
		// The icon is looked for in the top left corner, and more than 100 matching pixels are
		// needed so that a few stray ones do not pass for it.
		EXPECT_GT(harness::CountPixelsWhere(alert, BRect(0, 0, 60, 60), c.iconColour), 100)
			<< c.file;
		// Pictures are saved just when the environment variable names a directory.
		if (const char* directory = getenv("KIT_SCREENSHOTS")) {
			std::string path = std::string(directory) + "/" + c.file;
			EXPECT_TRUE(harness::SaveWindowPNG(alert, path.c_str()));
		}
		harness::PressAlertButton(alert, 0);
		ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
	}
}

TEST_F(AlertTest, QuittingTheApplicationClosesAnOpenAlertAndItsWindow)
{
	AboutWindow* window = new AboutWindow;
	ShowAndWait(window);
	harness::AppRunner runner;
	harness::Click(window->about);
	ASSERT_NE(harness::WaitForAlert(), nullptr);

	// The window's thread is still waiting in Go for an answer nobody gives, so quitting has to
	// get past the alert as well as the window.
	fApplication->PostMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(harness::WaitFor([&] { return runner.Finished(); }))
		<< "Run did not end while an alert was open";
	EXPECT_EQ(fApplication->CountWindows(), 0);
	EXPECT_FALSE(BLooper::IsAlive(window));
}

// A word wider than the alert (a long path in a tool's message) is broken
// over several lines, so the alert grows instead of cutting the word off.
TEST_F(AlertTest, AWordWiderThanTheAlertIsBrokenOverLines)
{
	auto heightFor = [](const std::string& text) {
		BAlert* created = new BAlert("tapesmith", text.c_str(), "OK", NULL, NULL,
			B_WIDTH_AS_USUAL, B_STOP_ALERT);
		auto result = std::async(std::launch::async, [created] { return created->Go(); });
		BAlert* alert = harness::WaitForAlert();
		// Stays at -1 if no alert turns up, which fails the comparisons below.
		float height = -1;
		if (alert != NULL) {
			// Read before the button is pressed, because the alert is gone once Go has returned.
			harness::WithLocked(alert, [&] { height = alert->Frame().Height(); });
			harness::PressAlertButton(alert, 0);
		}
		result.wait_for(std::chrono::seconds(5));
		return height;
	};
	float shortHeight = heightFor("/tmp/short");
	// This makes 405 characters without a space, so there is no gap between words at which to
	// wrap.
	float longHeight = heightFor("/tmp/" + std::string(400, 'x'));
	ASSERT_GT(shortHeight, 0);
	EXPECT_GT(longHeight, shortHeight + 30) << "the long word stayed on one line";
}
