// SPDX-License-Identifier: MIT
// Windows on a private X server: showing, hiding, moving, focus and closing.
#include <Messenger.h>
#include <Screen.h>
#include <StringView.h>
#include <View.h>
#include <Window.h>

#include "KitTest.h"

#include <TestDriver.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

// Runs real windows on an X server and checks what reaches the screen, the window manager and the
// process's descriptors. A typical test builds its views, shows the window and waits until it is
// up. From then on the window runs in its own thread, so views are changed under its lock and
// results are polled with WaitFor rather than read once. A window that quits deletes itself, so
// afterwards its pointer serves only as a value to look up, never to call through.
const rgb_color kPanel = {216, 216, 216, 255};
const rgb_color kBlack = {0, 0, 0, 255};
const rgb_color kWaiting = {192, 192, 192, 255};

// Lists the process's open descriptors by reading /proc/self/fd, where each entry is named after
// its number. Two calls can be compared to find what was opened in between.
std::set<int>
OpenFDs()
{
	std::set<int> fds;
	DIR* directory = opendir("/proc/self/fd");
	while (dirent* entry = readdir(directory)) {
		// Skips "." and "..", which atoi would turn into descriptor 0.
		if (entry->d_name[0] != '.')
			fds.insert(atoi(entry->d_name));
	}
	// The listing includes the descriptor opendir itself uses. It has to be erased before
	// closedir, since dirfd needs an open stream.
	fds.erase(dirfd(directory));
	closedir(directory);
	return fds;
}

}	// namespace

using WindowShowTest = KitTest;

TEST_F(WindowShowTest, TheWindowAppearsAtItsFrameAndFollowsMoveTo)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 120, 299, 219));
	ShowAndWait(window);
	EXPECT_EQ(window->Frame(), BRect(100, 120, 299, 219));

	// Content covers the frame exactly: edges included, nothing beyond.
	BPoint corners[] = {BPoint(0, 0), BPoint(199, 0), BPoint(0, 99), BPoint(199, 99)};
	for (BPoint corner : corners)
		EXPECT_EQ(harness::PixelAt(window, corner), kPanel);
	// The frame is 200 x 100 with inclusive edges, so the last column is 199 and the last row 99.
	// Column 200 and row 100 already show the background.
	EXPECT_EQ(harness::PixelAt(window, BPoint(200, 50)), kBlack);
	EXPECT_EQ(harness::PixelAt(window, BPoint(50, 100)), kBlack);

	ASSERT_TRUE(window->Lock());
	// The window's thread is running by now, so the move is made under the lock. Frame() reports
	// the fractional position at once, while the screen follows later.
	window->MoveTo(361.5, 100);
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(361.5, 100));
	window->Unlock();
	// The two checks pin the left edge from both sides. A window one pixel too far right leaves
	// (0, 0) black, and one pixel too far left puts panel colour into the strip from -50 to -1,
	// which then counts 49 instead of 50.
	EXPECT_TRUE(harness::WaitFor([&] {
		return harness::PixelAt(window, BPoint(0, 0)) == kPanel
			&& harness::CountPixels(window, BRect(-50, 0, -1, 0), kBlack) == 50;
	})) << "the window did not move on screen";
}

TEST_F(WindowShowTest, MainScreenIsTheRootWindowWithoutRandROutputs)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(screen.IsValid());
	// BRect edges are inclusive, so 1024 x 768 pixels end at 1023 and 767.
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
}

TEST_F(WindowShowTest, CloseBoxAsksQuitRequestedAndClosesWhenItAgrees)
{
	class Reluctant : public RecordingWindow {
	public:
		// The first request raises the count to 1 and is refused; the second raises it to 2 and is
		// granted.
		bool QuitRequested() override { return ++fAsked > 1; }
		// Atomic because the window's thread counts while the test's thread polls.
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
	// No lock is needed yet, as the view is not attached to a window.
	marker->SetHighColor(kWaiting);
	window->AddChild(marker);
	ShowAndWait(window);

	BRect area(10, 10, 60, 30);
	EXPECT_GT(harness::CountPixels(window, area, kWaiting), 10);
	EXPECT_EQ(harness::CountPixels(window, area, kBlack), 0);

	std::thread([marker] {
		ASSERT_TRUE(marker->LockLooper());
		marker->SetHighColor(kBlack);
		// SetHighColor affects only later drawing, so the view must also be invalidated to show
		// the new colour.
		marker->Invalidate();
		marker->UnlockLooper();
	}).join();
	// Waiting for the old colour to vanish as well rules out a half-finished redraw.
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
	// The messenger is made while the view is alive, so it has a real target to lose.
	BMessenger toView(view);

	window->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }));
	// The view is gone with its window; the messenger must notice, not crash.
	bool locked = true;
	std::thread([&] { locked = toView.LockTarget(); }).join();
	EXPECT_FALSE(locked);
	// Here the pointer is already stale, so the messenger has to find that out without reading
	// through it.
	EXPECT_FALSE(BMessenger(view).IsValid());
}

TEST_F(WindowShowTest, ADisplayConnectionIsNotInheritedByChildren)
{
	std::set<int> before = OpenFDs();
	RecordingWindow* window = new RecordingWindow;
	ShowAndWait(window);
	for (int fd : OpenFDs()) {
		if (before.count(fd) != 0)
			continue;
		// A descriptor marked FD_CLOEXEC is closed by exec, so a program started from here does
		// not keep the X connection open.
		int flags = fcntl(fd, F_GETFD);
		EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "fd " << fd
			<< " would be inherited by gcc";
	}
}

TEST_F(WindowShowTest, FlagsBecomeWindowManagerHints)
{
	struct Case {
		uint32 flags;
		bool fixedSize, resizable, maximizable, closable, minimizable;
	};
	const Case cases[] = {
		{B_NOT_RESIZABLE | B_NOT_ZOOMABLE, true, false, false, true, true},
		{0, false, true, true, true, true},
		{B_NOT_CLOSABLE | B_NOT_MINIMIZABLE, false, true, true, false, false},
	};
	int number = 0;
	for (const Case& c : cases) {
		// Hints are looked up by title, and windows from earlier cases are not closed in the loop,
		// so each title must be unique.
		std::string title = "Hints " + std::to_string(number++);
		BWindow* window = new BWindow(BRect(50, 50, 249, 149), title.c_str(), B_TITLED_WINDOW,
			c.flags, B_CURRENT_WORKSPACE);
		window->Show();
		ASSERT_TRUE(harness::WaitUntilOnScreen(window));
		BPrivate::TestDriver::WindowHints hints;
		ASSERT_TRUE(BPrivate::TestDriver::GetWindowHints(title.c_str(), &hints)) << title;
		EXPECT_EQ(hints.fixedSize, c.fixedSize) << title;
		EXPECT_EQ(hints.resizable, c.resizable) << title;
		EXPECT_EQ(hints.maximizable, c.maximizable) << title;
		EXPECT_EQ(hints.closable, c.closable) << title;
		EXPECT_EQ(hints.minimizable, c.minimizable) << title;
	}
}

TEST_F(WindowShowTest, AWindowCarriesItsOwnIconOrTheDefaultOne)
{
	const uint32 own[4] = {0xff102030, 0xff102030, 0xff102030, 0xff102030};
	const uint32 fallback[1] = {0x80ffffff};
	// The default is shared by all windows, so it is set before either is shown and cleared once
	// both are on screen.
	BWindow::SetDefaultIcon(fallback, 1, 1);

	BWindow* withIcon = new BWindow(BRect(50, 50, 149, 99), "Own icon", B_TITLED_WINDOW, 0);
	withIcon->SetIcon(own, 2, 2);
	BWindow* plain = new BWindow(BRect(200, 50, 299, 99), "Default icon", B_TITLED_WINDOW, 0);
	withIcon->Show();
	plain->Show();
	ASSERT_TRUE(harness::WaitUntilOnScreen(withIcon));
	ASSERT_TRUE(harness::WaitUntilOnScreen(plain));
	BWindow::SetDefaultIcon(NULL, 0, 0);

	BPrivate::TestDriver::WindowHints hints;
	ASSERT_TRUE(BPrivate::TestDriver::GetWindowHints("Own icon", &hints));
	EXPECT_EQ(hints.iconWidth, 2);
	EXPECT_EQ(hints.iconHeight, 2);
	EXPECT_EQ(hints.firstIconPixel, own[0]);
	ASSERT_TRUE(BPrivate::TestDriver::GetWindowHints("Default icon", &hints));
	EXPECT_EQ(hints.iconWidth, 1);
	// The pixel must come back unchanged, including its top byte 0x80.
	EXPECT_EQ(hints.firstIconPixel, fallback[0]);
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
		// The shade wraps from 255 to 0, so the loop has no end of its own. Its one way out is
		// LockTarget failing once the window is gone.
		for (uint8 shade = 0;; shade++) {
			if (!toMarker.LockTarget())
				return;
			marker->SetHighColor(shade, shade, shade);
			marker->Invalidate();
			// Releases the lock LockTarget took. Without this the window's thread could never
			// handle the close request.
			marker->UnlockLooper();
			changes++;
		}
	});
	// More than 100 rounds show that the thread is in full swing when the close arrives.
	ASSERT_TRUE(harness::WaitFor([&] { return changes > 100; }));
	ASSERT_TRUE(harness::PressCloseBox(window));
	EXPECT_TRUE(harness::WaitFor([&] { return !BLooper::IsAlive(window); }));
	// Returns only if LockTarget fails instead of blocking; changes and toMarker must outlive the
	// thread that refers to them.
	builder.join();
}
