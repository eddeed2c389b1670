// SPDX-License-Identifier: MIT
// What the X11 backend tells the X server and the window manager of a
// window: the screen, the hints, the icon, and a connection children do not
// inherit.
#include <Screen.h>
#include <Window.h>

#include "KitTest.h"

#include <TestDriver.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>

#include <set>

namespace {

// Lists the numbers of the descriptors this process has open, one entry of /proc/self/fd for each.
// Comparing two such sets shows what was opened in between.
std::set<int>
OpenFDs()
{
	std::set<int> fds;
	DIR* directory = opendir("/proc/self/fd");
	while (dirent* entry = readdir(directory)) {
		// Skips "." and "..", which atoi would turn into 0, a real descriptor number.
		if (entry->d_name[0] != '.')
			fds.insert(atoi(entry->d_name));
	}
	// Reading the folder opens a descriptor that appears in its own listing. It has to be taken
	// out before closedir, because dirfd needs the open stream.
	fds.erase(dirfd(directory));
	closedir(directory);
	return fds;
}

}	// namespace

using X11WindowTest = KitTest;

TEST_F(X11WindowTest, MainScreenIsTheRootWindowWithoutRandROutputs)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(screen.IsValid());
	// Inclusive edges again: 0 to 1023 and 0 to 767 describe a screen of 1024 by 768.
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1023, 767));
}

TEST_F(X11WindowTest, ADisplayConnectionIsNotInheritedByChildren)
{
	// Descriptors that were open before the window, such as standard output, are not judged; only
	// those that appear while it is shown are.
	std::set<int> before = OpenFDs();
	RecordingWindow* window = new RecordingWindow;
	ShowAndWait(window);
	for (int fd : OpenFDs()) {
		if (before.count(fd) != 0)
			continue;
		// fcntl returns -1 on failure, and -1 has every bit set, so testing FD_CLOEXEC alone would
		// pass for a bad descriptor. Hence the check for flags >= 0 first.
		int flags = fcntl(fd, F_GETFD);
		EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "fd " << fd
			<< " would be inherited by gcc";
	}
}

TEST_F(X11WindowTest, FlagsBecomeWindowManagerHints)
{
	struct Case {
		uint32 flags;
		bool fixedSize, resizable, maximizable, closable, minimizable;
	};
	// The rows cover both size flags together, no flags, and the two button flags together. The
	// first must leave closing and minimizing alone, the last must leave resizing and maximizing
	// alone.
	const Case cases[] = {
		{B_NOT_RESIZABLE | B_NOT_ZOOMABLE, true, false, false, true, true},
		{0, false, true, true, true, true},
		{B_NOT_CLOSABLE | B_NOT_MINIMIZABLE, false, true, true, false, false},
	};
	int number = 0;
	for (const Case& c : cases) {
		// The hints are looked up by title and the windows of earlier rounds are not closed here,
		// so each round needs a title of its own: "Hints 0", "Hints 1", "Hints 2".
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

TEST_F(X11WindowTest, AWindowCarriesItsOwnIconOrTheDefaultOne)
{
	// The two icons differ in size and in pixel value, so a window that carried the wrong one
	// would fail on either. The array holds 2 by 2 pixels, matching the size given to SetIcon.
	const uint32 own[4] = {0xff102030, 0xff102030, 0xff102030, 0xff102030};
	const uint32 fallback[1] = {0x80ffffff};
	BWindow::SetDefaultIcon(fallback, 1, 1);

	BWindow* withIcon = new BWindow(BRect(50, 50, 149, 99), "Own icon", B_TITLED_WINDOW, 0);
	withIcon->SetIcon(own, 2, 2);
	BWindow* plain = new BWindow(BRect(200, 50, 299, 99), "Default icon", B_TITLED_WINDOW, 0);
	withIcon->Show();
	plain->Show();
	ASSERT_TRUE(harness::WaitUntilOnScreen(withIcon));
	ASSERT_TRUE(harness::WaitUntilOnScreen(plain));
	// The default belongs to the class, not to a window, so it is cleared to keep it from later
	// tests. The hints are read after this, so the plain window must still carry the icon it was
	// shown with.
	BWindow::SetDefaultIcon(NULL, 0, 0);

	BPrivate::TestDriver::WindowHints hints;
	ASSERT_TRUE(BPrivate::TestDriver::GetWindowHints("Own icon", &hints));
	EXPECT_EQ(hints.iconWidth, 2);
	EXPECT_EQ(hints.iconHeight, 2);
	EXPECT_EQ(hints.firstIconPixel, own[0]);
	ASSERT_TRUE(BPrivate::TestDriver::GetWindowHints("Default icon", &hints));
	EXPECT_EQ(hints.iconWidth, 1);
	EXPECT_EQ(hints.firstIconPixel, fallback[0]);
}
