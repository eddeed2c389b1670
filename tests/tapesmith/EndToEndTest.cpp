// SPDX-License-Identifier: MIT
// The real tapesmith binary on a private Xvfb, driven only through its windows
// with real X input (xdotool), as a user would drive it.

#include <SetupDriver.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

using namespace xsession;

namespace {

const char* const kHelloOutput = "Hello World!\n";

class AppEndToEnd : public testing::Test {
protected:
	static void SetUpTestSuite() { sDisplay = new XvfbServer(1024, 768); }
	static void TearDownTestSuite()
	{
		delete sDisplay;
		sDisplay = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(sDisplay->Ready()) << sDisplay->Problem();
		fBoot = fScratch.Path() + "/boot";
		fBin = fScratch.Path() + "/bin";
		mkdir(fBoot.c_str(), 0700);
		mkdir(fBin.c_str(), 0700);
		fDriver = std::make_unique<SetupDriver>(sDisplay->Name());
	}

	// Starts the app; the environment keeps all of its files in the scratch
	// folder. An entry of extra replaces the variable of the same name.
	void Start(const std::vector<std::string>& arguments = {}, const Environment& extra = {})
	{
		std::vector<std::string> argv = {TAPESMITH_PATH};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		const char* path = getenv("PATH");
		Environment environment = {{"DISPLAY", sDisplay->Name()}, {"TAPESMITH_BOOT", fBoot},
			{"HOME", fScratch.Path()}, {"NO_AT_BRIDGE", "1"},
			{"PATH", fBin + ":" + (path != NULL ? path : "/usr/bin:/bin")}};
		for (const auto& [name, value] : extra) {
			auto same = std::find_if(environment.begin(), environment.end(),
				[&](const auto& entry) { return entry.first == name; });
			if (same != environment.end())
				same->second = value;
			else
				environment.emplace_back(name, value);
		}
		fApp = std::make_unique<Process>(argv, environment, fScratch.Path());
		ASSERT_TRUE(fDriver->WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
			<< fApp->Errors();
	}

	// Cancel ends the app with status 0.
	void CancelAndExpectExit()
	{
		ASSERT_TRUE(fDriver->CancelUntilEnded(*fApp)) << "tapesmith did not end after Cancel";
		EXPECT_EQ(fApp->ExitStatus(), 0) << fApp->Errors();
	}

	// Replaces a tool the build runs with a shell script, found first on PATH.
	void FakeTool(const std::string& name, const std::string& script)
	{
		WriteFile(fBin + "/" + name, "#!/bin/sh\n" + script, true);
	}

	// Starts the app and in it a build whose gcc runs until it is stopped,
	// with a child of its own, and waits until both run.
	void StartEndlessBuild(const Environment& extra = {})
	{
		std::string started = fScratch.Path() + "/started";
		unlink(started.c_str());
		FakeTool("gcc", "sleep 30 &\ntouch '" + started + "'\nwait\n");
		Start({}, extra);
		ASSERT_NE(fDriver->StartBuild(HELLO_BF, fScratch.Path() + "/never"), "");
		ASSERT_TRUE(WaitForFile(started, 20)) << "the slow gcc never started; " << fApp->Errors();
	}

	// After the app has ended mid-build: nothing of the build runs (within
	// five seconds, the tools' grace after TERM), nothing is left in the work
	// folder or at the output, and standard error holds the sentence.
	void ExpectAbandonedBuild(const std::string& sentence)
	{
		std::string left;
		for (const FoundProcess& process : ProcessesLeftAfter(fApp->Pid(), 5))
			left += " " + process.name;
		EXPECT_EQ(left, "") << "processes of the build outlived the app";
		EXPECT_EQ(FolderEntries(fBoot + "/var/tmp"), std::vector<std::string>{});
		EXPECT_FALSE(Exists(fScratch.Path() + "/never"));
		EXPECT_NE(fApp->Errors().find("tapesmith: the build was abandoned because " + sentence
			+ ".\n"), std::string::npos) << fApp->Errors();
	}

	std::string OutputOf(const std::string& path)
	{
		ProgramRun run = RunProgram({path});
		EXPECT_EQ(run.exitStatus, 0) << path << " did not end well";
		return run.output;
	}

	static XvfbServer* sDisplay;
	ScratchFolder fScratch;
	std::string fBoot;
	std::string fBin;
	std::unique_ptr<SetupDriver> fDriver;
	std::unique_ptr<Process> fApp;
};

XvfbServer* AppEndToEnd::sDisplay = nullptr;

TEST_F(AppEndToEnd, BuildsAWorkingProgramFromTypedPaths)
{
	Start({"--ignored", "/no/such/file.bf"});
	std::string output = fScratch.Path() + "/hello";
	std::string progress = fDriver->StartBuild(HELLO_BF, output);
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window";
	ASSERT_TRUE(fDriver->CloseProgress(progress)) << "Close never closed the progress window";
	ASSERT_TRUE(Exists(output)) << "no executable at " << output;
	EXPECT_EQ(OutputOf(output), kHelloOutput);
	EXPECT_NE(fDriver->Keys().WaitForWindow(kSetupTitle, 1), "") << "the setup window went too";
	CancelAndExpectExit();
}

TEST_F(AppEndToEnd, EnterStartsTheBuildAndClosesTheProgressWindow)
{
	Start();
	std::string output = fScratch.Path() + "/by enter";
	fDriver->TypeInput(HELLO_BF);
	fDriver->TypeOutput(output);
	fDriver->PressReturn();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "Enter opened no \"Compiler\" window";
	ASSERT_TRUE(fDriver->CloseProgress(progress, "Return")) << "Enter never closed the progress window";
	EXPECT_EQ(OutputOf(output), kHelloOutput);
	CancelAndExpectExit();
}

TEST_F(AppEndToEnd, BrowseButtonsFillTheFieldsFromTheFileDialog)
{
	// The real file dialog, where the app looks for it under TAPESMITH_BOOT.
	std::string tools = fBoot + "/home/config/bin";
	ASSERT_EQ(system(("mkdir -p '" + tools + "'").c_str()), 0);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	std::string source = fScratch.Path() + "/source.bf";
	WriteFile(source, ReadFile(HELLO_BF));
	Start();

	fDriver->ClickBrowseInput();
	std::string open = fDriver->Keys().WaitForWindow("Open BF Source", 20);
	ASSERT_NE(open, "") << "Browse opened no file dialog";
	fDriver->Keys().Focus(open);
	const Input& keys = fDriver->Keys();
	ASSERT_TRUE(AnswerFileChooser(keys, source,
		[&keys] { return keys.WaitForNoWindow("Open BF Source", 0); }))
		<< "the open dialog did not take " << source;
	// The setup window takes clicks again once the chooser's program has ended.
	ASSERT_TRUE(fApp->WaitForNoChildren(30)) << "the file dialog did not end";

	fDriver->ClickBrowseOutput();
	std::string save = fDriver->Keys().WaitForWindow("Save Binary As", 20);
	ASSERT_NE(save, "") << "Browse opened no file dialog";
	fDriver->Keys().Focus(save);
	ASSERT_TRUE(AnswerFileChooser(keys, "browsed",
		[&keys] { return keys.WaitForNoWindow("Save Binary As", 0); }))
		<< "the save dialog did not take the name";
	ASSERT_TRUE(fApp->WaitForNoChildren(30)) << "the file dialog did not end";

	fDriver->ClickOK();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window after browsing";
	ASSERT_TRUE(fDriver->CloseProgress(progress));
	EXPECT_EQ(OutputOf(fScratch.Path() + "/browsed"), kHelloOutput);
	CancelAndExpectExit();
}

// Without TAPESMITH_BOOT the app runs the file dialog from its own helper
// folder, and a launcher's startup notification does not reach the dialog.
TEST_F(AppEndToEnd, FileDialogComesFromTheHelperFolderWithoutTheStartupId)
{
	Start({}, {{"TAPESMITH_BOOT", "\x01"}, {"DESKTOP_STARTUP_ID", "launcher-42_TIME0"}});
	fDriver->ClickBrowseInput();
	std::string open = fDriver->Keys().WaitForWindow("Open BF Source", 20);
	ASSERT_NE(open, "") << "Browse opened no file dialog from the helper folder";

	// The shell that popen starts for the dialog, a child of the window's thread.
	std::vector<int> children = fApp->Children();
	ASSERT_FALSE(children.empty()) << "the app has no child process";
	std::string environment = ReadFile("/proc/" + std::to_string(children.front()) + "/environ");
	EXPECT_NE(environment.find(std::string("DISPLAY=") + sDisplay->Name()), std::string::npos);
	EXPECT_EQ(environment.find("DESKTOP_STARTUP_ID="), std::string::npos);

	fDriver->Keys().Focus(open);
	fDriver->Keys().Key("Escape");
	ASSERT_TRUE(fDriver->Keys().WaitForNoWindow("Open BF Source")) << "the dialog stayed";
	CancelAndExpectExit();
}

TEST_F(AppEndToEnd, WithoutAWindowSystemTheAppSaysSoUnderItsName)
{
	struct {
		Environment environment;
		const char* sentence;
	} cases[] = {
		{{{"DISPLAY", "\x01"}}, "tapesmith: cannot open display: DISPLAY is not set\n"},
		{{{"TAPESMITH_BACKEND", "console"}},
			"tapesmith: TAPESMITH_BACKEND names no window system this program has: console "
			"(it has wayland, x11, headless)\n"},
		// The sentence ends with the system's reason, in the locale's words.
		{{{"WAYLAND_DISPLAY", "tapesmith-no-compositor"}, {"XDG_RUNTIME_DIR", fScratch.Path()},
			{"DISPLAY", "\x01"}},
			"tapesmith: cannot open the Wayland display tapesmith-no-compositor ("},
		{{{"WAYLAND_DISPLAY", "tapesmith-no-compositor"}, {"XDG_RUNTIME_DIR", "\x01"},
			{"DISPLAY", "\x01"}},
			"tapesmith: cannot open the Wayland display tapesmith-no-compositor: XDG_RUNTIME_DIR"
			" is not set\n"},
	};
	for (const auto& each : cases) {
		Process app({TAPESMITH_PATH}, each.environment);
		ASSERT_TRUE(app.Wait(20)) << each.sentence;
		EXPECT_EQ(app.ExitStatus(), 1) << each.sentence;
		// (A leak checker may add its report below.)
		EXPECT_EQ(app.Errors().rfind(each.sentence, 0), 0u) << app.Errors();
	}
}

TEST_F(AppEndToEnd, BadPathsShowAnAlertAndStartNothing)
{
	Start();
	struct {
		const char* input;
		const char* output;
	} cases[] = {{"", ""}, {HELLO_BF, ""}, {"/no/such/file.bf", "/tmp/out"},
		{HELLO_BF, "/no/such/folder/out"}, {HELLO_BF, "/dev/null"}};
	for (const auto& paths : cases) {
		fDriver->TypeInput(paths.input);
		fDriver->TypeOutput(paths.output);
		fDriver->ClickOK();
		std::string alert = fDriver->Keys().WaitForWindow(kAlertTitle, 20);
		ASSERT_NE(alert, "") << "no alert for input \"" << paths.input << "\"";
		EXPECT_EQ(fDriver->Keys().WaitForWindow(kProgressTitle, 0.5), "")
			<< "a build started for input \"" << paths.input << "\"";
		fDriver->Keys().Focus(alert);
		fDriver->Keys().Key("Return");
		ASSERT_TRUE(fDriver->Keys().WaitForNoWindow(kAlertTitle)) << "the alert stayed";
	}
	CancelAndExpectExit();
}

TEST_F(AppEndToEnd, FailedCompileShowsRedMarkersAndKeepsTheOutput)
{
	FakeTool("gcc", "echo 'bf.cpp:1:1: error: the compiler is broken' >&2\nexit 1\n");
	std::string output = fScratch.Path() + "/existing";
	WriteFile(output, "an earlier build");
	Start();
	std::string progress = fDriver->StartBuild(HELLO_BF, output);
	ASSERT_NE(progress, "");
	std::string alert = fDriver->Keys().WaitForWindow(kAlertTitle, 60);
	ASSERT_NE(alert, "") << "a failed build showed no alert";

	fDriver->Keys().Focus(alert);
	fDriver->Keys().Key("Return");
	ASSERT_TRUE(fDriver->Keys().WaitForNoWindow(kAlertTitle));

	Image shown;
	ASSERT_TRUE(fDriver->Keys().Snapshot(progress, &shown));
	EXPECT_TRUE(shown.Contains(220, 0, 0)) << "no red marker in the progress window";
	EXPECT_EQ(ReadFile(output), "an earlier build");
	ASSERT_TRUE(fDriver->CloseProgress(progress));
	CancelAndExpectExit();
}

// Quitting mid-build ends the build's tools, the tool's own children too,
// and the work files go with them.
TEST_F(AppEndToEnd, CancelDuringABuildEndsTheAppAndItsTools)
{
	// Each found by a word of its command line that no other process has.
	std::string started = fScratch.Path() + "/started";
	std::string child = "30." + std::to_string(getpid());
	FakeTool("gcc", "sleep " + child + " &\ntouch '" + started + "'\nwait\n");
	Start();
	ASSERT_NE(fDriver->StartBuild(HELLO_BF, fScratch.Path() + "/never"), "");
	ASSERT_TRUE(WaitForFile(started, 20)) << "the slow gcc never started";
	CancelAndExpectExit();
	EXPECT_TRUE(fDriver->Keys().WaitForNoWindow(kProgressTitle)) << "the progress window outlived the app";
	EXPECT_EQ(ProcessesWithArgumentLeftAfter(fBin + "/gcc", 5).size(), 0u)
		<< "the build's gcc outlived the app";
	EXPECT_EQ(ProcessesWithArgumentLeftAfter(child, 5).size(), 0u)
		<< "the build's child outlived the app";
	EXPECT_FALSE(Exists(fScratch.Path() + "/never"));
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"})
		EXPECT_FALSE(Exists(fBoot + "/var/tmp/" + name)) << name << " was left";
}

}

// Two apps of one user on one display build at the same time, each in a
// work folder of its own: each build's gcc waits until the other's runs.
// The second app starts once the first one's build runs, so that its windows,
// which open where the first's are, cover nothing the test still clicks.
TEST_F(AppEndToEnd, TwoAppsBuildSideBySide)
{
	std::string marks = fScratch.Path() + "/marks";
	mkdir(marks.c_str(), 0700);
	FakeTool("gcc", "touch '" + marks + "'/\"$(basename \"$PWD\")\"\n"
		"n=0\n"
		"while [ \"$(ls '" + marks + "' | wc -l)\" -lt 2 ] && [ $n -lt 3000 ]; do\n"
		"  sleep 0.01; n=$((n + 1))\n"
		"done\n"
		"[ \"$(ls '" + marks + "' | wc -l)\" -ge 2 ] || { echo 'the other build never ran beside "
		"this one' >&2; exit 1; }\n"
		"exec /usr/bin/gcc \"$@\"\n");
	std::unique_ptr<Process> apps[2];
	std::unique_ptr<SetupDriver> drivers[2];
	std::string outputs[] = {fScratch.Path() + "/first", fScratch.Path() + "/second"};
	for (int app = 0; app < 2; app++) {
		SCOPED_TRACE("app " + std::to_string(app));
		Start();
		apps[app] = std::move(fApp);
		drivers[app] = std::make_unique<SetupDriver>(sDisplay->Name(), 1, apps[app]->Pid());
		ASSERT_TRUE(drivers[app]->WaitForSetup());
		ASSERT_NE(drivers[app]->StartBuild(HELLO_BF, outputs[app]), "")
			<< "OK opened no progress window";
	}
	for (int app = 0; app < 2; app++) {
		SCOPED_TRACE("app " + std::to_string(app));
		ASSERT_TRUE(WaitForFile(outputs[app], 60)) << "no program at " << outputs[app] << "; "
			<< apps[app]->Errors();
		EXPECT_EQ(OutputOf(outputs[app]), kHelloOutput);
		EXPECT_EQ(drivers[app]->Keys().WaitForWindow(kAlertTitle, 0.5), "")
			<< "a build failed";
	}
	EXPECT_EQ(FolderEntries(marks).size(), 2u);
	for (int app = 0; app < 2; app++) {
		SCOPED_TRACE("app " + std::to_string(app));
		drivers[app]->Keys().Focus(drivers[app]->SetupWindow());
		drivers[app]->Keys().Key("ctrl+q");
		ASSERT_TRUE(apps[app]->Wait(20)) << "Ctrl+Q did not end the app";
		EXPECT_EQ(apps[app]->ExitStatus(), 0) << apps[app]->Errors();
	}
}

// TERM, HUP and INT take the app's normal way out, as Cancel does: the tools
// are stopped, the work files removed, one sentence says why; the app ends
// with the status the signal would have given it.
TEST_F(AppEndToEnd, QuitSignalsStopTheBuildAndSayWhy)
{
	for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
		std::string name = std::string("SIG") + sigabbrev_np(signal);
		SCOPED_TRACE(name);
		StartEndlessBuild();
		kill(fApp->Pid(), signal);
		ASSERT_TRUE(fApp->Wait(20)) << "tapesmith did not end on " << name << "; "
			<< fApp->Errors();
		EXPECT_EQ(fApp->ExitStatus(), 128 + signal) << fApp->Errors();
		ExpectAbandonedBuild("tapesmith was sent " + name);
	}
}

// Without a build a signal still ends the app with one line that names it,
// and with the status the signal would have given it.
TEST_F(AppEndToEnd, QuitSignalsWithoutABuildSayWhichSignal)
{
	for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
		std::string name = std::string("SIG") + sigabbrev_np(signal);
		SCOPED_TRACE(name);
		Start();
		kill(fApp->Pid(), signal);
		ASSERT_TRUE(fApp->Wait(20)) << "tapesmith did not end on " << name << "; "
			<< fApp->Errors();
		EXPECT_EQ(fApp->ExitStatus(), 128 + signal) << fApp->Errors();
		EXPECT_EQ(fApp->Errors(), "tapesmith: ended by " + name + ".\n");
	}
}

// The X server going away mid-build ends the app the same way, with a failure
// status, instead of Xlib's exit that left the tools running.
TEST_F(AppEndToEnd, LostDisplayStopsTheBuildAndSaysWhy)
{
	XvfbServer display(1024, 768);
	ASSERT_TRUE(display.Ready()) << display.Problem();
	fDriver = std::make_unique<SetupDriver>(display.Name());
	StartEndlessBuild({{"DISPLAY", display.Name()}});
	display.Kill();
	ASSERT_TRUE(fApp->Wait(60)) << "tapesmith did not end when its display went away; "
		<< fApp->Errors();
	EXPECT_EQ(fApp->ExitStatus(), 1) << fApp->Errors();
	ExpectAbandonedBuild("the connection to the display " + display.Name() + " was lost");
}

// The X server killed while a window repaints all the time: each time the
// app ends within a second, with status 1 and the sentence that says why.
// Xft.dpi is read as the app starts; the scaled window is the one at 1.5.
// Five runs of each moment keep the suite fast; bench/lost-display repeats
// the test for the runs the bench asks for.
TEST_F(AppEndToEnd, LostDisplayWhileAWindowRepaintsEndsTheAppEachTime)
{
	struct Moment {
		const char* name;
		int dpi;
		bool building;
	};
	const Moment kMoments[] = {
		{"typing", 96, false},
		{"typing in a window scaled by 1.5", 144, false},
		{"a build's markers ticking", 96, true},
	};
	constexpr int kRuns = 5;
	// gcc starts a moment late, so the kill falls among the stages.
	FakeTool("gcc", "sleep 0.1\nPATH=${PATH#*:} exec gcc \"$@\"\n");
	for (const Moment& moment : kMoments) {
		for (int run = 0; run < kRuns; run++) {
			SCOPED_TRACE(std::string(moment.name) + ", run " + std::to_string(run + 1));
			XvfbServer display(1024, 768);
			ASSERT_TRUE(display.Ready()) << display.Problem();
			if (moment.dpi != 96) {
				ASSERT_TRUE(SetResourceDpi(display.Name(), moment.dpi)) << "xrdb failed";
			}
			fDriver = std::make_unique<SetupDriver>(display.Name());
			ASSERT_NO_FATAL_FAILURE(Start({}, {{"DISPLAY", display.Name()}}));
			std::unique_ptr<Process> typist;
			if (moment.building) {
				fDriver->TypeInput(HELLO_BF);
				fDriver->TypeOutput(fScratch.Path() + "/hello");
				fDriver->ClickOK();
			} else {
				fDriver->Keys().Focus(fDriver->SetupWindow());
				typist = std::make_unique<Process>(std::vector<std::string>{"xdotool", "type",
					"--delay", "3", std::string(400, 'x') + "/\u00e9\u20ac.bf"},
					Environment{{"DISPLAY", display.Name()}});
			}
			// A different moment of the repaints each run.
			std::this_thread::sleep_for(std::chrono::milliseconds(100 + 60 * run));
			display.Kill();
			auto killed = std::chrono::steady_clock::now();
			bool ended = fApp->Wait(5);
			double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now()
				- killed).count();
			ASSERT_TRUE(ended) << "tapesmith did not end when its display went away; "
				<< fApp->ThreadStates() << fApp->Errors();
			EXPECT_LE(seconds, 1.0) << "tapesmith took that long to end";
			EXPECT_EQ(fApp->ExitStatus(), 1) << fApp->Errors();
			std::string sentence = "the connection to the display " + display.Name()
				+ " was lost.\n";
			EXPECT_TRUE(fApp->Errors() == "tapesmith: " + sentence || fApp->Errors()
				== "tapesmith: the build was abandoned because " + sentence) << fApp->Errors();
		}
	}
}

// A UTF-8 locale of the machine's other than C.UTF-8, which input method
// servers list; "" when there is none.
std::string
NamedUTF8Locale()
{
	std::regex utf8(R"(^([A-Za-z_]+)\.(utf8|UTF-8)$)");
	std::istringstream locales(RunProgram({"locale", "-a"}).output);
	for (std::string line; std::getline(locales, line);) {
		std::smatch found;
		if (std::regex_match(line, found, utf8) && found[1] != "C")
			return line;
	}
	return "";
}

// With an input method server running (uim's XIM bridge, passing keys on
// unchanged), every key typed goes to the server and comes back over the
// app's one X connection, which the setup and progress windows share: the
// typed paths build as typed. The app speaks the user's UTF-8 locale to the
// server, since it does not take C.UTF-8.
TEST_F(AppEndToEnd, TypedPathsGoThroughARunningInputMethod)
{
	std::string locale = NamedUTF8Locale();
	if (locale.empty())
		GTEST_SKIP() << "no UTF-8 locale besides C.UTF-8 is installed (locale -a)";
	std::string trace = fScratch.Path() + "/uim-trace";
	Process server({"sh", "-c", "exec stdbuf -oL uim-xim --engine=direct --trace-xim > '"
		+ trace + "'"}, {{"DISPLAY", sDisplay->Name()}, {"LC_ALL", locale},
		{"HOME", fScratch.Path()}});
	bool registered = false;
	for (int waited = 0; !registered && waited < 500; waited++) {
		registered = RunOnDisplay({"xprop", "-root", "XIM_SERVERS"}, sDisplay->Name())
			.find("@server=uim") != std::string::npos;
		if (!registered)
			usleep(10000);
	}
	ASSERT_TRUE(registered) << "uim-xim did not register as an input method; " << server.Errors();
	Start({}, {{"XMODIFIERS", "@im=uim"}, {"LC_ALL", locale}});
	// A key comes back from the server after a click made later may have
	// moved the focus to the next field: each field's keys are waited for
	// until the app has answered the server for every one (its XIM_SYNC_REPLY
	// to each key the server handed back).
	auto handedBack = [&] {
		auto count = [](const std::string& text, const std::string& what) {
			size_t found = 0;
			for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
				found++;
			return found;
		};
		for (double deadline = MonotonicSeconds() + 20; MonotonicSeconds() < deadline;
				Pause(0.02)) {
			std::string lines = ReadFile(trace);
			size_t keys = count(lines, "<-: XIM_FORWARD_EVENT");
			if (keys > 0 && count(lines, "<-: XIM_SYNC_REPLY") >= keys)
				return true;
		}
		return false;
	};
	std::string output = fScratch.Path() + "/hello";
	fDriver->TypeInput(HELLO_BF);
	ASSERT_TRUE(handedBack()) << "the keys did not come back from uim-xim:\n" << ReadFile(trace);
	fDriver->TypeOutput(output);
	ASSERT_TRUE(handedBack()) << "the keys did not come back from uim-xim:\n" << ReadFile(trace);
	fDriver->ClickOK();
	std::string progress = fDriver->WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window; " << fApp->Errors();
	ASSERT_TRUE(fDriver->CloseProgress(progress)) << "Close never closed the progress window";
	ASSERT_TRUE(Exists(output)) << "no executable at " << output;
	EXPECT_EQ(OutputOf(output), kHelloOutput);
	CancelAndExpectExit();
	EXPECT_NE(ReadFile(trace).find("XIM_FORWARD_EVENT"), std::string::npos)
		<< "the keys did not go through uim-xim:\n" << ReadFile(trace);
	EXPECT_TRUE(server.Running()) << "uim-xim ended: " << server.Errors();
}

// All of the app's windows share one connection to the X server: with the
// setup window, the progress window and an alert open, the server's list of
// clients (as xrestop reads it through the X-Resource extension) has one of
// the app's process.
TEST_F(AppEndToEnd, ItsWindowsShareOneConnection)
{
	StartEndlessBuild();
	fDriver->ClickOK();
	std::string alert = fDriver->Keys().WaitForWindow(kAlertTitle);
	ASSERT_NE(alert, "") << "no alert came for a second build; " << fApp->Errors();
	int status = 0;
	std::string clients = RunOnDisplay({"xrestop", "-b", "-m", "1"}, sDisplay->Name(), 10,
		&status);
	ASSERT_EQ(status, 0) << clients;
	std::regex client(R"(\( PID: *(\d+) *\):)");
	int ofTheApp = 0;
	int all = 0;
	for (auto found = std::sregex_iterator(clients.begin(), clients.end(), client);
			found != std::sregex_iterator(); ++found) {
		all++;
		if (std::stoi((*found)[1].str()) == fApp->Pid())
			ofTheApp++;
	}
	EXPECT_GT(all, 0) << "xrestop listed no client:\n" << clients;
	EXPECT_EQ(ofTheApp, 1) << clients;
	fDriver->Keys().Focus(alert);
	fDriver->Keys().Key("Return");
	EXPECT_TRUE(fDriver->Keys().WaitForNoWindow(kAlertTitle)) << "the alert stayed";
	CancelAndExpectExit();
}

// SIGKILL leaves the app no way out of its own; even so, a second later no
// process of its real compile runs (cc1plus held the work folder's lock), and
// the next app's build takes the work folder at once.
TEST_F(AppEndToEnd, KilledAppLeavesNoToolAndTheNextBuildStarts)
{
	// A hundred million commands keep cc1plus busy for two seconds and more.
	std::string source = fScratch.Path() + "/long.bf";
	WriteFile(source, std::string(100000000, '+') + ".");
	Start();
	ASSERT_NE(fDriver->StartBuild(source, fScratch.Path() + "/long"), "");
	bool compiling = false;
	for (double deadline = MonotonicSeconds() + 30; !compiling && MonotonicSeconds() < deadline;) {
		for (const FoundProcess& process : ProcessesInSession(fApp->Pid()))
			compiling = compiling || process.name == "cc1plus";
		Pause(0.01);
	}
	ASSERT_TRUE(compiling) << "cc1plus never ran; " << fApp->Errors();
	kill(fApp->Pid(), SIGKILL);
	ASSERT_TRUE(fApp->Wait(10));
	std::string left;
	for (const FoundProcess& process : ProcessesLeftAfter(fApp->Pid(), 1))
		left += " " + process.name;
	EXPECT_EQ(left, "") << "processes of the killed app's build ran a second later";

	Start();
	std::string output = fScratch.Path() + "/hello";
	EXPECT_EQ(fDriver->Build(HELLO_BF, output), "");
	EXPECT_EQ(OutputOf(output), kHelloOutput);
	CancelAndExpectExit();
}
