// SPDX-License-Identifier: MIT
// The real tapesmith binary among the desktop's programs: under a window
// manager (openbox) on a private Xvfb, what its windows tell the window
// manager, which window stays in front, where the keyboard goes, and how the
// windows grow on a HiDPI screen.

#include <FrameLines.h>
#include <SetupDriver.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace xsession;

namespace {

// The app on a display, with its files in a scratch folder of its own.
class App {
public:
	App(const std::string& display, const ScratchFolder& scratch, double scale = 1)
		:
		fDriver(display, scale)
	{
		std::string bin = scratch.Path() + "/bin";
		mkdir(bin.c_str(), 0700);
		const char* path = getenv("PATH");
		fProcess = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH},
			Environment{{"DISPLAY", display}, {"TAPESMITH_BOOT", scratch.Path() + "/boot"},
				{"HOME", scratch.Path()}, {"NO_AT_BRIDGE", "1"},
				{"PATH", bin + ":" + (path != NULL ? path : "/usr/bin:/bin")}},
			scratch.Path());
		fReady = fDriver.WaitForSetup();
	}

	bool Ready() const { return fReady; }
	SetupDriver& Driver() { return fDriver; }
	Process& Program() { return *fProcess; }

	/// Waits until the app runs no other program (the chooser, its shell): a
	/// setup window waiting for the chooser takes no input until then.
	bool WaitForNoChildren(double seconds = 30) { return fProcess->WaitForNoChildren(seconds); }
	const Input& Keys() const { return fDriver.Keys(); }

	/// When the setup window is missing: what the app's threads wait in, or
	/// how it ended, and what it wrote to its standard error.
	std::string Problem()
	{
		std::string state = fProcess->Running()
			? "tapesmith is still running (" + fProcess->ThreadStates() + ")"
			: "tapesmith ended with status " + std::to_string(fProcess->ExitStatus());
		return state + "; " + fProcess->Errors();
	}

	/// Cancel ends the app with status 0.
	void Quit()
	{
		EXPECT_TRUE(fDriver.CancelUntilEnded(*fProcess)) << "tapesmith did not end after Cancel";
		EXPECT_EQ(fProcess->ExitStatus(), 0) << fProcess->Errors();
	}

private:
	SetupDriver fDriver;
	std::unique_ptr<Process> fProcess;
	bool fReady = false;
};

class Desktop : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sDisplay = new XvfbServer(1280, 800);
		if (sDisplay->Ready())
			sWindowManager = new WindowManager(sDisplay->Name());
	}

	static void TearDownTestSuite()
	{
		delete sWindowManager;
		sWindowManager = nullptr;
		delete sDisplay;
		sDisplay = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(sDisplay->Ready()) << sDisplay->Problem();
		ASSERT_TRUE(sWindowManager != nullptr && sWindowManager->Ready())
			<< "openbox did not start";
		fApp = std::make_unique<App>(sDisplay->Name(), fScratch);
		ASSERT_TRUE(fApp->Ready()) << "the \"Compiler Setup\" window did not appear; "
			<< fApp->Problem();
		fSetup = fApp->Driver().SetupWindow();
	}

	// What xprop says of one of the window's properties.
	std::string Property(const std::string& window, const char* name) const
	{
		return RunOnDisplay({"xprop", "-id", window, name}, sDisplay->Name());
	}

	// The X window that window is transient for, as xdotool names windows
	// (in decimal), or "" for none.
	std::string TransientFor(const std::string& window) const
	{
		std::string answer = Property(window, "WM_TRANSIENT_FOR");
		size_t hash = answer.find("# ");
		if (hash == std::string::npos)
			return "";
		return std::to_string(strtoul(answer.c_str() + hash + 2, NULL, 16));
	}

	// Whether the window manager stacks above over below.
	bool StackedAbove(const std::string& above, const std::string& below) const
	{
		std::string answer = RunOnDisplay({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"},
			sDisplay->Name());
		std::vector<std::string> bottomToTop;
		for (size_t at = answer.find("0x"); at != std::string::npos; at = answer.find("0x", at + 2))
			bottomToTop.push_back(std::to_string(strtoul(answer.c_str() + at, NULL, 16)));
		int abovePlace = -1, belowPlace = -1;
		for (int i = 0; i < (int)bottomToTop.size(); i++) {
			if (bottomToTop[i] == above)
				abovePlace = i;
			if (bottomToTop[i] == below)
				belowPlace = i;
		}
		return abovePlace >= 0 && belowPlace >= 0 && abovePlace > belowPlace;
	}

	// Clicks an empty spot of the setup window, as a user bringing it to the front.
	void ClickSetupWindow() const
	{
		fApp->Keys().Click(fSetup, 8, 8);
		usleep(300000);
	}

	// The window's names and placement as the window manager reads them.
	void ExpectDesktopProperties(const std::string& window, const std::string& title) const
	{
		SCOPED_TRACE(title);
		EXPECT_NE(Property(window, "_NET_WM_NAME").find("(UTF8_STRING) = \"" + title + "\""),
			std::string::npos);
		EXPECT_NE(Property(window, "_NET_WM_ICON_NAME").find("(UTF8_STRING) = \"" + title + "\""),
			std::string::npos);
		// The locale that WM_NAME is written in is chosen before it is written.
		EXPECT_EQ(Property(window, "WM_LOCALE_NAME").find("= \"C\""), std::string::npos);
		std::string hints = Property(window, "WM_NORMAL_HINTS");
		EXPECT_NE(hints.find("program specified location"), std::string::npos) << hints;
		EXPECT_EQ(hints.find("user specified location"), std::string::npos) << hints;
	}

	// Whether the window asks for the user's attention, in both of the ways
	// window managers read.
	bool AsksForAttention(const std::string& window) const
	{
		bool urgent = Property(window, "WM_HINTS").find("urgency") != std::string::npos;
		bool demands = Property(window, "_NET_WM_STATE").find("_NET_WM_STATE_DEMANDS_ATTENTION")
			!= std::string::npos;
		EXPECT_EQ(urgent, demands) << "the urgency hint and the window state disagree";
		return urgent || demands;
	}

	// The window's _NET_WM_USER_TIME, or -1 when it has none.
	long UserTime(const std::string& window) const
	{
		std::string answer = Property(window, "_NET_WM_USER_TIME");
		size_t equals = answer.find("= ");
		return equals == std::string::npos ? -1 : strtol(answer.c_str() + equals + 2, NULL, 10);
	}

	// Starts another program's window and gives it the keyboard, as a user
	// who turns to other work.
	std::string WorkElsewhere()
	{
		fElsewhere = std::make_unique<Process>(std::vector<std::string>{"xmessage", "-title",
			"Elsewhere", "other work"}, Environment{{"DISPLAY", sDisplay->Name()}});
		std::string window = fApp->Keys().WaitForWindow("Elsewhere");
		EXPECT_NE(window, "") << "xmessage showed no window";
		fApp->Keys().Xdotool({"windowactivate", "--sync", window});
		EXPECT_TRUE(fApp->Keys().WaitForFocus(window)) << "the other program got no keyboard";
		return window;
	}

	// Starts a build whose compile takes a moment and then fails.
	std::string StartFailingBuild()
	{
		FakeTool("gcc", "sleep 2\necho 'bf.cpp:1:1: error: no compiler here' >&2\nexit 1\n");
		fApp->Driver().TypeInput(HELLO_BF);
		fApp->Driver().TypeOutput(fScratch.Path() + "/failed");
		fApp->Driver().ClickOK();
		return fApp->Driver().WaitForProgress();
	}

	// Replaces a tool the build runs with a shell script, found first on PATH.
	void FakeTool(const std::string& name, const std::string& script) const
	{
		WriteFile(fScratch.Path() + "/bin/" + name, "#!/bin/sh\n" + script, true);
	}

	static XvfbServer* sDisplay;
	static WindowManager* sWindowManager;
	ScratchFolder fScratch;
	std::unique_ptr<App> fApp;
	std::string fSetup;
	std::unique_ptr<Process> fElsewhere;
};

XvfbServer* Desktop::sDisplay = nullptr;
WindowManager* Desktop::sWindowManager = nullptr;

TEST_F(Desktop, TypingRightAfterStartFillsTheInputField)
{
	ExpectDesktopProperties(fSetup, kSetupTitle);
	// No click and no Tab first: once the window manager has given the window
	// the keyboard, the path goes where the app put the focus.
	ASSERT_TRUE(fApp->Keys().WaitForFocus(fSetup)) << "the window manager gave the setup window no focus";
	fApp->Keys().Type(HELLO_BF);
	std::string output = fScratch.Path() + "/typed";
	fApp->Driver().TypeOutput(output);
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "the typed path did not reach the input field";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	EXPECT_TRUE(Exists(output));
	fApp->Quit();
}

TEST_F(Desktop, TheDesktopEntryNamesTheClassOfTheWindows)
{
	std::string entry = ReadFile(DESKTOP_ENTRY_PATH);
	size_t key = entry.find("\nStartupWMClass=");
	ASSERT_NE(key, std::string::npos) << "docks cannot pair the windows with the launcher";
	size_t start = key + strlen("\nStartupWMClass=");
	std::string startupClass = entry.substr(start, entry.find('\n', start) - start);
	std::string windowClass = Property(fSetup, "WM_CLASS");
	EXPECT_NE(windowClass.find(", \"" + startupClass + "\"\n"), std::string::npos) << windowClass;
	fApp->Quit();
}

TEST_F(Desktop, AlertsStayAboveTheSetupWindowAndSpaceClosesThem)
{
	fApp->Driver().ClickAbout();
	std::string about = fApp->Keys().WaitForWindow(kAboutTitle);
	ASSERT_NE(about, "") << "About showed no alert";
	ExpectDesktopProperties(about, kAboutTitle);
	EXPECT_EQ(TransientFor(about), fSetup);
	ClickSetupWindow();
	EXPECT_TRUE(StackedAbove(about, fSetup)) << "a click on the setup window covered the alert";
	fApp->Keys().Focus(about);
	fApp->Keys().Key("space");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kAboutTitle)) << "Space did not close the alert";
	fApp->Quit();
}

TEST_F(Desktop, TheProgressWindowAndItsFailureAlertStayAboveTheSetupWindow)
{
	FakeTool("gcc", "sleep 1\necho 'bf.cpp:1:1: error: no compiler here' >&2\nexit 1\n");
	fApp->Driver().TypeInput(HELLO_BF);
	fApp->Driver().TypeOutput(fScratch.Path() + "/failed");
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ExpectDesktopProperties(progress, kProgressTitle);
	EXPECT_EQ(TransientFor(progress), fSetup);
	ClickSetupWindow();
	EXPECT_TRUE(StackedAbove(progress, fSetup)) << "a click on the setup window hid the build";

	std::string failure = fApp->Keys().WaitForWindow(kAlertTitle, 20);
	ASSERT_NE(failure, "") << "the failed build showed no alert";
	ExpectDesktopProperties(failure, kAlertTitle);
	EXPECT_EQ(TransientFor(failure), progress);
	ClickSetupWindow();
	EXPECT_TRUE(StackedAbove(failure, fSetup)) << "a click on the setup window covered the alert";
	EXPECT_TRUE(StackedAbove(progress, fSetup));
	fApp->Keys().Focus(failure);
	fApp->Keys().Key("space");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kAlertTitle)) << "Space did not close the alert";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	fApp->Quit();
}

TEST_F(Desktop, TheFileChooserBelongsToTheSetupWindowAndStartsWithTheFieldsFolderAndName)
{
	std::string tools = fScratch.Path() + "/boot/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	std::string folder = fScratch.Path() + "/chosen folder";
	mkdir(folder.c_str(), 0700);
	fApp->Driver().TypeInput(HELLO_BF);
	fApp->Driver().TypeOutput(folder + "/first");

	fApp->Driver().ClickBrowseOutput();
	std::string save = fApp->Keys().WaitForWindow("Save Binary As", 20);
	ASSERT_NE(save, "") << "Browse opened no file dialog";
	EXPECT_EQ(TransientFor(save), fSetup);
	EXPECT_EQ(Property(save, "WM_CLASS"), Property(fSetup, "WM_CLASS"))
		<< "task bars do not group the chooser with the app";
	// The name field holds the field's file name, in the chooser's folder.
	fApp->Keys().Focus(save);
	fApp->Keys().Key("End");
	fApp->Keys().Type("-more");
	fApp->Keys().Key("Return");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow("Save Binary As", 20)) << "the chooser stayed open";
	ASSERT_TRUE(fApp->WaitForNoChildren()) << "the chooser did not end";

	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	EXPECT_TRUE(Exists(folder + "/first-more")) << "the chooser did not start with " << folder
		<< "/first";
	fApp->Quit();
}

TEST_F(Desktop, WhileTheChooserIsOpenTheSetupWindowDrawsAndAnswersButTakesNoInput)
{
	std::string tools = fScratch.Path() + "/boot/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	std::string output = fScratch.Path() + "/built";
	fApp->Driver().TypeInput(HELLO_BF);
	fApp->Driver().TypeOutput(output);
	// As the window looks while another one has the keyboard.
	WorkElsewhere();
	Image before;
	ASSERT_TRUE(fApp->Keys().Snapshot(fSetup, &before));

	fApp->Driver().ClickBrowseOutput();
	std::string save = fApp->Keys().WaitForWindow("Save Binary As", 20);
	ASSERT_NE(save, "") << "Browse opened no file dialog";
	EXPECT_EQ(RunOnDisplay({XPROBE_PATH, "ping", fSetup}, sDisplay->Name()), "answered\n")
		<< "the window manager would offer to kill the waiting setup window";
	// The chooser is dragged across the window and away from it again.
	for (const char* x : {"300", "0", "900"}) {
		fApp->Keys().Xdotool({"windowmove", "--sync", save, x, "0"});
		usleep(200000);
	}
	Image after;
	ASSERT_TRUE(fApp->Keys().Snapshot(fSetup, &after));
	EXPECT_TRUE(after.rgb == before.rgb) << "the setup window kept the chooser's pixels";

	// Cancel and the close box mean nothing now, nor once the chooser is gone.
	fApp->Driver().ClickCancel();
	RunOnDisplay({XPROBE_PATH, "close", fSetup}, sDisplay->Name());
	fApp->Keys().Focus(save);
	fApp->Keys().Key("Escape");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow("Save Binary As", 20)) << "Escape left the chooser";
	ASSERT_TRUE(fApp->WaitForNoChildren()) << "the chooser did not end";
	usleep(300000);
	ASSERT_NE(fApp->Keys().WaitForWindow(kSetupTitle, 0), "") << "the app quit after the chooser";
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "the setup window takes no input after the chooser";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	EXPECT_TRUE(Exists(output));
	fApp->Quit();
}

TEST_F(Desktop, ABuildThatEndsWhileTheUserIsElsewhereCallsThemBackWithoutTakingTheKeyboard)
{
	std::string progress = StartFailingBuild();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	// Asked for by a click: it may take the keyboard.
	EXPECT_GT(UserTime(progress), 0);
	EXPECT_GT(UserTime(fSetup), 0);
	std::string elsewhere = WorkElsewhere();

	std::string failure = fApp->Keys().WaitForWindow(kAlertTitle, 20);
	ASSERT_NE(failure, "") << "the failed build showed no alert";
	EXPECT_EQ(UserTime(failure), 0) << "the alert the user did not ask for may take the keyboard";
	usleep(500000);
	EXPECT_TRUE(fApp->Keys().WaitForFocus(elsewhere, 0)) << "the alert took the keyboard";
	EXPECT_TRUE(AsksForAttention(progress));
	// The windows are one group, which window managers take the app by,
	// led by the setup window.
	for (const std::string& window : {progress, fSetup}) {
		std::string hints = Property(window, "WM_HINTS");
		size_t leader = hints.find("group leader: ");
		ASSERT_NE(leader, std::string::npos) << hints;
		EXPECT_EQ(std::to_string(strtoul(hints.c_str() + leader + 14, NULL, 16)), fSetup);
	}
	// Task bars show no entry for the progress window, which belongs to the
	// setup window: that one's entry asks too.
	bool setupAsks = false;
	for (int i = 0; i < 100 && !setupAsks; i++, usleep(50000))
		setupAsks = AsksForAttention(fSetup);
	EXPECT_TRUE(setupAsks) << "the setup window's task-bar entry does not ask for attention";

	// Coming back to the app ends the call, in both.
	fApp->Keys().Click(progress, 8, 8);
	bool answered = false;
	for (int i = 0; i < 100 && !answered; i++, usleep(50000))
		answered = !AsksForAttention(progress) && !AsksForAttention(fSetup);
	EXPECT_TRUE(answered) << "a window still asks for attention";
	fApp->Keys().Focus(failure);
	fApp->Keys().Key("space");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kAlertTitle));
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	fApp->Quit();
}

TEST_F(Desktop, AFailureAfterTheLastStageStaysWrittenInTheFinishedWindow)
{
	// Every stage is done and every marker black; the sources cannot be left,
	// since a folder has the header's name in the home folder.
	std::filesystem::create_directories(fScratch.Path() + "/boot/home/bf.h/inside");
	fApp->Driver().TypeInput(HELLO_BF);
	fApp->Driver().TypeOutput(fScratch.Path() + "/built");
	fApp->Driver().ClickLeaveSources();
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	std::string failure = fApp->Keys().WaitForWindow(kAlertTitle, 60);
	ASSERT_NE(failure, "") << "the failed build showed no alert";
	fApp->Keys().Focus(failure);
	fApp->Keys().Key("space");
	ASSERT_TRUE(fApp->Keys().WaitForNoWindow(kAlertTitle));
	Image image;
	ASSERT_TRUE(fApp->Keys().Snapshot(progress, &image));
	int red = 0;
	for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
		unsigned char r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
		red += r > 150 && g < 80 && b < 80 ? 1 : 0;
	}
	EXPECT_GT(red, 20) << "the finished window does not say that the build failed";
	EXPECT_FALSE(Exists(fScratch.Path() + "/built")) << "the program was delivered by a failed build";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	fApp->Quit();
}

TEST_F(Desktop, TheFailureOfABuildWhoseWindowWasClosedShowsOverTheCallingSetupWindow)
{
	std::string progress = StartFailingBuild();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	fApp->Keys().Focus(progress);
	fApp->Keys().Key("alt+F4");
	ASSERT_TRUE(fApp->Keys().WaitForNoWindow(kProgressTitle)) << "Alt+F4 left the progress window";
	WorkElsewhere();
	std::string failure = fApp->Keys().WaitForWindow(kAlertTitle, 20);
	ASSERT_NE(failure, "") << "the failure of the closed window's build was never shown";
	EXPECT_EQ(TransientFor(failure), fSetup);
	EXPECT_TRUE(AsksForAttention(fSetup));
	fApp->Keys().Focus(failure);
	fApp->Keys().Key("space");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kAlertTitle));
	fApp->Quit();
}

TEST_F(Desktop, ThePointerIsBusyOverTheProgressWindowWhileItsBuildRuns)
{
	FakeTool("gcc", "sleep 2\nexec /usr/bin/gcc \"$@\"\n");
	fApp->Driver().TypeInput(HELLO_BF);
	fApp->Driver().TypeOutput(fScratch.Path() + "/built");
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	auto pointerOver = [&](const std::string& window) {
		fApp->Keys().Xdotool({"mousemove", "--sync", "--window", window, "20", "20"});
		usleep(100000);
		std::string answer = RunOnDisplay({XPROBE_PATH, "cursor"}, sDisplay->Name());
		return answer.substr(0, answer.find('\n'));
	};
	EXPECT_EQ(pointerOver(progress), "busy");
	EXPECT_EQ(pointerOver(fSetup), "not busy") << "the setup window is not the one that is busy";
	bool over = false;
	for (int i = 0; i < 200 && !over && !Exists(fScratch.Path() + "/built"); i++)
		usleep(100000);
	for (int i = 0; i < 100 && !over; i++, usleep(100000))
		over = pointerOver(progress) == "not busy";
	EXPECT_TRUE(over) << "the pointer stayed busy after the build";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	fApp->Quit();
}

TEST_F(Desktop, KeysAndClicksDoWhatTheyDoOnEveryDesktop)
{
	FakeTool("gcc", "echo \"$@\" > '" + fScratch.Path() + "/gcc-arguments'\nexec /usr/bin/gcc \"$@\"\n");
	fApp->Driver().TypeInput(HELLO_BF);
	// Ctrl+BackSpace takes the last word back, Ctrl+Z its replacement.
	fApp->Driver().TypeOutput(fScratch.Path() + "/first");
	fApp->Keys().Key("ctrl+BackSpace");
	fApp->Keys().Type("typo");
	fApp->Keys().Key("ctrl+z");
	fApp->Keys().Type("second");
	// A click right of "Optimize", on nothing, leaves it on.
	int x, y, width, height;
	ASSERT_TRUE(fApp->Keys().Geometry(fSetup, &x, &y, &width, &height));
	fApp->Keys().Click(fSetup, width - 30, height - 85);
	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ASSERT_TRUE(WaitForFile(fScratch.Path() + "/second", 30)) << "the edited output name was not built";
	EXPECT_NE(ReadFile(fScratch.Path() + "/gcc-arguments").find("-O3"), std::string::npos)
		<< "a click beside the check box turned Optimize off";

	// Escape closes the finished build's window; Ctrl+Q then quits as Cancel does.
	EXPECT_TRUE(fApp->Driver().CloseProgress(progress, "Escape")) << "Escape left the finished build's window";
	fApp->Keys().Focus(fSetup);
	fApp->Keys().Key("ctrl+q");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kSetupTitle)) << "Ctrl+Q did not quit";
	fApp->Quit();
}

TEST_F(Desktop, AltWithALetterWorksEveryControlAndOnlyTheLeftButtonPressesCancel)
{
	// Middle and right clicks on Cancel are no press: the app stays.
	fApp->Driver().ClickCancel(2);
	fApp->Driver().ClickCancel(3);
	usleep(500000);
	ASSERT_NE(fApp->Keys().WaitForWindow(kSetupTitle, 0), "")
		<< "a middle or right click on Cancel quit the app";

	std::string tools = fScratch.Path() + "/boot/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	std::string asked = fScratch.Path() + "/chooser-asked";
	WriteFile(tools + "/filedlg", "#!/bin/sh\necho \"$1\" >> '" + asked + "'\n", true);
	FakeTool("gcc", "echo \"$@\" > '" + fScratch.Path() + "/gcc-arguments'\n"
		"exec /usr/bin/gcc \"$@\"\n");
	std::string output = fScratch.Path() + "/built";

	// The fields by their labels' letters, from the other field each time.
	fApp->Keys().Focus(fSetup);
	fApp->Keys().Key("alt+u");
	fApp->Keys().Type(output);
	fApp->Keys().Key("alt+i");
	fApp->Keys().Type(HELLO_BF);
	// Both Browse buttons ask the chooser.
	fApp->Keys().Key("alt+b");
	ASSERT_TRUE(fApp->WaitForNoChildren()) << "the chooser did not end";
	fApp->Keys().Key("alt+w");
	ASSERT_TRUE(fApp->WaitForNoChildren()) << "the chooser did not end";
	EXPECT_EQ(ReadFile(asked), "--open\n--save\n");
	// Optimize off, Leave C Sources on, then OK.
	fApp->Keys().Key("alt+p");
	fApp->Keys().Key("alt+l");
	fApp->Keys().Key("alt+o");
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "Alt+O opened no \"Compiler\" window";
	ASSERT_TRUE(WaitForFile(output, 30)) << "the build started with Alt+O made nothing";
	EXPECT_NE(ReadFile(fScratch.Path() + "/gcc-arguments").find("-O0"), std::string::npos)
		<< "Alt+P did not turn Optimize off";
	EXPECT_TRUE(Exists(fScratch.Path() + "/boot/home/bf.cpp"))
		<< "Alt+L did not turn Leave C Sources on";

	// Close of the finished build's window.
	EXPECT_TRUE(fApp->Driver().CloseProgress(progress, "alt+c")) << "Alt+C left the finished build's window";

	// About, and the alert's own OK.
	fApp->Keys().Focus(fSetup);
	fApp->Keys().Key("alt+a");
	std::string about = fApp->Keys().WaitForWindow(kAboutTitle);
	ASSERT_NE(about, "") << "Alt+A showed no About box";
	fApp->Keys().Focus(about);
	fApp->Keys().Key("alt+o");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kAboutTitle)) << "Alt+O left the About box";

	fApp->Keys().Focus(fSetup);
	fApp->Keys().Key("alt+c");
	EXPECT_TRUE(fApp->Keys().WaitForNoWindow(kSetupTitle)) << "Alt+C did not cancel";
	fApp->Quit();
}

TEST_F(Desktop, FilesAndTextDroppedOnTheFieldsAreTakenAsTheChooserAndAPasteAre)
{
	// A file manager drops a list of files, escaped, the first one counting.
	std::string source = fScratch.Path() + "/my prog \u00fc.bf";
	WriteFile(source, ReadFile(HELLO_BF));
	std::string folder = fScratch.Path();
	std::string escapedFolder;
	for (char c : folder) {
		char escape[4];
		snprintf(escape, sizeof(escape), "%%%02X", (unsigned char)c);
		escapedFolder += isalnum((unsigned char)c) || c == '/' || c == '-' ? std::string(1, c)
			: std::string(escape);
	}
	int x, y, width, height;
	ASSERT_TRUE(fApp->Keys().Geometry(fSetup, &x, &y, &width, &height));
	auto drop = [&](int fieldY, const std::string& type, const std::string& data) {
		int status = -1;
		std::string answer = RunOnDisplay({XDNDSOURCE_PATH, fSetup, std::to_string(width / 2 + 50),
			std::to_string(fieldY), type, data}, sDisplay->Name(), 10, &status);
		return answer.substr(0, answer.find('\n'));
	};
	const int inputY = 39, outputY = 105, optimizeY = height - 85;
	EXPECT_EQ(drop(inputY, "text/uri-list", "file://" + escapedFolder + "/my%20prog%20%C3%BC.bf\r\n"
		"file:///etc/passwd\r\n"), "accepted");
	EXPECT_EQ(drop(outputY, "text/uri-list", "# a comment first\r\nfile://localhost"
		+ escapedFolder + "/out%20put\r\n"), "accepted");
	// Text goes in where a paste would: after the path, where the caret is.
	EXPECT_EQ(drop(outputY, "UTF8_STRING", "2\nnot this line"), "accepted");
	// A folder is no source, which the input field keeps out as the chooser's.
	EXPECT_EQ(drop(inputY, "text/uri-list", "file://" + escapedFolder + "\r\n"), "accepted");
	// Only the fields take drops.
	EXPECT_EQ(drop(optimizeY, "text/uri-list", "file:///etc/passwd\r\n"), "refused");

	fApp->Driver().ClickOK();
	std::string progress = fApp->Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ASSERT_TRUE(fApp->Driver().CloseProgress(progress));
	EXPECT_TRUE(Exists(fScratch.Path() + "/out put2")) << "the dropped paths were not built";
	fApp->Quit();
}

// The numbers after "name" in a command's answer, e.g. xwininfo's
// "Absolute upper-left X:  92" or xprop's "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5".
std::vector<long>
NumbersAfter(const std::string& answer, const std::string& name)
{
	std::vector<long> numbers;
	size_t at = answer.find(name);
	if (at == std::string::npos)
		return numbers;
	const char* p = answer.c_str() + at + name.size();
	while (*p != '\0' && *p != '\n') {
		char* end;
		long number = strtol(p, &end, 10);
		if (end == p) {
			p++;
			continue;
		}
		numbers.push_back(number);
		p = end;
	}
	return numbers;
}

// A task bar (tint2) whose urgent tasks blink pure red.
const char* const kTaskBarConfiguration = R"(
rounded = 0
border_width = 0
background_color = #202020 100
border_color = #202020 100

rounded = 0
border_width = 0
background_color = #ff0000 100
border_color = #ff0000 100

panel_items = T
panel_size = 100% 32
panel_position = bottom center horizontal
panel_background_id = 1
taskbar_mode = single_desktop
task_text = 1
task_icon = 0
task_background_id = 1
task_active_background_id = 1
task_urgent_background_id = 2
urgent_nb_of_blink = 100000
)";

TEST(TaskBar, ShowsTheCallOfABuildThatEndsWhileTheUserIsElsewhere)
{
	XvfbServer display(1280, 800);
	ASSERT_TRUE(display.Ready()) << display.Problem();
	WindowManager windowManager(display.Name(), {"icewm"});
	ASSERT_TRUE(windowManager.Ready()) << "icewm did not start";
	ScratchFolder scratch;
	WriteFile(scratch.Path() + "/tint2rc", kTaskBarConfiguration);
	Process taskBar({"tint2", "-c", scratch.Path() + "/tint2rc"},
		Environment{{"DISPLAY", display.Name()}});
	App app(display.Name(), scratch);
	ASSERT_TRUE(app.Ready()) << app.Problem();
	std::string panel;
	for (int i = 0; i < 100 && panel.empty(); i++, usleep(100000)) {
		panel = app.Keys().Xdotool({"search", "--onlyvisible", "--class", "tint2"});
		panel = panel.substr(0, panel.find('\n'));
	}
	ASSERT_NE(panel, "") << "tint2 showed no panel: " << taskBar.Errors();
	auto redPixels = [&] {
		Image image;
		if (!app.Keys().Snapshot(panel, &image))
			return -1;
		int red = 0;
		for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
			red += (unsigned char)image.rgb[i] > 200 && (unsigned char)image.rgb[i + 1] < 60
				&& (unsigned char)image.rgb[i + 2] < 60 ? 1 : 0;
		}
		return red;
	};
	EXPECT_EQ(redPixels(), 0) << "a task blinks before any build";

	WriteFile(scratch.Path() + "/bin/gcc", "#!/bin/sh\nsleep 2\nexec /usr/bin/gcc \"$@\"\n",
		true);
	app.Driver().TypeInput(HELLO_BF);
	app.Driver().TypeOutput(scratch.Path() + "/built");
	app.Driver().ClickOK();
	std::string progress = app.Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	Process elsewhere({"xmessage", "-title", "Elsewhere", "other work"},
		Environment{{"DISPLAY", display.Name()}});
	std::string other = app.Keys().WaitForWindow("Elsewhere");
	ASSERT_NE(other, "") << "xmessage showed no window";
	app.Keys().Xdotool({"windowactivate", "--sync", other});

	// The task blinks: red in one snapshot or another.
	bool blinked = false;
	for (int i = 0; i < 200 && !blinked; i++, usleep(100000))
		blinked = redPixels() > 100;
	EXPECT_TRUE(blinked) << "the task bar never showed the finished build";
	ASSERT_TRUE(app.Driver().CloseProgress(progress));
	app.Quit();
}

TEST(Chooser, FitsTheWorkAreaFrameAndAllUnderEachWindowManager)
{
	const std::vector<std::vector<std::string>> windowManagers = {{"openbox", "--sm-disable"},
		{"icewm"}};
	for (const std::vector<std::string>& command : windowManagers) {
		SCOPED_TRACE(command.front());
		XvfbServer display(1280, 800);
		ASSERT_TRUE(display.Ready()) << display.Problem();
		WindowManager windowManager(display.Name(), command);
		ASSERT_TRUE(windowManager.Ready()) << command.front() << " did not start";
		ScratchFolder scratch;
		std::string tools = scratch.Path() + "/boot/home/config/bin";
		ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
		ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
		App app(display.Name(), scratch);
		ASSERT_TRUE(app.Ready()) << app.Problem();

		app.Driver().ClickBrowseOutput();
		std::string save = app.Keys().WaitForWindow("Save Binary As", 20);
		ASSERT_NE(save, "") << "Browse opened no file dialog";
		// Placed and sized by now, as a user would see it.
		usleep(500000);
		std::string window = RunOnDisplay({"xwininfo", "-id", save}, display.Name());
		long x = NumbersAfter(window, "Absolute upper-left X:").at(0);
		long y = NumbersAfter(window, "Absolute upper-left Y:").at(0);
		long width = NumbersAfter(window, "Width:").at(0);
		long height = NumbersAfter(window, "Height:").at(0);
		std::vector<long> frame = NumbersAfter(RunOnDisplay({"xprop", "-id", save,
			"_NET_FRAME_EXTENTS"}, display.Name()), "=");
		std::vector<long> area = NumbersAfter(RunOnDisplay({"xprop", "-root", "_NET_WORKAREA"},
			display.Name()), "=");
		ASSERT_EQ(frame.size(), 4u);
		ASSERT_GE(area.size(), 4u);
		EXPECT_GE(x - frame[0], area[0]);
		EXPECT_GE(y - frame[2], area[1]);
		EXPECT_LE(x + width + frame[1], area[0] + area[2]);
		EXPECT_LE(y + height + frame[3], area[1] + area[3]) << "the chooser's buttons are off the screen";
		app.Keys().Focus(save);
		app.Keys().Key("Escape");
		EXPECT_TRUE(app.Keys().WaitForNoWindow("Save Binary As", 20));
		app.Quit();
	}
}

TEST(Chooser, WhateverEndsTheAppEndsItsOpenChooserAtOnce)
{
	XvfbServer display(1280, 800);
	ASSERT_TRUE(display.Ready()) << display.Problem();
	WindowManager windowManager(display.Name());
	ASSERT_TRUE(windowManager.Ready()) << "openbox did not start";
	ScratchFolder scratch;
	std::string tools = scratch.Path() + "/boot/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	const double kEndLimit = 5;
	struct Ending {
		int signal;
		int status;	// the app's exit status
	};
	// TERM is a quit the app carries out; KILL leaves the chooser to the
	// signal it gets when the app is gone. Both end in a tenth of a second
	// or so; the limit leaves the sanitizer builds their slowness, and a
	// chooser that kept the app would keep it for good.
	for (Ending ending : {Ending{SIGTERM, 128 + SIGTERM}, Ending{SIGKILL, 128 + SIGKILL}}) {
		SCOPED_TRACE(sigabbrev_np(ending.signal));
		App app(display.Name(), scratch);
		ASSERT_TRUE(app.Ready()) << app.Problem();
		app.Driver().ClickBrowseInput();
		ASSERT_NE(app.Keys().WaitForWindow("Open BF Source", 20), "")
			<< "Browse opened no file dialog";
		int session = app.Program().Pid();
		kill(app.Program().Pid(), ending.signal);
		EXPECT_TRUE(app.Program().Wait(kEndLimit)) << "the app still runs " << kEndLimit
			<< " s after SIG" << sigabbrev_np(ending.signal);
		EXPECT_EQ(app.Program().ExitStatus(), ending.status);
		std::vector<FoundProcess> left = ProcessesLeftAfter(session, kEndLimit);
		EXPECT_TRUE(left.empty()) << left.front().name << " still runs after the app";
		EXPECT_TRUE(app.Keys().WaitForNoWindow("Open BF Source", kEndLimit))
			<< "the chooser stayed";
	}
}

TEST(Chooser, IsItsSizeAt96DpiScaledWellInsideTheWorkAreaAtAnyDpiWithTheAppsIcon)
{
	for (int dpi : {120, 144, 192}) {
		SCOPED_TRACE(dpi);
		double factor = dpi / 96.0;
		XvfbServer display(1920, 1200);
		ASSERT_TRUE(display.Ready()) << display.Problem();
		ASSERT_TRUE(SetResourceDpi(display.Name(), dpi)) << "xrdb failed";
		WindowManager windowManager(display.Name());
		ASSERT_TRUE(windowManager.Ready()) << "openbox did not start";
		ScratchFolder scratch;
		std::string tools = scratch.Path() + "/boot/home/config/bin";
		ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
		ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
		App app(display.Name(), scratch, factor);
		ASSERT_TRUE(app.Ready()) << app.Problem();

		app.Driver().ClickBrowseOutput();
		std::string save = app.Keys().WaitForWindow("Save Binary As", 20);
		ASSERT_NE(save, "") << "Browse opened no file dialog";
		usleep(500000);
		int x, y, width, height;
		ASSERT_TRUE(app.Keys().Geometry(save, &x, &y, &width, &height));
		std::vector<long> area = NumbersAfter(RunOnDisplay({"xprop", "-root", "_NET_WORKAREA"},
			display.Name()), "=");
		ASSERT_GE(area.size(), 4u);
		// GTK rounds its own layout and keeps a least size of its own: at
		// 120 dpi, drawn at twice the size, the chooser is a little taller.
		EXPECT_GE(width, 760 * factor * 0.9);
		EXPECT_LE(width, 760 * factor * 1.2);
		EXPECT_GE(height, 520 * factor * 0.9);
		EXPECT_LE(height, 520 * factor * 1.2);
		EXPECT_LE(height, area[3] * 0.95) << "the chooser fills the screen";
		EXPECT_LE(width, area[2] * 0.95) << "the chooser fills the screen";
		std::string icon = RunOnDisplay({"xprop", "-id", save, "_NET_WM_ICON"}, display.Name());
		EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << "the chooser has not the "
			"app's icon: " << icon.substr(0, 200);
		app.Keys().Focus(save);
		app.Keys().Key("Escape");
		EXPECT_TRUE(app.Keys().WaitForNoWindow("Save Binary As", 20));
		app.Quit();
	}
}

TEST(HiDpi, TheSetupWindowGrowsByTheExactFactorWithSharpLines)
{
	const int dpis[] = {96, 144, 192};
	Image images[3];
	for (int i = 0; i < 3; i++) {
		double scale = dpis[i] / 96.0;
		SCOPED_TRACE(dpis[i]);
		XvfbServer display(int(1024 * scale), int(768 * scale));
		ASSERT_TRUE(display.Ready()) << display.Problem();
		if (dpis[i] != 96) {
			ASSERT_TRUE(SetResourceDpi(display.Name(), dpis[i])) << "xrdb failed";
		}
		ScratchFolder scratch;
		App app(display.Name(), scratch, scale);
		ASSERT_TRUE(app.Ready()) << app.Problem();
		int x, y, width, height;
		ASSERT_TRUE(app.Keys().Geometry(app.Driver().SetupWindow(), &x, &y, &width, &height));
		// Centred at the top edge of 100, in the screen's own pixels.
		EXPECT_EQ(y, int(std::lround(100 * scale)));
		EXPECT_NEAR(x, (1024 * scale - width) / 2, scale);
		// The window may be mapped a moment before it is drawn, and drawn a
		// moment before it has the focus, the more so in a sanitizer build: it
		// is given the focus and taken once two snapshots in a row agree.
		app.Keys().Focus(app.Driver().SetupWindow());
		Image& image = images[i];
		Image previous;
		bool settled = false;
		for (int attempt = 0; attempt < 50 && !settled; attempt++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			ASSERT_TRUE(app.Keys().Snapshot(app.Driver().SetupWindow(), &image));
			settled = image.Contains(216, 216, 216) && image.rgb == previous.rgb;
			previous = image;
		}
		ASSERT_TRUE(settled) << "the setup window never settled on screen";
		// The 32-pixel icon also comes enlarged, for the window manager's large places.
		std::string icon = RunOnDisplay({"xprop", "-id", app.Driver().SetupWindow(),
			"_NET_WM_ICON"}, display.Name());
		std::string large = std::to_string(int(std::lround(32 * scale)));
		EXPECT_NE(icon.find("Icon (" + large + " x " + large + ")"), std::string::npos);
		app.Quit();
	}
	std::vector<std::vector<int>> runs = LongRuns(images[0], 1);
	EXPECT_GT(runs.size(), 20u) << "the window shows hardly any frame lines";
	// 1.5 times, not rounded to 1 or 2, with every frame line in one of the
	// colours it has at 96 dpi: none blurred into the panel.
	EXPECT_NEAR(images[1].width, 1.5 * images[0].width, 1);
	EXPECT_NEAR(images[1].height, 1.5 * images[0].height, 1);
	std::set<int> colours = LineColours(runs);
	for (int colour : LineColours(LongRuns(images[1], 1)))
		EXPECT_EQ(colours.count(colour), 1u) << "a blurred line of colour " << std::hex << colour;
	EXPECT_EQ(images[2].width, 2 * images[0].width);
	EXPECT_EQ(images[2].height, 2 * images[0].height);
	EXPECT_EQ(LongRuns(images[2], 2), runs) << "the layout at 192 dpi is not the one at 96 doubled";
}

}
