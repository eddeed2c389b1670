// SPDX-License-Identifier: MIT
// A fixture for window tests: an application object per test, and every
// window still open closed at the end.
#ifndef TESTS_INTERFACE_KIT_TEST_H
#define TESTS_INTERFACE_KIT_TEST_H

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "Harness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

class KitTest : public ::testing::Test {
protected:
	void SetUp() override { fApplication = new BApplication("application/x-vnd.kit-test"); }

	void TearDown() override
	{
		for (int32 i = fApplication->CountWindows() - 1; i >= 0; i--) {
			BWindow* window = fApplication->WindowAt(i);
			if (window != NULL && BMessenger(window).LockTarget())
				window->Quit();
		}
		delete fApplication;
	}

	BApplication* fApplication = nullptr;
};

/// A dialog-like window that records the codes of the messages it handles.
class RecordingWindow : public BWindow {
public:
	explicit RecordingWindow(BRect frame = BRect(100, 100, 399, 249),
			const char* title = "Recording")
		:
		BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
			B_CURRENT_WORKSPACE)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fReceived.push_back(message->what);
		}
		BWindow::MessageReceived(message);
	}

	std::vector<uint32> Received()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fReceived;
	}

	bool WaitForCount(size_t count, double seconds = 5.0)
	{
		return harness::WaitFor([&] { return Received().size() >= count; }, seconds);
	}

private:
	std::mutex fMutex;
	std::vector<uint32> fReceived;
};

/// Shows the window and waits until it is drawn and has the focus.
inline void
ShowAndWait(BWindow* window)
{
	window->Show();
	ASSERT_TRUE(harness::WaitUntilOnScreen(window)) << "the window never appeared on screen";
	ASSERT_TRUE(harness::WaitUntilActive(window)) << "the window never got the focus";
}

#endif
