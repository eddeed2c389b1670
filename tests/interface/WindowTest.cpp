/*
 * Opens real windows on the private X server and judges them from outside: by pixels on the
 * screen, by whether the looper is alive and by the process's open descriptors. Tests that need a
 * window create it with new and pass it to ShowAndWait before they look at it. Changes are made
 * under the window's lock or requested by message, and since the window's own thread carries them
 * out later, the results are polled with WaitFor. A window that has quit deletes itself and its
 * views, so afterwards its pointer serves only to ask whether it is alive.
 */
#include <Screen.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "KitTest.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

const rgb_color kPanel = {216, 216, 216, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWaiting = {192, 192, 192, 255};

std::set<int>
OpenFDs()
{
	std::set<int> fds;
	DIR* directory = opendir("/proc/self/fd");
	while (dirent* entry = readdir(directory)) {
		if (entry->d_name[0] != '.')
			fds.insert(atoi(entry->d_name));
	}
	// Reading the directory opens a descriptor that lists itself. It is taken out before closedir,
	// while dirfd still has an open stream to ask.
	fds.erase(dirfd(directory));
	closedir(directory);
	return fds;
}

}	// namespace

using WindowShowTest = KitTest;

TEST_F(WindowShowTest, TheWindowAppearsAtItsFrameAndFollowsMoveTo)
{
	// Both edges of a BRect belong to it: 100 to 299 is 200 pixels wide and 120 to 219 is 100
	// high. The last content pixel is thus (199, 99), and x = 200 or y = 100 already shows the
	// black root.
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
	// Half a pixel on purpose: Frame must return 361.5 unrounded, while the screen can only show
	// whole pixels.
	window->MoveTo(361.5, 100);
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(361.5, 100));
	window->Unlock();
	EXPECT_TRUE(harness::WaitFor([&] {
		// The strip is 50 pixels wide and one high, directly left of the content. All 50 must be
		// black, so the window's edge falls exactly where the conversion to screen points says.
		return harness::PixelAt(window, BPoint(0, 0)) == kPanel
			&& harness::CountPixels(window, BRect(-50, 0, -1, 0), kBlack) == 50;
	})) << "the window did not move on screen";
}

TEST_F(WindowShowTest, MainScreenIsTheRootWindowWithoutRandROutputs)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(screen.IsValid());
	// The server's 1024 by 768 pixels end at 1023 and 767, as the right and bottom edges are
	// inclusive.
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
}

TEST_F(WindowShowTest, CloseBoxAsksQuitRequestedAndClosesWhenItAgrees)
{
	class Reluctant : public RecordingWindow {
	public:
		// The first request makes the count 1 and is refused; the second makes it 2 and is
		// granted. The count is atomic because the window's thread raises it while the test reads
		// it.
		bool QuitRequested() override { return ++fAsked > 1; }
		std::atomic<int> fAsked{0};
	};
	Reluctant* window = new Reluctant;
	ShowAndWait(window);

	ASSERT_TRUE(harness::PressCloseBox(window));
	ASSERT_TRUE(harness::WaitFor([&] { return window->fAsked == 1; }));
	EXPECT_TRUE(BLooper::IsAlive(window));

	ASSERT_TRUE(harness::PressCloseBox(window));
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
	// Smoothed glyph edges blend with the panel, so only the solid parts of the bold letter match
	// exactly. The test therefore asks for more than 10 pixels, not a fixed number.
	EXPECT_GT(harness::CountPixels(window, area, kWaiting), 10);
	EXPECT_EQ(harness::CountPixels(window, area, kBlack), 0);

	// Joining at once means the change is complete before polling begins. A failed ASSERT leaves
	// only this lambda.
	std::thread([marker] {
		ASSERT_TRUE(marker->LockLooper());
		marker->SetHighColor(kBlack);
		marker->Invalidate();
		marker->UnlockLooper();
	}).join();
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

	window->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }));
	// The view is gone with its window; the call must notice, not crash.
	bool locked = true;
	// locked starts as true, so only the call's own answer can make the test pass.
	std::thread([&] { locked = view->LockLooper(); }).join();
	EXPECT_FALSE(locked);
}

TEST_F(WindowShowTest, ADisplayConnectionIsNotInheritedByChildren)
{
	std::set<int> before = OpenFDs();
	RecordingWindow* window = new RecordingWindow;
	ShowAndWait(window);
	for (int fd : OpenFDs()) {
		// Descriptors open before the window belong to others and are skipped.
		if (before.count(fd) != 0)
			continue;
		int flags = fcntl(fd, F_GETFD);
		// The sign is tested first because a failed fcntl returns -1, which has every bit set and
		// would look like FD_CLOEXEC.
		EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "fd " << fd
			<< " would be inherited by gcc";
	}
}
