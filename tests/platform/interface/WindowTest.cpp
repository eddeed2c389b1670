// SPDX-License-Identifier: MIT
// Windows on the headless display: showing, hiding, moving, focus and closing.
#include <Messenger.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "KitTest.h"

#include <atomic>
#include <thread>

namespace {

// Pixels read back from the screen are compared with these colours exactly. kBlack serves twice:
// as the bare screen around a window and as the colour a marker is changed to.
const rgb_color kPanel = {216, 216, 216, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWaiting = {192, 192, 192, 255};

}	// namespace

using WindowShowTest = KitTest;

TEST_F(WindowShowTest, TheWindowAppearsAtItsFrameAndFollowsMoveTo)
{
	// BRect edges are inclusive, so 100 to 299 is 200 pixels across and 120 to 219 is 100 down.
	// The corners in window coordinates are therefore 0 and 199, 0 and 99, and x = 200 or y = 100
	// is the first pixel outside.
	RecordingWindow* window = new RecordingWindow(BRect(100, 120, 299, 219));
	ShowAndWait(window);
	EXPECT_EQ(window->Frame(), BRect(100, 120, 299, 219));

	// Content covers the frame exactly: edges included, nothing beyond.
	BPoint corners[] = {BPoint(0, 0), BPoint(199, 0), BPoint(0, 99), BPoint(199, 99)};
	for (BPoint corner : corners)
		EXPECT_EQ(harness::PixelAt(window, corner), kPanel);
	EXPECT_EQ(harness::PixelAt(window, BPoint(200, 50)), kBlack);
	EXPECT_EQ(harness::PixelAt(window, BPoint(50, 100)), kBlack);

	ASSERT_TRUE(window->Lock());
	window->MoveTo(361.5, 100);
	// Frame() has to report the new position at once, half pixel included, while the picture may
	// follow later. That is why the pixels are polled, and only after the lock is released.
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(361.5, 100));
	window->Unlock();
	// The rectangle is one row of 50 pixels that ends right beside the window's left edge. A
	// window drawn one pixel too far left would bring the count down to 49.
	EXPECT_TRUE(harness::WaitFor([&] {
		return harness::PixelAt(window, BPoint(0, 0)) == kPanel
			&& harness::CountPixels(window, BRect(-50, 0, -1, 0), kBlack) == 50;
	})) << "the window did not move on screen";
}

TEST_F(WindowShowTest, CloseBoxAsksQuitRequestedAndClosesWhenItAgrees)
{
	class Reluctant : public RecordingWindow {
	public:
		// The first call counts to 1, and 1 > 1 refuses; the second counts to 2 and agrees. The
		// counter is atomic because the test reads it while the window's own thread runs this
		// method.
		bool QuitRequested() override { return ++fAsked > 1; }
		std::atomic<int> fAsked{0};
	};
	Reluctant* window = new Reluctant;
	ShowAndWait(window);

	ASSERT_TRUE(harness::PressCloseBox(window));
	// Without this wait the window could count as alive merely because the first press had not
	// reached it yet.
	ASSERT_TRUE(harness::WaitFor([&] { return window->fAsked == 1; }));
	EXPECT_TRUE(BLooper::IsAlive(window));

	ASSERT_TRUE(harness::PressCloseBox(window));
	// The window object may be gone once it has agreed, so from here on only its address is passed
	// to IsAlive and fAsked is not read again.
	EXPECT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }))
		<< "the window did not close when QuitRequested agreed";
	EXPECT_EQ(fApplication->CountWindows(), 0);
}

TEST_F(WindowShowTest, AViewChangedUnderLockFromAnotherThreadIsRedrawn)
{
	RecordingWindow* window = new RecordingWindow;
	BStringView* marker = new BStringView(BRect(10, 10, 60, 30), "marker", "X ");
	marker->SetFont(be_bold_font, B_FONT_ALL);
	marker->SetHighColor(kWaiting);
	window->AddChild(marker);
	ShowAndWait(window);

	BRect area(10, 10, 60, 30);
	// How many pixels the text covers depends on the font, so the test asks for more than 10
	// rather than an exact number. Finding no black now is what makes black pixels later prove a
	// redraw.
	EXPECT_GT(harness::CountPixels(window, area, kWaiting), 10);
	EXPECT_EQ(harness::CountPixels(window, area, kBlack), 0);

	std::thread([marker] {
		// A failed ASSERT_TRUE leaves only this lambda, not the test, so the colour is never
		// touched without the lock.
		ASSERT_TRUE(marker->LockLooper());
		marker->SetHighColor(kBlack);
		// The new colour applies to drawing that comes later; Invalidate is what asks for that
		// drawing.
		marker->Invalidate();
		marker->UnlockLooper();
	}).join();
	// Both counts matter: black pixels show the new text, and no kWaiting pixel left shows that
	// the old text was replaced and not just partly drawn over.
	EXPECT_TRUE(harness::WaitFor([&] {
		return harness::CountPixels(window, area, kBlack) > 10
			&& harness::CountPixels(window, area, kWaiting) == 0;
	})) << "the marker was not drawn again in its new colour";
}

TEST_F(WindowShowTest, LockingAViewOfAClosedWindowFails)
{
	RecordingWindow* window = new RecordingWindow;
	BView* view = new BView(BRect(0, 0, 20, 20), "doomed", B_FOLLOW_NONE, B_WILL_DRAW);
	window->AddChild(view);
	ShowAndWait(window);
	// The messenger has to be made while the view still exists; afterwards it stands in for the
	// pointer, which must not be dereferenced.
	BMessenger toView(view);

	window->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }));
	// The view is gone with its window; the messenger must notice, not crash.
	bool locked = true;
	// Starting from true means that only a LockTarget that really reports failure passes. The join
	// comes before the read, so a plain bool is enough.
	std::thread([&] { locked = toView.LockTarget(); }).join();
	EXPECT_FALSE(locked);
	EXPECT_FALSE(BMessenger(view).IsValid());
}

TEST_F(WindowShowTest, AThreadChangingAViewStopsCleanlyWhenTheWindowCloses)
{
	// As a build thread does with a progress window that the user closes.
	RecordingWindow* window = new RecordingWindow;
	BStringView* marker = new BStringView(BRect(10, 10, 60, 30), "marker", "X ");
	window->AddChild(marker);
	ShowAndWait(window);

	std::atomic<int> changes{0};
	BMessenger toMarker(marker);
	std::thread builder([&] {
		for (uint8 shade = 0;; shade++) {
			// This is the loop's only way out, as shade simply wraps from 255 to 0. Once the lock
			// is held the marker can be used until UnlockLooper; after that it may vanish, so each
			// round asks again through the messenger.
			if (!toMarker.LockTarget())
				return;
			marker->SetHighColor(shade, shade, shade);
			marker->Invalidate();
			marker->UnlockLooper();
			changes++;
		}
	});
	// Waiting for more than 100 changes puts the close in the middle of a running loop, not before
	// its first round.
	ASSERT_TRUE(harness::WaitFor([&] { return changes > 100; }));
	ASSERT_TRUE(harness::PressCloseBox(window));
	EXPECT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }));
	// The join returns only after LockTarget has failed in the builder, so a lock that still
	// succeeded on a closed window would show as a hang here.
	builder.join();
}
