// SPDX-License-Identifier: MIT
// The "Compiler" window and its build thread, with real builds in the test
// process. A stand-in cp holds a build at its first step where a test needs
// the window in mid-build.

#include "WindowTestSupport.h"

#include <Alert.h>
#include <AppDefs.h>
#include <AppSignature.h>
#include <Application.h>
#include <Button.h>
#include <CompileWindow.h>
#include <FilenameWindow.h>
#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>
#include <Messenger.h>
#include <Placement.h>
#include <Screen.h>

#include <HeadlessDriver.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <array>
#include <set>
#include <thread>

namespace {

// Drives the setup and progress windows from the test thread while a build thread works behind
// them, and checks rows, Close, alerts, output and closing. The fixture fills in the setup window
// and presses OK, and gCompileWnd then leads the test to the progress window. Window state is read
// under that window's lock, mostly in short polls, so the windows can go on working between reads.
// Tests that need a build held in place call CloseGate before OK and OpenGate once their checks or
// edits are done. Two plain tests cover the texts for failures and warnings without any window.
enum Mark { kGrey, kBlack, kRed, kOther };

// Colours are compared exactly, and one that matches none of the three becomes kOther, so a wrong
// shade fails a comparison instead of passing as grey, black or red.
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

// Copies the marks and Close's state under one lock, so both belong to the same moment. A failed
// lock leaves closeEnabled false, which a polling caller takes as not finished yet.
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

// Linux keeps a folder for each thread under /proc/self/task, with the thread's name in comm. The
// kernel cuts names to 15 characters, so a longer name would never match; "Compiler" has 8.
bool
ThreadNamed(const char* name)
{
	for (const std::string& task : FolderEntries("/proc/self/task")) {
		// A thread that ends between the listing and the read leaves no name.
		std::ifstream comm("/proc/self/task/" + task + "/comm");
		std::string line;
		// getline drops the newline that ends comm, which lets the name be compared whole.
		if (std::getline(comm, line) && line == name)
			return true;
	}
	return false;
}

// Each test works on its own copy of the source in the scratch folder, so a test may rewrite
// fSource without touching HELLO_BF.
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

	// Needs fSetup shown and its paths filled in, and can be called again for another build from
	// the same setup window. It returns a value, so it cannot use ASSERT macros: on failure it
	// records the error and may return NULL, which callers must check.
	CCompileWindow* PressOK()
	{
		harness::Click(ButtonLabelled(fSetup, "OK"));
		CCompileWindow* window = NULL;
		// The lambda assigns as well as tests, so the pointer returned is the one the poll saw,
		// not a second load that could differ.
		EXPECT_TRUE(harness::WaitFor([&] { return (window = gCompileWnd.load()) != NULL; }))
			<< "OK opened no progress window";
		if (window != NULL) {
			EXPECT_TRUE(harness::WaitUntilOnScreen(window)) << "the progress window did not show";
		}
		return window;
	}

	// An enabled Close is taken as the sign that the build has ended, whether it succeeded or
	// failed. The wait can span a real compile, hence its own limit.
	bool WaitForClose(CCompileWindow* window)
	{
		return harness::WaitFor([&] { return ReadProgress(window).closeEnabled; }, 90);
	}

	std::string fSource;
	std::string fOutput;
	// NULL until a test first shows the setup window; two tests use that to tell their first pass
	// from later ones.
	CFilenameWindow* fSetup = NULL;
};

// The build is held at its compile: the rows done are black, the rest grey.
TEST_F(ProgressWindow, StartsGreyWithCloseDisabledAndTheBuildThreadRunning)
{
	// Must come before OK is pressed, or the build could run past its compile before the window is
	// examined.
	CloseGate();
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	// Starts with a space, so a marker whose text is "X " gives two blanks before the brace. A
	// stage with two fillers adds ", Space, Space" after its label.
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
	// The row just before the compile turns black when the build gets that far. Without this wait
	// the colours checked below would depend on how fast the build thread runs.
	ASSERT_TRUE(harness::WaitFor([&] {
		return ReadProgress(window).marks[kStageCompile - 1] == kBlack;
	})) << "the build did not reach its compile";

	// Belongs to no window, so it can be read without a lock of its own; it supplies the default
	// font and colour to compare the labels with.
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
			// Inside a lambda, ASSERT returns from the lambda only: the remaining checks under the
			// lock are skipped, but the test itself goes on.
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
	// Keys go to the active window, so typing earlier could send them elsewhere and the check
	// would pass without testing anything.
	ASSERT_TRUE(harness::WaitUntilActive(window));
	harness::Key("Escape");
	harness::Key("w", B_CONTROL_KEY);
	// Here the wait is meant to run out: the window must still be there after 0.3.
	EXPECT_FALSE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }, 0.3));
}

TEST_F(ProgressWindow, EscapeAndCtrlWCloseAFinishedBuildsWindowAndCtrlQQuits)
{
	for (const char* key : {"Escape", "w"}) {
		SCOPED_TRACE(key);
		// The first pass shows and fills the setup window; the second presses OK again in that
		// same window, whose fields still hold the paths.
		CCompileWindow* window = fSetup == NULL ? StartBuild() : PressOK();
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(WaitForClose(window));
		ASSERT_TRUE(harness::WaitUntilActive(window));
		// A one-letter name has its terminator at index 1, so "w" is sent with Control, while
		// "Escape" has 's' there and is sent alone.
		harness::Key(key, key[1] == '\0' ? B_CONTROL_KEY : 0);
		EXPECT_TRUE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }))
			<< "the finished build's window stayed";
	}
	// There is no WaitForClose for this third build, so Ctrl+Q has to quit whether or not the
	// build has ended.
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
		// The sample is stored before its Close state is tested, so the last one tells whether the
		// wait succeeded or ran out.
		samples.push_back(now);
		return now.closeEnabled;
	}, 90);
	ASSERT_FALSE(samples.empty());
	ASSERT_TRUE(samples.back().closeEnabled) << "Close was never enabled";
	for (const Progress& sample : samples) {
		// Counts the unbroken run of black rows from the top. With black, black, grey, grey, grey
		// it stops at 2 and rows 3 to 5 must be grey, so a red row or a black one below a gap
		// fails.
		int black = 0;
		while (black < kStageCount && sample.marks[black] == kBlack)
			black++;
		for (int i = black; i < kStageCount; i++)
			EXPECT_EQ(sample.marks[i], kGrey) << "row " << i + 1 << " with " << black << " done";
		// Checks one direction only: an enabled Close requires all rows black, but all rows black
		// with Close still disabled is a valid moment.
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
	// A click takes effect later, on the window's thread. OK must not be pressed before the check
	// boxes have changed, and the box clicked last is the one polled.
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
	// Opened only after the edits, so the build runs its compile with the setup window already
	// showing different values.
	OpenGate();
	ASSERT_TRUE(WaitForClose(window));
	EXPECT_EQ(OutputOf(fOutput), "Hello World!\n");
	EXPECT_FALSE(Exists(Scratch() + "/edited"));
	// The optimize box was switched on again before the compile ran, so finding -O0 shows that the
	// build used the value it had when OK was pressed.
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
	// The message goes through a file, which spares quoting its lines inside the shell script.
	WriteFile(Scratch() + "/gcc-message", message);
	FakeTool("gcc", "cat '" + Scratch() + "/gcc-message' >&2\nexit 1\n");
	// Stands in for an earlier program at the output path; a failed build must leave its contents
	// as they were.
	WriteFile(fOutput, "an earlier build");

	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	BAlert* alert = harness::WaitForAlert(90);
	ASSERT_NE(alert, nullptr) << "the failed build showed no alert";
	AlertContents shown = ReadAlert(alert);
	EXPECT_EQ(shown.title, "tapesmith");
	EXPECT_EQ(shown.type, B_STOP_ALERT);
	EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
	// rfind with position 0 can match only at the start, so a result of 0 means the text begins
	// with this prefix.
	EXPECT_EQ(shown.text.rfind("The build failed at \u201cCompiling\u201d.\n\nbf.cpp:1: error", 0), 0u)
		<< shown.text;
	EXPECT_NE(shown.text.find("line 20"), std::string::npos);
	EXPECT_EQ(shown.text.find("line 21"), std::string::npos);

	Progress progress = ReadProgress(window);
	// Rows finished before the compile stay black; the compile and the rows after it turn red,
	// although those later stages never ran.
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
	// The cases cover an empty message, which adds no blank lines; a final newline, which is
	// dropped; kStageCount, one past the last stage, which reads as "Finishing"; and 25 lines cut
	// to 20.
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

// The note names the first brackets shown, in the source's order, and counts
// the rest.
TEST(WarningNote, NamesEachShownBracketAndCountsTheRest)
{
	auto bracket = [](char kind, off_t offset, int64_t line, int64_t column) {
		UnmatchedBracket found;
		found.bracket = kind;
		found.offset = offset;
		found.line = line;
		found.column = column;
		return found;
	};
	BracketReport none;
	EXPECT_EQ(WarningNote(none), std::vector<std::string>{});

	BracketReport one;
	one.unclosed = {bracket('[', 40, 9, 2)};
	one.unclosedCount = 1;
	EXPECT_EQ(WarningNote(one), std::vector<std::string>{
		"Built, with 1 warning: line 9, column 2: this \u2018[\u2019 is never closed"});

	// The counts can exceed the brackets listed: 7 strays and 1 unclosed make 8 warnings, 3 are
	// listed, so the last line says 5 more. The unclosed bracket at offset 5 comes before the
	// strays at 50 and 60, though it is kept in a separate list.
	BracketReport many;
	many.strays = {bracket(']', 50, 12, 1), bracket(']', 60, 13, 4)};
	many.strayCount = 7;
	many.unclosed = {bracket('[', 5, 1, 6)};
	many.unclosedCount = 1;
	EXPECT_EQ(WarningNote(many), (std::vector<std::string>{
		"Built, with 8 warnings: line 1, column 6: this \u2018[\u2019 is never closed",
		"line 12, column 1: this \u2018]\u2019 closes no \u2018[\u2019",
		"line 13, column 4: this \u2018]\u2019 closes no \u2018[\u2019",
		"and 5 more"}));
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
	// The two windows left are the setup window and the first build's progress window.
	EXPECT_TRUE(harness::WaitFor([] { return harness::CountWindows() == 2; }));
	// The build is still held at the gate here, so its window cannot have been replaced by one for
	// a later build.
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
	// Dismissed first, so the checks below cover what the window still tells once the alert is
	// gone.
	harness::PressAlertButton(alert, 0);

	Progress progress = ReadProgress(window);
	EXPECT_EQ(progress.marks, (std::array<Mark, 5>{kBlack, kBlack, kBlack, kBlack, kBlack}));
	harness::WithLocked(window, [&] {
		// Guards the uses of the pointer below, which would crash on a null line.
		ASSERT_NE(window->fFailureLine, nullptr) << "the finished window looks like a success";
		EXPECT_STREQ(window->fFailureLine->Text(), "The build failed at \u201cFinishing\u201d.");
		EXPECT_EQ(window->fFailureLine->HighColor(), kFailedColor);
		// Under the stages, above Close, inside the window.
		BRect line = window->fFailureLine->ConvertToScreen(window->fFailureLine->Bounds());
		// Views may have different parents, so their bounds are compared in screen coordinates,
		// where y grows downwards. Frame() is in screen coordinates too.
		BRect close = window->fViews.close->ConvertToScreen(window->fViews.close->Bounds());
		BRect lastRow = window->fViews.markers[kStageMimeset]->ConvertToScreen(window->fViews.markers[kStageMimeset]->Bounds());
		EXPECT_GT(line.top, lastRow.bottom);
		EXPECT_LT(line.bottom, close.top);
		EXPECT_TRUE(window->Frame().Contains(line));
	});
	EXPECT_FALSE(Exists(fOutput)) << "the program was delivered by a failed build";
}

// A stray bracket is a warning: the program is built as always, and the
// finished window says where the bracket is, under the stages, with no alert.
TEST_F(ProgressWindow, ABuildWithAStrayBracketIsBuiltAndItsWindowSaysWhere)
{
	// The bracket follows all of the sample's newlines and two more, so its line is that count
	// plus 3. Five pluses and a space put it in column 7.
	WriteFile(fSource, ReadFile(HELLO_BF) + "\n\n+++++ ]\n");
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(WaitForClose(window)) << "the build did not finish";
	EXPECT_EQ(harness::WaitForAlert(0.5), nullptr) << "a build with a warning showed an alert";
	Progress progress = ReadProgress(window);
	EXPECT_EQ(progress.marks, (std::array<Mark, 5>{kBlack, kBlack, kBlack, kBlack, kBlack}));
	int helloLines = 0;
	for (char byte : ReadFile(HELLO_BF))
		helloLines += byte == '\n';
	harness::WithLocked(window, [&] {
		EXPECT_EQ(window->fFailureLine, nullptr) << "a build with a warning reads as failed";
		ASSERT_EQ(window->fNoteLines.size(), 1u);
		MStringView* note = window->fNoteLines[0];
		EXPECT_EQ(std::string(note->Text()), "Built, with 1 warning: line "
			+ std::to_string(helloLines + 3) + ", column 7: this \u2018]\u2019 closes no \u2018[\u2019");
		EXPECT_NE(note->HighColor(), kFailedColor);
		BRect line = note->ConvertToScreen(note->Bounds());
		BRect close = window->fViews.close->ConvertToScreen(window->fViews.close->Bounds());
		BRect lastRow = window->fViews.markers[kStageMimeset]->ConvertToScreen(
			window->fViews.markers[kStageMimeset]->Bounds());
		EXPECT_GT(line.top, lastRow.bottom);
		EXPECT_LT(line.bottom, close.top);
		EXPECT_TRUE(window->Frame().Contains(line)) << "the note is cut off";
	});
	// Run, it would start over at the stray bracket, as the rules say.
	EXPECT_EQ(access(fOutput.c_str(), X_OK), 0) << "no program at " << fOutput;
}

TEST_F(ProgressWindow, ClosedMidBuildTheBuildGoesOnAndItsFailureShowsOverTheSetupWindow)
{
	// Leaves a file behind before failing, as proof that the compile ran after the window had
	// closed.
	FakeTool("gcc", "touch '" + Scratch() + "/compiled'\necho broken >&2\nexit 1\n");
	CloseGate();
	CCompileWindow* window = StartBuild();
	ASSERT_NE(window, nullptr);
	// Posting needs no lock. The pointer must not be used after this, since the window goes away
	// on its own thread.
	window->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([] { return gCompileWnd.load() == NULL; }))
		<< "the close box did not close the progress window";
	// Opened only once gCompileWnd is NULL, so the failure arises when there is no progress window
	// left to own the alert.
	OpenGate();
	BAlert* alert = harness::WaitForAlert(90);
	ASSERT_NE(alert, nullptr) << "the closed window's failed build showed no alert";
	EXPECT_TRUE(Exists(Scratch() + "/compiled")) << "the build stopped with its window";
	EXPECT_EQ(ReadAlert(alert).text, "The build failed at \u201cCompiling\u201d.\n\nbroken");
	// Titles are copied out one lock at a time, so the test never holds both windows' locks at
	// once.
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

namespace {

// Whether a live window of the application has this title, looked up
// through the application's own list and each window's lock.
bool
WindowTitled(const std::string& title)
{
	for (int32 i = 0; be_app != NULL && i < be_app->CountWindows(); i++) {
		BWindow* window = be_app->WindowAt(i);
		// A window that cannot be locked is passed over; visibility and title are read only with
		// the lock held.
		if (window == NULL || !BMessenger(window).LockTarget())
			continue;
		// A hidden window counts as absent. The result is kept in a variable so that the lock is
		// released before either way out of the loop.
		bool same = !window->IsHidden() && title == window->Title();
		window->Unlock();
		if (same)
			return true;
	}
	return false;
}

}

// Whichever window closes first, with or without a build and an alert over
// either window, the application ends, every window goes, and nothing
// touches a window after its thread deleted it (which AddressSanitizer
// reports). The setup window's close box is taken only once its alert has
// gone; a quit from elsewhere closes everything at once.
TEST_F(ProgressWindow, EveryOrderOfClosingTheWindowsEndsTheApplication)
{
	enum Build { kNoBuild, kRunningBuild, kFailedBuild };
	// Orders are tested by address, not by text: title == kQuit and title == setup match only
	// because the cases hold these same pointers. New cases must use the named variables, not
	// fresh literals.
	const char* const kQuit = "quit";
	struct Case {
		Build build;
		bool about;
		std::vector<const char*> order;	// titles closed by their close box, or kQuit
	};
	const char* setup = "Compiler Setup";
	const char* progress = "Compiler";
	const char* about = "About tapesmith";
	const char* failure = "tapesmith";
	std::vector<Case> cases = {
		{kNoBuild, false, {setup}},
		{kNoBuild, false, {kQuit}},
		{kNoBuild, true, {about, setup}},
		{kNoBuild, true, {kQuit}},
	};
	// With one other window there are 2 orders, and 3 once About is added; with the failure alert
	// as well there are 5 and 11. Those 21, a quit for each of the four combinations and the 4
	// cases without a build make 29.
	for (Build build : {kRunningBuild, kFailedBuild}) {
		std::vector<const char*> others = {progress};
		if (build == kFailedBuild)
			others.push_back(failure);
		for (bool withAbout : {false, true}) {
			std::vector<const char*> closing = others;
			if (withAbout)
				closing.push_back(about);
			cases.push_back({build, withAbout, {kQuit}});
			// Every order of the other windows, each prefix followed by the
			// setup window, which the About alert keeps from closing.
			std::sort(closing.begin(), closing.end());
			// Different permutations share prefixes, and the set keeps each order once: with two
			// windows, the empty prefix comes up twice.
			std::set<std::vector<const char*>> orders;
			do {
				for (size_t length = 0; length <= closing.size(); length++) {
					std::vector<const char*> order(closing.begin(), closing.begin() + length);
					// A prefix that leaves About open is dropped, as its alert would keep the
					// setup window from closing and the application would not end.
					bool aboutGone = !withAbout
						|| std::find(order.begin(), order.end(), about) != order.end();
					if (!aboutGone)
						continue;
					order.push_back(setup);
					orders.insert(order);
				}
			} while (std::next_permutation(closing.begin(), closing.end()));
			for (const std::vector<const char*>& order : orders)
				cases.push_back({build, withAbout, order});
		}
	}
	// Applies to the running build too: it fails once the gate opens, after the application has
	// ended.
	FakeTool("gcc", "echo broken >&2\nexit 1\n");

	// Closing races with the windows' own threads, so a single pass would show only one timing of
	// each order.
	for (int round = 0; round < 3; round++) {
		for (const Case& each : cases) {
			std::string trace = std::string(each.build == kNoBuild ? "no build"
				: each.build == kRunningBuild ? "a running build" : "a failed build")
				+ (each.about ? ", About's alert" : "") + ", closing";
			for (const char* title : each.order)
				trace += std::string(" \"") + title + "\"";
			SCOPED_TRACE(trace);
			// The previous case ended its application, so a new one is needed. The runner is
			// deleted before the application it runs. fSetup is only tested here, never followed,
			// because its window is already gone.
			if (fSetup != NULL) {
				delete fRunner;
				delete fApp;
				fApp = new BApplication(kAppSignature);
				fRunner = new harness::AppRunner();
			}
			// Only this kind of build is held; a failed build must run through to its alert before
			// the closing starts.
			if (each.build == kRunningBuild)
				CloseGate();
			fSetup = ShowSetupWindow();
			if (each.build != kNoBuild) {
				SetPaths(fSetup, fSource, fOutput);
				ASSERT_NE(PressOK(), nullptr);
			}
			if (each.build == kFailedBuild) {
				ASSERT_TRUE(harness::WaitFor([&] { return WindowTitled(failure); }, 90))
					<< "the failed build showed no alert";
			}
			if (each.about) {
				fSetup->PostMessage(kMsgAbout);
				ASSERT_TRUE(harness::WaitFor([&] { return WindowTitled(about); }))
					<< "About showed no alert";
			}
			for (const char* title : each.order) {
				// A quit ends the case, whatever windows are still open, so nothing can follow it
				// in an order.
				if (title == kQuit) {
					be_app->PostMessage(B_QUIT_REQUESTED);
					break;
				}
				ASSERT_TRUE(harness::PressCloseBoxOf(title)) << title << " is not shown";
				// The setup window is the last in its order, and the wait for the runner below
				// covers its closing.
				if (title == setup)
					break;
				// Each window must be gone before the next is closed, or the real order could
				// differ from the one being tested.
				EXPECT_TRUE(harness::WaitFor([&] { return !WindowTitled(title); }))
					<< "\"" << title << "\" stayed after its close box";
			}
			EXPECT_TRUE(harness::WaitFor([this] { return fRunner->Finished(); }))
				<< "the application loop went on";
			EXPECT_EQ(harness::CountWindows(), 0) << "windows outlived the application";
			// Done only after the application has ended, so a held build resumes with no windows
			// left. Waiting for its end keeps its thread out of the next case.
			OpenGate();
			ASSERT_TRUE(WaitForBuildEnd());
		}
	}
}
