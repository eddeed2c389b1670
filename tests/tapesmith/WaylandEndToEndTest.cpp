// SPDX-License-Identifier: MIT
// The real tapesmith binary as a native Wayland client of a private headless
// sway, at scale 1 and 2, driven only through its windows with the
// compositor's input (wtype, sway's cursor commands), as a user would.

#include <SetupDriver.h>
#include <SwaySession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace xsession;
using wsession::SwayInput;
using wsession::SwayServer;

namespace {

class WaylandEndToEnd : public testing::TestWithParam<int> {
protected:
	void SetUp() override
	{
		std::string unavailable = SwayServer::Unavailable();
		if (!unavailable.empty())
			GTEST_SKIP() << "sway cannot run here: " << unavailable;
		// The same desktop of 1024 x 768 layout pixels at every scale.
		fServer = std::make_unique<SwayServer>(1024 * GetParam(), 768 * GetParam(), GetParam());
		ASSERT_TRUE(fServer->Ready()) << fServer->Problem();
		fInput = new SwayInput(*fServer);
		// Positions are the layout's pixels on Wayland, whatever the scale.
		fDriver = std::make_unique<SetupDriver>(std::unique_ptr<Input>(fInput), 1);
		fBoot = fScratch.Path() + "/boot";
		fBin = fScratch.Path() + "/bin";
		mkdir(fBoot.c_str(), 0700);
		mkdir(fBin.c_str(), 0700);
	}

	// Starts the app; without a session bus given, with no accessibility bridge.
	void Start(const std::string& sessionBus = "")
	{
		const char* path = getenv("PATH");
		Environment environment = fServer->ClientEnvironment();
		environment.insert(environment.end(), {{"TAPESMITH_BOOT", fBoot},
			{"HOME", fScratch.Path()}, {"NO_AT_BRIDGE", sessionBus.empty() ? "1" : "\x01"},
			{"DBUS_SESSION_BUS_ADDRESS", sessionBus.empty() ? "\x01" : sessionBus},
			{"AT_SPI_BUS_ADDRESS", "\x01"},
			{"PATH", fBin + ":" + (path != NULL ? path : "/usr/bin:/bin")}});
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH}, environment,
			fScratch.Path());
		ASSERT_TRUE(fDriver->WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
			<< fApp->Errors();
	}

	void FakeTool(const std::string& name, const std::string& script)
	{
		WriteFile(fBin + "/" + name, "#!/bin/sh\n" + script, true);
	}

	SwayInput::View ViewOf(const std::string& id)
	{
		for (const SwayInput::View& view : fInput->Views()) {
			if (view.id == id)
				return view;
		}
		return SwayInput::View();
	}

	std::unique_ptr<SwayServer> fServer;
	SwayInput* fInput = nullptr;
	std::unique_ptr<SetupDriver> fDriver;
	ScratchFolder fScratch;
	std::string fBoot;
	std::string fBin;
	std::unique_ptr<Process> fApp;
};

// The setup window opens at its layout's size, drawn at the output's scale,
// with the keyboard in the source field; a build typed and clicked through
// it makes a working program, and the progress window and its Close button
// work with the pointer.
TEST_P(WaylandEndToEnd, BuildsAWorkingProgramThroughTheWindows)
{
	Start();
	std::string setup = fDriver->SetupWindow();
	ASSERT_TRUE(fInput->WaitForFocus(setup)) << "the setup window did not get the keyboard";
	SwayInput::View view = ViewOf(setup);
	EXPECT_TRUE(view.floating) << "a window of fixed size should float, not tile";
	EXPECT_EQ(view.width, 326);
	EXPECT_EQ(view.height, 283);
	Image shown;
	ASSERT_TRUE(fInput->Snapshot(setup, &shown));
	EXPECT_EQ(shown.width, view.width * GetParam()) << "not drawn at the output's scale";
	EXPECT_TRUE(shown.Contains(0, 0, 0)) << "no text in the setup window";

	// Typed at once: the source field has the keyboard from the start.
	std::string output = fScratch.Path() + "/hello";
	fInput->Type(HELLO_BF);
	fInput->Key("Tab");
	fInput->Key("Tab");
	fInput->Type(output);
	fDriver->ClickOK();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window; " << fApp->Errors();
	EXPECT_TRUE(ViewOf(progress).floating) << "the progress window should float over its owner";
	ASSERT_TRUE(fDriver->CloseProgress(progress)) << fApp->Errors();
	ProgramRun run = RunProgram({output});
	EXPECT_EQ(run.output, "Hello World!\n");
	ASSERT_TRUE(fDriver->CancelUntilEnded(*fApp)) << "tapesmith did not end after Cancel";
	EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
}

// A failing compile shows its alert over the progress window; Return closes
// it, and the output is left as it was.
TEST_P(WaylandEndToEnd, FailedBuildShowsTheAlert)
{
	FakeTool("gcc", "echo 'bf.cpp:1:1: error: the compiler is broken' >&2\nexit 1\n");
	std::string output = fScratch.Path() + "/existing";
	WriteFile(output, "an earlier build");
	Start();
	std::string progress = fDriver->StartBuild(HELLO_BF, output);
	ASSERT_NE(progress, "") << fApp->Errors();
	std::string alert = fInput->WaitForWindow(kAlertTitle, 60);
	ASSERT_NE(alert, "") << "a failed build showed no alert; " << fApp->Errors();
	EXPECT_TRUE(ViewOf(alert).floating);
	EXPECT_TRUE(fInput->WaitForFocus(alert)) << "the alert did not get the keyboard";
	fInput->Key("Return");
	ASSERT_TRUE(fInput->WaitForNoWindow(kAlertTitle)) << "Return left the alert open";

	// The compositor shows the window again at its next frame.
	Image shown;
	bool red = false;
	for (double deadline = MonotonicSeconds() + 5; !red && MonotonicSeconds() < deadline;) {
		ASSERT_TRUE(fInput->Snapshot(progress, &shown));
		red = shown.Contains(220, 0, 0);
	}
	EXPECT_TRUE(red) << "no red marker in the progress window";
	EXPECT_EQ(ReadFile(output), "an earlier build");
	ASSERT_TRUE(fDriver->CloseProgress(progress));
	ASSERT_TRUE(fDriver->CancelUntilEnded(*fApp));
	EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
}

// With an input method that the compositor relays to the app (fcitx5's
// Wayland frontend, holding the keyboard), typed text goes through it: keys
// it leaves alone come back as keys, and what it composes shows in the field
// until it commits it. Its Unicode mode composes "U+e9" from Ctrl+Shift+U
// and "e9", and commits "é" on Space, which only the input method makes of
// those keys: the path built from them names the source that exists.
TEST_P(WaylandEndToEnd, TypedTextGoesThroughARunningInputMethod)
{
	std::string source = fScratch.Path() + "/h\u00e9llo.bf";
	WriteFile(source, ReadFile(HELLO_BF));
	std::string output = fScratch.Path() + "/hello";
	Start();
	std::string setup = fDriver->SetupWindow();
	ASSERT_TRUE(fInput->WaitForFocus(setup)) << "the setup window did not get the keyboard";
	// Typed before the input method holds the keyboard: the keys it hands
	// back come after the compositor's own clicks and keys.
	fDriver->TypeOutput(output);
	fDriver->TypeInput(fScratch.Path() + "/h");
	mkdir((fScratch.Path() + "/im").c_str(), 0700);
	Environment environment = fServer->ClientEnvironment();
	environment.insert(environment.end(), {{"HOME", fScratch.Path() + "/im"},
		{"DBUS_SESSION_BUS_ADDRESS", "\x01"}, {"LC_ALL", "C.UTF-8"}});
	Process method({"fcitx5", "--disable=all", "--enable=wayland,waylandim,keyboard,unicode",
		"--verbose=waylandim=5"}, environment);
	// Activated by the compositor for the field that has the keyboard.
	double deadline = MonotonicSeconds() + 15;
	while (method.Errors().find("ACTIVATE") == std::string::npos && method.Running()
			&& MonotonicSeconds() < deadline)
		Pause(0.05);
	ASSERT_NE(method.Errors().find("ACTIVATE"), std::string::npos)
		<< "fcitx5 was not activated for the field; " << method.Errors();

	// The window as it stays once the typed keys are drawn.
	Image typed, shown;
	ASSERT_TRUE(fInput->Snapshot(setup, &typed));
	for (deadline = MonotonicSeconds() + 5; MonotonicSeconds() < deadline; typed = shown) {
		Pause(0.2);
		ASSERT_TRUE(fInput->Snapshot(setup, &shown));
		if (shown.rgb == typed.rgb)
			break;
	}
	fInput->Key("ctrl+shift+u");
	fInput->Type("e9");
	bool composing = false;
	for (deadline = MonotonicSeconds() + 5; !composing && MonotonicSeconds() < deadline;) {
		ASSERT_TRUE(fInput->Snapshot(setup, &shown));
		composing = shown.rgb != typed.rgb;
	}
	EXPECT_TRUE(composing) << "the field did not show the text being composed";
	fInput->Key("space");
	fInput->Type("llo.bf");
	// Return, not a click on OK, which would overtake the keys.
	fDriver->PressReturn();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "Return opened no \"Compiler\" window; " << fApp->Errors();
	ASSERT_TRUE(fDriver->CloseProgress(progress)) << fApp->Errors();
	EXPECT_EQ(RunProgram({output}).output, "Hello World!\n")
		<< "the build did not read " << source;
	EXPECT_NE(method.Errors().find("U+e9"), std::string::npos)
		<< "the keys did not go through fcitx5; " << method.Errors();
	EXPECT_TRUE(method.Running()) << "fcitx5 ended: " << method.Errors();
	ASSERT_TRUE(fDriver->CancelUntilEnded(*fApp));
	EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
}

// The fields paste what another program copied, its first line only, and
// copy to the clipboard and the primary selection for others, with the
// compositor's own clipboard tools on the other side.
TEST_P(WaylandEndToEnd, FieldsShareTheClipboardAndThePrimarySelection)
{
	Start();
	std::string setup = fDriver->SetupWindow();
	ASSERT_TRUE(fInput->WaitForFocus(setup));
	auto paste = [&](const std::vector<std::string>& options) {
		std::vector<std::string> argv = {"wl-paste", "--no-newline"};
		argv.insert(argv.end(), options.begin(), options.end());
		return fInput->Run(argv);
	};
	// What the field holds, as its copy to the clipboard shows it.
	auto fieldText = [&]() {
		fInput->Key("ctrl+a");
		fInput->Key("ctrl+c");
		return paste({});
	};
	// wl-copy stays to serve the text, away from the output that Run reads.
	auto copy = [&](const std::vector<std::string>& arguments) {
		std::vector<std::string> argv = {"sh", "-c", "exec wl-copy \"$@\" >/dev/null 2>&1",
			"sh"};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		int status;
		fInput->Run(argv, &status);
		return status;
	};
	ASSERT_EQ(copy({"--", "/from/another/program.bf\nsecond line"}), 0) << "wl-copy failed";
	// wl-copy's server offers the text a moment after wl-copy returns.
	double offered = MonotonicSeconds() + 10;
	while (paste({}) != "/from/another/program.bf\nsecond line" && MonotonicSeconds() < offered)
		Pause(0.05);
	// The app learns of the new selection from its own event, which may come
	// after wl-paste has seen it: a paste that found the old one is tried again.
	double deadline = MonotonicSeconds() + 10;
	std::string text;
	do {
		fInput->Key("ctrl+a");
		fInput->Key("ctrl+v");
		text = fieldText();
	} while (text != "/from/another/program.bf" && MonotonicSeconds() < deadline);
	EXPECT_EQ(text, "/from/another/program.bf") << "the paste did not arrive as its first line";

	// Select All also offers the text as the primary selection.
	copy({"--primary", "--clear"});
	fInput->Key("ctrl+a");
	deadline = MonotonicSeconds() + 10;
	while (paste({"--primary"}) != "/from/another/program.bf" && MonotonicSeconds() < deadline)
		Pause(0.05);
	EXPECT_EQ(paste({"--primary"}), "/from/another/program.bf");
	EXPECT_TRUE(fApp->Running()) << fApp->Errors();
}

// The right button opens the editing menu as a popup at the pointer, whose
// Select All offers the field's text as the primary selection; a press
// outside closes it.
TEST_P(WaylandEndToEnd, TheFieldsMenuOpensAtThePointer)
{
	Start();
	std::string setup = fDriver->SetupWindow();
	ASSERT_TRUE(fInput->WaitForFocus(setup));
	fInput->Type("/typed/in/the/field.bf");
	SwayInput::View view = ViewOf(setup);
	// In the source field, then on Select All, the menu's last row.
	int x = view.x + view.width / 2 + 50, y = view.y + 39;
	auto press = [&](const char* button, int atX, int atY) {
		fInput->Run({"swaymsg", "seat - cursor set " + std::to_string(atX) + " "
			+ std::to_string(atY)});
		fInput->Run({"swaymsg", std::string("seat - cursor press ") + button});
		fInput->Run({"swaymsg", std::string("seat - cursor release ") + button});
	};
	press("button3", x, y);
	Pause(0.5);
	press("button1", x + 40, y + 134);
	double deadline = MonotonicSeconds() + 10;
	std::string primary;
	do {
		primary = fInput->Run({"wl-paste", "--primary", "--no-newline"});
	} while (primary != "/typed/in/the/field.bf" && MonotonicSeconds() < deadline);
	EXPECT_EQ(primary, "/typed/in/the/field.bf") << "the menu's Select All did not select";

	// Opened again, the menu goes with a press outside it, and the window
	// still takes keys.
	press("button3", x, y);
	Pause(0.5);
	press("button1", view.x + 10, view.y + view.height - 5);
	fInput->Focus(setup);
	fInput->Key("ctrl+a");
	fInput->Type("/after/the/menu.bf");
	fInput->Key("ctrl+a");
	deadline = MonotonicSeconds() + 10;
	do {
		primary = fInput->Run({"wl-paste", "--primary", "--no-newline"});
	} while (primary != "/after/the/menu.bf" && MonotonicSeconds() < deadline);
	EXPECT_EQ(primary, "/after/the/menu.bf") << "the menu kept the keyboard";
}

// The compositor's close request for the setup window, made while the
// field's menu is open, closes the menu and the window, which ends the app.
TEST_P(WaylandEndToEnd, ClosingTheSetupWindowWithItsMenuOpenEndsTheApp)
{
	Start();
	std::string setup = fDriver->SetupWindow();
	SwayInput::View view = ViewOf(setup);
	fInput->Run({"swaymsg", "seat - cursor set " + std::to_string(view.x + view.width / 2 + 50)
		+ " " + std::to_string(view.y + 39)});
	fInput->Run({"swaymsg", "seat - cursor press button3"});
	fInput->Run({"swaymsg", "seat - cursor release button3"});
	Pause(0.5);
	fInput->Run({"swaymsg", "[con_id=" + setup + "] kill"});
	ASSERT_TRUE(fApp->Wait(10)) << "the close request was lost while the menu was open";
	EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
}

// Browse opens GTK's chooser as a Wayland client above the setup window
// (exported to it through xdg-foreign), and the chosen path fills the field.
TEST_P(WaylandEndToEnd, BrowseOpensTheChooserAboveTheSetupWindow)
{
	std::string tools = fBoot + "/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	std::string source = fScratch.Path() + "/source.bf";
	WriteFile(source, ReadFile(HELLO_BF));
	Start();
	fDriver->ClickBrowseInput();
	std::string open = fInput->WaitForWindow("Open BF Source", 30);
	ASSERT_NE(open, "") << "Browse opened no file dialog; " << fApp->Errors();
	EXPECT_TRUE(ViewOf(open).floating) << "the chooser is not a dialog over its owner";
	ASSERT_TRUE(fInput->WaitForFocus(open)) << "the chooser did not get the keyboard";
	// GTK's chooser here leaves a virtual keyboard's Return to its location
	// field, so the path is typed and Open, at the right of its header
	// bar, clicked.
	fInput->Type(source);
	SwayInput::View chooser = ViewOf(open);
	double deadline = MonotonicSeconds() + 20;
	do {
		Pause(0.5);
		fInput->Click(open, chooser.width - 48, 22);
	} while (!fInput->WaitForNoWindow("Open BF Source", 1) && MonotonicSeconds() < deadline);
	ASSERT_TRUE(fInput->WaitForNoWindow("Open BF Source", 0))
		<< "the open dialog did not take " << source;
	ASSERT_TRUE(fApp->WaitForNoChildren(30)) << "the file dialog did not end";
	fInput->Focus(fDriver->SetupWindow());
	fDriver->TypeOutput(fScratch.Path() + "/browsed");
	fDriver->ClickOK();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window after browsing";
	ASSERT_TRUE(fDriver->CloseProgress(progress));
	EXPECT_EQ(RunProgram({fScratch.Path() + "/browsed"}).output, "Hello World!\n");
}

// A build that ends while the user works in another program marks its
// window for attention (xdg-activation).
TEST_P(WaylandEndToEnd, ABuildEndingElsewhereAsksForAttention)
{
	FakeTool("gcc", "sleep 3\nexec /usr/bin/gcc \"$@\"\n");
	Start();
	std::string progress = fDriver->StartBuild(HELLO_BF, fScratch.Path() + "/hello");
	ASSERT_NE(progress, "") << fApp->Errors();
	// Another program's window takes the keyboard: GTK's chooser, alone.
	Environment chooserEnvironment = fServer->ClientEnvironment();
	chooserEnvironment.push_back({"HOME", fScratch.Path()});
	Process other({FILEDLG_PATH, "--open"}, chooserEnvironment);
	std::string chooser = fInput->WaitForWindow("Open BF Source", 30);
	ASSERT_NE(chooser, "") << other.Errors();
	ASSERT_TRUE(fInput->WaitForFocus(chooser));
	double deadline = MonotonicSeconds() + 30;
	while (!ViewOf(progress).urgent && MonotonicSeconds() < deadline)
		Pause(0.1);
	EXPECT_TRUE(ViewOf(progress).urgent) << "the finished build did not ask for attention";
	EXPECT_TRUE(Exists(fScratch.Path() + "/hello"));
}

// When the compositor goes mid-build, the app stops the build, says why in
// one sentence and ends with status 1.
TEST_P(WaylandEndToEnd, LostCompositorStopsTheBuildAndSaysWhy)
{
	std::string started = fScratch.Path() + "/started";
	FakeTool("gcc", "sleep 30 &\ntouch '" + started + "'\nwait\n");
	Start();
	ASSERT_NE(fDriver->StartBuild(HELLO_BF, fScratch.Path() + "/never"), "") << fApp->Errors();
	ASSERT_TRUE(WaitForFile(started, 20)) << "the slow gcc never started; " << fApp->Errors();

	std::string name = fServer->Name();
	fServer->Kill();
	ASSERT_TRUE(fApp->Wait(20)) << "tapesmith outlived its compositor; " << fApp->ThreadStates();
	EXPECT_EQ(fApp->ExitStatus(), 1) << fApp->Errors();
	std::string left;
	for (const FoundProcess& process : ProcessesLeftAfter(fApp->Pid(), 5))
		left += " " + process.name;
	EXPECT_EQ(left, "") << "processes of the build outlived the app";
	EXPECT_EQ(FolderEntries(fBoot + "/var/tmp"), std::vector<std::string>{});
	EXPECT_EQ(fApp->Errors(), "tapesmith: the build was abandoned because the connection to"
		" the Wayland display " + name + " was lost.\n");
}

// Every key goes first to the assistive tools that listen for keys, as a
// screen reader does through the accessibility bus: a listener hears each
// key typed with the compositor's keyboard, pressed and released, and the
// key it keeps for itself never reaches the field.
TEST_P(WaylandEndToEnd, KeysGoFirstToTheAssistiveToolsThatListen)
{
	ScratchFolder runtime;
	chmod(runtime.Path().c_str(), 0700);
	AccessibilityBus bus("", runtime.Path());
	ASSERT_TRUE(bus.Ready()) << bus.Problem();
	Process listener({KEY_LISTENER_PATH, "consume", "q"},
		{{"DBUS_SESSION_BUS_ADDRESS", bus.SessionAddress()}, {"DISPLAY", "\x01"}});
	double deadline = MonotonicSeconds() + 15;
	while (listener.Output().empty() && listener.Running() && MonotonicSeconds() < deadline)
		Pause(0.05);
	ASSERT_EQ(listener.Output(), "listening\n") << "the listener did not register: "
		<< listener.Errors();
	Start(bus.SessionAddress());
	ASSERT_TRUE(fInput->WaitForFocus(fDriver->SetupWindow()));
	// The app offers keys once its bridge is on the bus and has counted the
	// listeners: End, which does nothing in the empty field, until one is heard.
	deadline = MonotonicSeconds() + 20;
	do
		fInput->Key("End");
	while (listener.Output().find("pressed End\n") == std::string::npos
		&& MonotonicSeconds() < deadline);
	ASSERT_NE(listener.Output().find("pressed End\n"), std::string::npos)
		<< "no key reached the listener; " << fApp->Errors();

	fInput->Type("aqb");
	deadline = MonotonicSeconds() + 10;
	while (listener.Output().find("released b\n") == std::string::npos
		&& MonotonicSeconds() < deadline)
		Pause(0.05);
	std::string heard = listener.Output();
	for (const char* key : {"pressed a\n", "released a\n", "pressed q\n", "released q\n",
			"pressed b\n", "released b\n"}) {
		SCOPED_TRACE(key);
		EXPECT_NE(heard.find(key), std::string::npos) << "the listener heard:\n" << heard;
	}
	EXPECT_LT(heard.find("pressed a\n"), heard.find("pressed q\n"));
	EXPECT_LT(heard.find("pressed q\n"), heard.find("pressed b\n"));

	// What the field holds, as its copy to the clipboard shows it.
	fInput->Key("ctrl+a");
	fInput->Key("ctrl+c");
	std::string text;
	deadline = MonotonicSeconds() + 10;
	while ((text = fInput->Run({"wl-paste", "--no-newline"})) != "ab"
		&& MonotonicSeconds() < deadline)
		Pause(0.05);
	EXPECT_EQ(text, "ab") << "the key the listener kept reached the field";
	EXPECT_TRUE(fApp->Running()) << fApp->Errors();
	listener.Kill();
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandEndToEnd, testing::Values(1, 2),
	[](const testing::TestParamInfo<int>& info) {
		return "Scale" + std::to_string(info.param);
	});

}
