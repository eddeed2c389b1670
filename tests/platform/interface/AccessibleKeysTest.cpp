// SPDX-License-Identifier: MIT
// Keys offered to the assistive tools that listen for them, on the headless
// display, with a private session bus and accessibility registry and a
// keystroke listener registered there as a screen reader registers.
#include <TextControl.h>

#include "KitTest.h"

#include <TestSupport.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

class AccessibleKeysTest : public KitTest {
protected:
	void SetUp() override
	{
		chmod(fRuntime.Path().c_str(), 0700);
		fBus = std::make_unique<AccessibilityBus>("", fRuntime.Path());
		ASSERT_TRUE(fBus->Ready()) << fBus->Problem();
		// The bridge finds the accessibility bus through the session bus once
		// the first window shows.
		setenv("DBUS_SESSION_BUS_ADDRESS", fBus->SessionAddress().c_str(), 1);
		unsetenv("AT_SPI_BUS_ADDRESS");
		unsetenv("NO_AT_BRIDGE");
		KitTest::SetUp();
	}

	ScratchFolder fRuntime;
	std::unique_ptr<AccessibilityBus> fBus;
};

}	// namespace

TEST_F(AccessibleKeysTest, AListenerHearsEveryKeyAndTheOneItKeepsNeverReachesTheField)
{
	Process listener({KEY_LISTENER_PATH, "consume", "q"},
		{{"DBUS_SESSION_BUS_ADDRESS", fBus->SessionAddress()}});
	ASSERT_TRUE(harness::WaitFor([&] { return !listener.Output().empty() || !listener.Running(); },
		15)) << "the listener did not start";
	ASSERT_EQ(listener.Output(), "listening\n") << listener.Errors();

	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 419, 149), "Keys");
	BTextControl* field = new BTextControl(BRect(10, 10, 309, 33), "input", "Input:", "", NULL);
	window->AddChild(field);
	ShowAndWait(window);
	harness::Click(field, BPoint(200, 10));
	// Keys are offered once the bridge is on the bus and has counted the
	// listeners: End, which does nothing in the empty field, until one is heard.
	ASSERT_TRUE(harness::WaitFor([&] {
		harness::Key("End");
		return listener.Output().find("pressed End\n") != std::string::npos;
	}, 20)) << "no key reached the listener";

	harness::Type("aqb");
	ASSERT_TRUE(harness::WaitFor([&] {
		return listener.Output().find("pressed b\n") != std::string::npos;
	}, 10)) << "the listener heard:\n" << listener.Output();
	std::string heard = listener.Output();
	EXPECT_LT(heard.find("pressed a\n"), heard.find("pressed q\n"));
	EXPECT_LT(heard.find("pressed q\n"), heard.find("pressed b\n"));
	std::string text;
	EXPECT_TRUE(harness::WaitFor([&] {
		harness::WithLocked(window, [&] { text = field->Text(); });
		return text == "ab";
	}, 5)) << "the field holds \"" << text << "\"; the key the listener kept reached it";
	listener.Kill();
}
