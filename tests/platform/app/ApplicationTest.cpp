// SPDX-License-Identifier: MIT
// The application object: its run loop, its windows and the quit protocol.
#include <Application.h>
#include <Entry.h>
#include <Messenger.h>
#include <Roster.h>
#include <Window.h>

#include "Harness.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const char* kSignature = "application/x-vnd.ordwin-tapesmith";

// A window that is never shown: the quit protocol needs no display.
class CountingWindow : public BWindow {
public:
	CountingWindow(bool agree, std::atomic<int>* asked, std::atomic<int>* deleted,
			bool postQuit = false)
		:
		BWindow(BRect(50, 50, 375, 50), "counting", B_TITLED_WINDOW,
			B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
		fAgree(agree), fPostQuit(postQuit), fAsked(asked), fDeleted(deleted)
	{
	}
	~CountingWindow() override { (*fDeleted)++; }

	bool QuitRequested() override
	{
		(*fAsked)++;
		if (fPostQuit)
			be_app->PostMessage(B_QUIT_REQUESTED);
		return fAgree;
	}

private:
	bool fAgree;
	bool fPostQuit;
	std::atomic<int>* fAsked;
	std::atomic<int>* fDeleted;
};

}	// namespace

TEST(ApplicationTest, WorksWithoutADisplay)
{
	ASSERT_EQ(getenv("DISPLAY") == NULL || getenv("DISPLAY")[0] == '\0', true);
	BApplication* app = new BApplication(kSignature);
	EXPECT_EQ(be_app, app);
	app_info info;
	ASSERT_EQ(be_app->GetAppInfo(&info), B_OK);
	char executable[PATH_MAX] = {};
	ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
	EXPECT_STREQ(info.ref.path, executable);
	EXPECT_STREQ(info.signature, kSignature);
	delete app;
	EXPECT_EQ(be_app, nullptr);
}

TEST(ApplicationTest, ShowingAWindowWithoutADisplayEndsTheProgram)
{
	EXPECT_EXIT({
		new BApplication(kSignature);
		BWindow* window = new BWindow(BRect(0, 0, 99, 99), "x", B_TITLED_WINDOW, 0);
		window->Show();
	}, ::testing::ExitedWithCode(1), "^[^ ]+: cannot open display");
}

TEST(ApplicationTest, QuitRequestClosesEveryWindowAndEndsRun)
{
	BApplication* app = new BApplication(kSignature);
	std::atomic<int> asked{0}, deleted{0};
	// The first window posts another quit request while agreeing, as a
	// setup window does; it must change nothing.
	new CountingWindow(true, &asked, &deleted, true);
	new CountingWindow(true, &asked, &deleted);
	EXPECT_EQ(app->CountWindows(), 2);

	harness::AppRunner runner;
	app->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return runner.Finished(); }))
		<< "Run did not return after B_QUIT_REQUESTED";
	EXPECT_EQ(asked, 2);
	EXPECT_EQ(deleted, 2);
	EXPECT_EQ(app->CountWindows(), 0);
	runner.Stop();
	delete app;
}

TEST(ApplicationTest, AWindowThatRefusesKeepsTheApplicationRunning)
{
	BApplication* app = new BApplication(kSignature);
	std::atomic<int> asked{0}, deleted{0};
	CountingWindow* refusing = new CountingWindow(false, &asked, &deleted);

	harness::AppRunner runner;
	app->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return asked == 1; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(runner.Finished());
	EXPECT_EQ(deleted, 0);

	ASSERT_TRUE(refusing->Lock());
	refusing->Quit();
	EXPECT_EQ(deleted, 1);
	EXPECT_TRUE(runner.Stop());
	delete app;
}

// A build thread reads GetAppInfo under the application's lock while main may
// be deleting the application after Run: the deletion waits for that lock,
// and afterwards locking the stale pointer fails instead of touching it.
TEST(ApplicationTest, RunWaitsForALooperThatIsStillBeingDeleted)
{
	// As a window closed by its close box while the application quits: the
	// process must not exit while the window closes its display connection.
	class SlowToDeleteLooper : public BLooper {
	public:
		SlowToDeleteLooper(std::atomic<bool>* deleting, std::atomic<bool>* deleted)
			: fDeleting(deleting), fDeleted(deleted) {}
		~SlowToDeleteLooper() override
		{
			*fDeleting = true;
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
			*fDeleted = true;
		}

	private:
		std::atomic<bool>* fDeleting;
		std::atomic<bool>* fDeleted;
	};
	BApplication* app = new BApplication(kSignature);
	std::atomic<bool> deleting{false}, deleted{false};
	SlowToDeleteLooper* looper = new SlowToDeleteLooper(&deleting, &deleted);
	looper->Lock();
	looper->Run();
	looper->Unlock();
	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return deleting.load(); }));

	app->PostMessage(B_QUIT_REQUESTED);
	app->Run();
	EXPECT_TRUE(deleted) << "Run returned while a looper's thread was still deleting it";
	delete app;
}

TEST(ApplicationTest, DeletingWaitsForAThreadThatHoldsTheLock)
{
	BApplication* app = new BApplication(kSignature);
	BMessenger toApp(app);
	ASSERT_TRUE(app->Lock());

	std::atomic<bool> deleted{false};
	std::thread deleter([&] {
		delete app;
		deleted = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_FALSE(deleted) << "the application was deleted while another thread held its lock";
	app_info info;
	EXPECT_EQ(app->GetAppInfo(&info), B_OK);
	app->Unlock();

	deleter.join();
	EXPECT_TRUE(deleted);
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(toApp.LockTarget());
}
