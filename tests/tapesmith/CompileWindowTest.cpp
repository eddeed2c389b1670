// SPDX-License-Identifier: MIT
// The "Compiler" window and its build thread, with real builds in the test
// process. A stand-in cp holds a build at its first step where a test needs
// the window in mid-build.

#include "WindowTestSupport.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <CompileWindow.h>
#include <FilenameWindow.h>
#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>
#include <Placement.h>
#include <Screen.h>

#include <HeadlessDriver.h>

#include <filesystem>
#include <fstream>

#include <array>
#include <thread>

namespace {

enum Mark { kGrey, kBlack, kRed, kOther };

Mark
MarkOf(rgb_color color)
{
	if (color == kWaitingColor)
		return kGrey;
	if (color == kDoneColor)
		return kBlack;
	if (color == kFailedColor)
		return kRed;
	return kOther;
}

// The markers' colours, top row first, and whether Close is enabled, read
// under the lock.
struct Progress {
	std::array<Mark, kStageCount> marks;
	bool closeEnabled = false;
	bool read = false;
};

Progress
ReadProgress(CCompileWindow* window)
{
	Progress progress;
	if (!window->Lock())
		return progress;
	for (int stage = 0; stage < kStageCount; stage++)
		progress.marks[stage] = MarkOf(window->Marker(static_cast<BuildStage>(stage))->HighColor());
	progress.closeEnabled = window->fViews.close->IsEnabled();
	progress.read = true;
	window->Unlock();
	return progress;
}

bool
ThreadNamed(const char* name)
{
	for (const std::string& task : FolderEntries("/proc/self/task")) {
		// A thread that ends between the listing and the read leaves no name.
		std::ifstream comm("/proc/self/task/" + task + "/comm");
		std::string line;
		if (std::getline(comm, line) && line == name)
			return true;
	}
	return false;
}

class ProgressWindow : public AppWindowsTest {
protected:
	void SetUp() override
	{
		AppWindowsTest::SetUp();
		fSource = Scratch() + "/hello.bf";
		WriteFile(fSource, ReadFile(HELLO_BF));
		fOutput = Scratch() + "/hello";
	}

	// Shows the setup window, fills it in and presses OK; returns the progress
	// window once it is on screen.
	CCompileWindow* StartBuild()
	{
		fSetup = ShowSetupWindow();
		SetPaths(fSetup, fSource, fOutput);
		return PressOK();
	}

	CCompileWindow* PressOK()
	{
		harness::Click(ButtonLabelled(fSetup, "OK"));
		CCompileWindow* window = NULL;
		EXPECT_TRUE(harness::WaitFor([&] { return (window = gCompileWnd.load()) != NULL; }))
			<< "OK opened no progress window";
		if (window != NULL) {
			EXPECT_TRUE(harness::WaitUntilOnScreen(window)) << "the progress window did not show";
		}
		return window;
	}

	bool WaitForClose(CCompileWindow* window)
	{
		return harness::WaitFor([&] { return ReadProgress(window).closeEnabled; }, 90);
	}

	std::string fSource;
	std::string fOutput;
	CFilenameWindow* fSetup = NULL;
};

// The build is held at its compile: the rows done are black, the rest grey.
TEST_F(ProgressWindow, StartsGreyWithCloseDisabledAndTheBuildThreadRunning)
{
	CloseGate();
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	const std::string limits = " {65536 65536 1}";
	std::string rows;
	for (int stage = 0; stage < kStageCount; stage++) {
		rows += std::string(stage > 0 ? ", " : "") + "H[String(X " + limits + "), String("
			+ kBuildStages[stage].label + limits + ")";
		for (int filler = 0; filler < kBuildStages[stage].fillers; filler++)
			rows += ", Space";
		rows += "]";
	}
	EXPECT_EQ(DescribeWindow(window),
		"Border V[Border V[" + rows + "], H[Space, Button(Close tsCL {1000000 1000000 1}), Space]]");
	ASSERT_TRUE(harness::WaitFor([&] {
		return ReadProgress(window).marks[kStageCompile - 1] == kBlack;
	})) << "the build did not reach its compile";

	MStringView plain("plain");
	harness::WithLocked(window, [&] {
		EXPECT_STREQ(window->Title(), "Compiler");
		EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
		EXPECT_EQ(window->Flags(), uint32(B_NOT_RESIZABLE | B_NOT_ZOOMABLE));
		for (int row = 0; row < kStageCount; row++) {
			BuildStage stage = static_cast<BuildStage>(row);
			MStringView* marker = window->Marker(stage);
			BFont font;
			marker->GetFont(&font);
			EXPECT_EQ(font, *be_bold_font) << BuildStageLabel(stage);
			EXPECT_EQ(marker->HighColor(), stage < kStageCompile ? kDoneColor : kWaitingColor)
				<< BuildStageLabel(stage);
			// The label beside it keeps a string view's own font and colour.
			MStringView* label = dynamic_cast<MStringView*>(marker->NextSibling());
			ASSERT_NE(label, nullptr);
			BFont labelFont, plainFont;
			label->GetFont(&labelFont);
			plain.GetFont(&plainFont);
			EXPECT_EQ(labelFont, plainFont);
			EXPECT_EQ(label->HighColor(), plain.HighColor());
		}
		EXPECT_FALSE(window->fViews.close->IsEnabled());
		EXPECT_EQ(window->DefaultButton(), window->fViews.close);
		BRect frame = window->Frame();
		// The screen has whole pixels; the kit rounds the unrounded centre.
		EXPECT_NEAR(frame.left, CenteredLeft(BScreen(B_MAIN_SCREEN_ID).Frame(), frame), 0.5);
		EXPECT_FLOAT_EQ(frame.top, 100);
	});
	EXPECT_EQ(gParentWnd, fSetup);
	EXPECT_TRUE(ThreadNamed("Compiler")) << "no thread named Compiler";
	EXPECT_TRUE(CCompileWindow::BuildRunning());

	// Close, Escape and Ctrl+W do nothing while the build runs.
	harness::Click(window->fViews.close);
	ASSERT_TRUE(harness::WaitUntilActive(window));
	harness::Key("Escape");
	harness::Key("w", B_CONTROL_KEY);
	EXPECT_FALSE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }, 0.3));
}

TEST_F(ProgressWindow, EscapeAndCtrlWCloseAFinishedBuildsWindowAndCtrlQQuits)
{
	for (const char* key : {"Escape", "w"}) {
		SCOPED_TRACE(key);
		CCompileWindow* window = fSetup == NULL ? StartBuild() : PressOK();
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(WaitForClose(window));
		ASSERT_TRUE(harness::WaitUntilActive(window));
		harness::Key(key, key[1] == '\0' ? B_CONTROL_KEY : 0);
		EXPECT_TRUE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }))
			<< "the finished build's window stayed";
	}
	CCompileWindow* window = PressOK();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(harness::WaitUntilActive(window));
	harness::Key("q", B_CONTROL_KEY);
	EXPECT_TRUE(harness::WaitFor([this] { return fRunner->Finished(); }))
		<< "Ctrl+Q in the progress window did not quit";
}

TEST_F(ProgressWindow, MarkersTurnBlackInOrderAndCloseEndsOnlyThisWindow)
{
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	// Sampled all through the build: the black markers are always the top
	// rows, and Close comes only after all five.
	std::vector<Progress> samples;
	harness::WaitFor([&] {
		Progress now = ReadProgress(window);
		samples.push_back(now);
		return now.closeEnabled;
	}, 90);
	ASSERT_FALSE(samples.empty());
	ASSERT_TRUE(samples.back().closeEnabled) << "Close was never enabled";
	for (const Progress& sample : samples) {
		int black = 0;
		while (black < kStageCount && sample.marks[black] == kBlack)
			black++;
		for (int i = black; i < kStageCount; i++)
			EXPECT_EQ(sample.marks[i], kGrey) << "row " << i + 1 << " with " << black << " done";
		EXPECT_TRUE(!sample.closeEnabled || black == kStageCount);
	}
	EXPECT_EQ(OutputOf(fOutput), "Hello World!\n");
	harness::WithLocked(window, [&] {
		EXPECT_EQ(window->fFailureLine, nullptr) << "a good build's window tells of a failure";
	});

	harness::Click(window->fViews.close);
	EXPECT_TRUE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }))
		<< "Close did not close the progress window";
	EXPECT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 1; }));
	EXPECT_STREQ(fSetup->Title(), "Compiler Setup");
}

TEST_F(ProgressWindow, TheBuildKeepsTheSettingsOKWasPressedWith)
{
	FakeTool("gcc", "echo \"$@\" > '" + Scratch() + "/gcc-arguments'\nexec /usr/bin/gcc \"$@\"\n");
	CloseGate();
	fSetup = ShowSetupWindow();
	SetPaths(fSetup, fSource, fOutput);
	harness::Click(fSetup->fViews.optimize, BPoint(30, 8));
	harness::Click(fSetup->fViews.leaveSources, BPoint(30, 8));
	ASSERT_TRUE(harness::WaitFor([&] {
		bool toggled = false;
		harness::WithLocked(fSetup, [&] { toggled = fSetup->fViews.leaveSources->Value() != 0; });
		return toggled;
	}));
	CCompileWindow* window = PressOK();
	ASSERT_NE(window, nullptr);

	// Edited while the build waits at its compile; the build must not see it.
	harness::WithLocked(fSetup, [&] {
		fSetup->fViews.input->SetText("/no/such/source.bf");
		fSetup->fViews.output->SetText((Scratch() + "/edited").c_str());
		fSetup->fViews.optimize->SetValue(B_CONTROL_ON);
		fSetup->fViews.leaveSources->SetValue(B_CONTROL_OFF);
	});
	OpenGate();
	ASSERT_TRUE(WaitForClose(window));
	EXPECT_EQ(OutputOf(fOutput), "Hello World!\n");
	EXPECT_FALSE(Exists(Scratch() + "/edited"));
	EXPECT_NE(ReadFile(Scratch() + "/gcc-arguments").find("-O0"), std::string::npos)
		<< ReadFile(Scratch() + "/gcc-arguments");
	EXPECT_TRUE(Exists(Boot() + "/home/bf.cpp")) << "the sources were not left";
	EXPECT_TRUE(Exists(Boot() + "/home/bf.h"));
}

TEST_F(ProgressWindow, AFailedCompileTurnsItsRowsRedAndSaysWhy)
{
	std::string message;
	for (int line = 1; line <= 30; line++)
		message += "bf.cpp:" + std::to_string(line) + ": error: line " + std::to_string(line) + "\n";
	WriteFile(Scratch() + "/gcc-message", message);
	FakeTool("gcc", "cat '" + Scratch() + "/gcc-message' >&2\nexit 1\n");
	WriteFile(fOutput, "an earlier build");

	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	BAlert* alert = harness::WaitForAlert(90);
	ASSERT_NE(alert, nullptr) << "the failed build showed no alert";
	AlertContents shown = ReadAlert(alert);
	EXPECT_EQ(shown.title, "tapesmith");
	EXPECT_EQ(shown.type, B_STOP_ALERT);
	EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
	EXPECT_EQ(shown.text.rfind("The build failed at \u201cCompiling\u201d.\n\nbf.cpp:1: error", 0), 0u)
		<< shown.text;
	EXPECT_NE(shown.text.find("line 20"), std::string::npos);
	EXPECT_EQ(shown.text.find("line 21"), std::string::npos);

	Progress progress = ReadProgress(window);
	for (int stage = 0; stage < kStageCount; stage++)
		EXPECT_EQ(progress.marks[stage], stage < kStageCompile ? kBlack : kRed) << stage;
	EXPECT_TRUE(progress.closeEnabled);
	EXPECT_EQ(ReadFile(fOutput), "an earlier build");
	harness::PressAlertButton(alert, 0);
	EXPECT_TRUE(harness::WaitFor([] { return harness::WaitForAlert(0) == NULL; }));
}

TEST(FailureText, NamesTheStageAndShowsAtMostTwentyLines)
{
	std::string lines;
	for (int line = 1; line <= 25; line++)
		lines += "line " + std::to_string(line) + "\n";
	std::string twenty = lines.substr(0, lines.find("line 21") - 1);
	struct {
		BuildStage stage;
		std::string message;
		std::string text;
	} cases[] = {
		{kStageCompile, "", "The build failed at \u201cCompiling\u201d."},
		{kStageStripSource, "cannot open /x.bf: No such file or directory\n",
			"The build failed at \u201cStripping BF Source\u201d.\n\n"
			"cannot open /x.bf: No such file or directory"},
		{kStageCount, "mv: cannot move", "The build failed at \u201cFinishing\u201d.\n\nmv: cannot move"},
		{kStageMimeset, lines, "The build failed at \u201cMimesetting Binary\u201d.\n\n" + twenty},
	};
	for (const auto& each : cases)
		EXPECT_EQ(FailureText(each.stage, each.message), each.text);
}

TEST_F(ProgressWindow, OKDuringABuildStartsNoSecondOne)
{
	CloseGate();
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	harness::Click(ButtonLabelled(fSetup, "OK"));
	BAlert* alert = harness::WaitForAlert();
	ASSERT_NE(alert, nullptr) << "a second OK showed no alert";
	AlertContents shown = ReadAlert(alert);
	EXPECT_EQ(shown.title, "tapesmith");
	EXPECT_EQ(shown.text, "A build is already running.");
	EXPECT_EQ(shown.type, B_STOP_ALERT);
	EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
	harness::PressAlertButton(alert, 0);
	EXPECT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 2; }));
	EXPECT_EQ(gCompileWnd.load(), window) << "a second progress window was made";

	OpenGate();
	ASSERT_TRUE(WaitForClose(window));
	EXPECT_EQ(OutputOf(fOutput), "Hello World!\n");
}

TEST_F(ProgressWindow, AFailureAfterTheStagesStaysWrittenInTheFinishedWindow)
{
	// Every stage is done; the sources cannot be left, since a folder has the
	// header's name in the home folder.
	std::filesystem::create_directories(Boot() + "/home/bf.h/inside");
	fSetup = ShowSetupWindow();
	SetPaths(fSetup, fSource, fOutput);
	harness::WithLocked(fSetup, [&] { fSetup->fViews.leaveSources->SetValue(B_CONTROL_ON); });
	CCompileWindow* window = PressOK();
	ASSERT_NE(window, nullptr);
	BAlert* alert = harness::WaitForAlert(90);
	ASSERT_NE(alert, nullptr) << "the failed build showed no alert";
	EXPECT_EQ(ReadAlert(alert).text.rfind("The build failed at \u201cFinishing\u201d.\n\n", 0), 0u)
		<< ReadAlert(alert).text;
	harness::PressAlertButton(alert, 0);

	Progress progress = ReadProgress(window);
	EXPECT_EQ(progress.marks, (std::array<Mark, 5>{kBlack, kBlack, kBlack, kBlack, kBlack}));
	harness::WithLocked(window, [&] {
		ASSERT_NE(window->fFailureLine, nullptr) << "the finished window looks like a success";
		EXPECT_STREQ(window->fFailureLine->Text(), "The build failed at \u201cFinishing\u201d.");
		EXPECT_EQ(window->fFailureLine->HighColor(), kFailedColor);
		// Under the stages, above Close, inside the window.
		BRect line = window->fFailureLine->ConvertToScreen(window->fFailureLine->Bounds());
		BRect close = window->fViews.close->ConvertToScreen(window->fViews.close->Bounds());
		BRect lastRow = window->fViews.markers[kStageMimeset]->ConvertToScreen(window->fViews.markers[kStageMimeset]->Bounds());
		EXPECT_GT(line.top, lastRow.bottom);
		EXPECT_LT(line.bottom, close.top);
		EXPECT_TRUE(window->Frame().Contains(line));
	});
	EXPECT_FALSE(Exists(fOutput)) << "the program was delivered by a failed build";
}

TEST_F(ProgressWindow, ClosedMidBuildTheBuildGoesOnAndItsFailureShowsOverTheSetupWindow)
{
	FakeTool("gcc", "touch '" + Scratch() + "/compiled'\necho broken >&2\nexit 1\n");
	CloseGate();
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	window->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }))
		<< "the close box did not close the progress window";
	OpenGate();
	BAlert* alert = harness::WaitForAlert(90);
	ASSERT_NE(alert, nullptr) << "the closed window's failed build showed no alert";
	EXPECT_TRUE(Exists(Scratch() + "/compiled")) << "the build stopped with its window";
	EXPECT_EQ(ReadAlert(alert).text, "The build failed at \u201cCompiling\u201d.\n\nbroken");
	std::string owner, title;
	harness::WithLocked(fSetup, [&] { owner = fSetup->Title(); });
	harness::WithLocked(alert, [&] { title = alert->Title(); });
	BPrivate::HeadlessDriver::WindowInfo shown;
	ASSERT_TRUE(BPrivate::HeadlessDriver::FindWindow(title.c_str(), &shown));
	EXPECT_EQ(shown.transientFor, owner) << "the alert does not belong to the setup window";
	harness::PressAlertButton(alert, 0);
	EXPECT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 1; }));
}

}
