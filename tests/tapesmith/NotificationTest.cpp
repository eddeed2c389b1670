// SPDX-License-Identifier: MIT
// The real tapesmith binary and the desktop's notification service: dunst
// on a private session bus and Xvfb under openbox, and dbus-monitor, which
// sees every Notify call. A build that ends while the user works in another
// program is told of in a notification that brings its window back; one
// that ends under their eyes is not; without a service nothing changes.

#include <SetupDriver.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace xsession;

namespace {

// A session bus that starts no service of its own accord, so that the
// services the test starts are the only ones, and that a monitor may watch.
const char* const kBusConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A click on a notification invokes its default action.
const char* const kDunstConfiguration = R"([global]
    mouse_left_click = do_action, close_current
    follow = none
)";

class Notifications : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fDisplay.Ready()) << fDisplay.Problem();
		fWindowManager = std::make_unique<WindowManager>(fDisplay.Name());
		ASSERT_TRUE(fWindowManager->Ready()) << "openbox did not start";

		WriteFile(fScratch.Path() + "/bus.conf", kBusConfiguration);
		fBus = std::make_unique<Process>(std::vector<std::string>{"dbus-daemon",
			"--config-file=" + fScratch.Path() + "/bus.conf", "--nofork", "--nopidfile",
			"--print-address=1"});
		for (int i = 0; i < 500 && fBusAddress.empty() && fBus->Running(); i++) {
			std::string output = fBus->Output();
			if (output.find('\n') != std::string::npos)
				fBusAddress = output.substr(0, output.find('\n'));
			else
				usleep(20000);
		}
		ASSERT_FALSE(fBusAddress.empty()) << "dbus-daemon printed no address: "
			<< fBus->Errors();
		fMonitor = std::make_unique<Process>(std::vector<std::string>{"dbus-monitor",
			"--address", fBusAddress, "interface='org.freedesktop.Notifications'"});
		ASSERT_TRUE(WaitForMonitor()) << "dbus-monitor did not start: " << fMonitor->Errors();
		mkdir((fScratch.Path() + "/bin").c_str(), 0700);
	}

	// Starts dunst on the bus and waits until it owns the service's name.
	void StartNotificationService()
	{
		WriteFile(fScratch.Path() + "/dunstrc", kDunstConfiguration);
		fService = std::make_unique<Process>(std::vector<std::string>{"dunst", "-config",
			fScratch.Path() + "/dunstrc"}, Environment{{"DISPLAY", fDisplay.Name()},
				{"DBUS_SESSION_BUS_ADDRESS", fBusAddress}});
		bool owned = false;
		for (int i = 0; i < 100 && !owned && fService->Running(); i++, usleep(100000)) {
			owned = RunOnDisplay({"dbus-send", "--bus=" + fBusAddress,
				"--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
				"org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"},
				fDisplay.Name()).find("true") != std::string::npos;
		}
		ASSERT_TRUE(owned) << "dunst did not take the notification service: "
			<< fService->Errors();
	}

	void StartApp()
	{
		const char* path = getenv("PATH");
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH},
			Environment{{"DISPLAY", fDisplay.Name()}, {"DBUS_SESSION_BUS_ADDRESS", fBusAddress},
				{"TAPESMITH_BOOT", fScratch.Path() + "/boot"}, {"HOME", fScratch.Path()},
				{"NO_AT_BRIDGE", "1"},
				{"PATH", fScratch.Path() + "/bin:" + (path != NULL ? path : "/usr/bin:/bin")}},
			fScratch.Path());
		ASSERT_TRUE(fDriver.WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
			<< fApp->Errors();
	}

	// The monitor answers its own start with the bus's NameAcquired signal.
	bool WaitForMonitor()
	{
		for (int i = 0; i < 250; i++, usleep(20000)) {
			if (fMonitor->Output().find("NameAcquired") != std::string::npos)
				return true;
		}
		return false;
	}

	// Everything the monitor saw of the Notify calls so far.
	std::string NotifyCalls() const
	{
		std::string output = fMonitor->Output();
		size_t at = output.find("member=Notify");
		return at == std::string::npos ? "" : output.substr(at);
	}

	// Waits for a whole Notify call: dbus-monitor prints its arguments a
	// line each after the member, and the last, the expiry, is the only
	// int32 at the top level.
	bool WaitForNotifyCall(double seconds = 30) const
	{
		for (int i = 0; i < seconds * 10; i++, usleep(100000)) {
			if (NotifyCalls().find("\n   int32 ") != std::string::npos)
				return true;
		}
		return false;
	}

	void FakeTool(const std::string& name, const std::string& script) const
	{
		WriteFile(fScratch.Path() + "/bin/" + name, "#!/bin/sh\n" + script, true);
	}

	// Starts another program's window and gives it the keyboard.
	std::string WorkElsewhere()
	{
		fElsewhere = std::make_unique<Process>(std::vector<std::string>{"xmessage", "-title",
			"Elsewhere", "other work"}, Environment{{"DISPLAY", fDisplay.Name()}});
		std::string window = fDriver.Keys().WaitForWindow("Elsewhere");
		EXPECT_NE(window, "") << "xmessage showed no window";
		fDriver.Keys().Xdotool({"windowactivate", "--sync", window});
		EXPECT_TRUE(fDriver.Keys().WaitForFocus(window)) << "the other program got no keyboard";
		return window;
	}

	// Starts a build that takes a moment: gcc waits first, then runs or fails.
	std::string StartBuild(const std::string& output, bool fails)
	{
		FakeTool("gcc", fails ? "sleep 2\necho 'bf.cpp:1:1: error: no compiler' >&2\nexit 1\n"
			: "sleep 2\nexec /usr/bin/gcc \"$@\"\n");
		fDriver.TypeInput(HELLO_BF);
		fDriver.TypeOutput(output);
		fDriver.ClickOK();
		return fDriver.WaitForProgress();
	}

	void Quit()
	{
		EXPECT_TRUE(fDriver.CancelUntilEnded(*fApp)) << "tapesmith did not end after Cancel";
		EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
	}

	XvfbServer fDisplay{1280, 800};
	ScratchFolder fScratch;
	SetupDriver fDriver{fDisplay.Name()};
	std::unique_ptr<WindowManager> fWindowManager;
	std::unique_ptr<Process> fBus;
	std::string fBusAddress;
	std::unique_ptr<Process> fMonitor;
	std::unique_ptr<Process> fService;
	std::unique_ptr<Process> fApp;
	std::unique_ptr<Process> fElsewhere;
};

}	// namespace

TEST_F(Notifications, ABuildThatEndsElsewhereIsToldOfAndItsNotificationBringsTheWindowBack)
{
	StartNotificationService();
	StartApp();

	// Under the user's eyes: no notification.
	std::string progress = StartBuild(fScratch.Path() + "/watched", false);
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ASSERT_TRUE(fDriver.CloseProgress(progress));
	usleep(1000000);
	EXPECT_EQ(NotifyCalls(), "") << "a build the user watched was told of";

	std::string output = fScratch.Path() + "/built elsewhere";
	progress = StartBuild(output, false);
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	WorkElsewhere();
	ASSERT_TRUE(WaitForNotifyCall()) << "the build ended elsewhere, and nothing was told";
	std::string call = NotifyCalls();
	EXPECT_NE(call.find("string \"tapesmith\""), std::string::npos) << call;
	EXPECT_NE(call.find("string \"Build finished\""), std::string::npos) << call;
	EXPECT_NE(call.find("string \"" + output + "\""), std::string::npos) << call;
	EXPECT_NE(call.find("string \"image-data\""), std::string::npos) << "no icon: " << call;
	EXPECT_NE(call.find("string \"default\""), std::string::npos) << call;

	// A click on the notification: its window comes back with the keyboard.
	std::string shown;
	for (int i = 0; i < 100 && shown.empty(); i++, usleep(100000)) {
		shown = fDriver.Keys().Xdotool({"search", "--onlyvisible", "--class", "Dunst"});
		shown = shown.substr(0, shown.find('\n'));
	}
	ASSERT_NE(shown, "") << "dunst showed no notification";
	fDriver.Keys().Click(shown, 20, 10);
	EXPECT_TRUE(fDriver.Keys().WaitForFocus(progress))
		<< "the notification did not bring the build's window back";
	EXPECT_TRUE(Exists(output));
	ASSERT_TRUE(fDriver.CloseProgress(progress));
	Quit();
}

TEST_F(Notifications, WithoutANotificationServiceTheFailureIsShownAsEver)
{
	StartApp();
	std::string output = fScratch.Path() + "/failed";
	std::string progress = StartBuild(output, true);
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	WorkElsewhere();
	std::string failure = fDriver.Keys().WaitForWindow(kAlertTitle, 20);
	ASSERT_NE(failure, "") << "the failed build showed no alert";
	ASSERT_TRUE(WaitForNotifyCall()) << "the app did not try the notification service";
	EXPECT_NE(NotifyCalls().find("string \"The build failed at \u201cCompiling\u201d.\""),
		std::string::npos) << NotifyCalls();
	fDriver.Keys().Focus(failure);
	fDriver.Keys().Key("space");
	EXPECT_TRUE(fDriver.Keys().WaitForNoWindow(kAlertTitle));
	ASSERT_TRUE(fDriver.CloseProgress(progress));
	Quit();
	EXPECT_EQ(fApp->Errors(), "");
}
