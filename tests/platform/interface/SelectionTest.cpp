// SPDX-License-Identifier: MIT
// The clipboard and the primary selection with other programs as the other
// party (xclip and xsel), in both directions, small and large, and owners
// that answer late, never, or stop half-way.
#include <TextControl.h>

#include "KitTest.h"
#include "TestSupport.h"

#include <TestDriver.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// U+FFFD in UTF-8, expected wherever the offered bytes are not valid UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

std::string
LargeText()
{
	static const char kPattern[] = "++++[>++++<-]>.[-] ";
	std::string text;
	text.reserve(1 << 20);
	// The length so far picks the next character, so the 19-character pattern repeats until the
	// text is exactly 1 << 20 bytes. It holds no line break, at which a paste would be cut off.
	while (text.size() < (1 << 20))
		text += kPattern[text.size() % (sizeof(kPattern) - 1)];
	return text;
}

// What a failed comparison shows of a text that may be a megabyte long.
std::string
Shown(const std::string& text)
{
	if (text.size() <= 60)
		return "\"" + text + "\"";
	return std::to_string(text.size()) + " bytes starting \"" + text.substr(0, 40) + "\"";
}

// Another program that offers bytes as the clipboard's or the primary
// selection's contents: xclip serves one request and ends, xsel serves
// until the object goes.
class OtherOwner {
public:
	// The present owner is read before the program starts. Read afterwards, it could already be
	// the new window, and the wait for a different one would run out.
	OtherOwner(const std::string& tool, bool clipboard, const std::string& bytes)
	{
		std::string file = fFolder / "offered";
		WriteFile(file, bytes);
		unsigned long before = BPrivate::TestDriver::SelectionOwner(clipboard);
		if (tool == "xclip") {
			// With -quiet xclip stays in the foreground, so the process started here is the one
			// that owns the selection.
			fProcess = std::make_unique<Process>(std::vector<std::string>{"xclip", "-quiet",
				"-loops", "1", "-selection", clipboard ? "clipboard" : "primary", "-i", file});
		} else {
			// exec puts xsel in the shell's place, so the process held here is xsel itself. The
			// file's path arrives as $0 and needs no quoting inside the script.
			fProcess = std::make_unique<Process>(std::vector<std::string>{"sh", "-c",
				std::string("exec xsel --nodetach ") + (clipboard ? "--clipboard" : "--primary")
				+ " --input < \"$0\"", file});
		}
		fOwns = harness::WaitFor([&] {
			fOwner = BPrivate::TestDriver::SelectionOwner(clipboard);
			return fOwner != 0 && fOwner != before;
		}, 5.0);
		fClipboard = clipboard;
	}

	// The next owner is told apart from this one by its window, which the
	// server may hand out again once this one is gone.
	~OtherOwner()
	{
		// The program must go before the wait, since the selection stays with its window until
		// then. Without a selection taken there is nothing to wait for.
		fProcess.reset();
		if (fOwns) {
			EXPECT_TRUE(harness::WaitFor([&] {
				return BPrivate::TestDriver::SelectionOwner(fClipboard) != fOwner;
			})) << "the selection stayed with a program that has ended";
		}
	}

	bool Owns() const { return fOwns; }
	Process& Program() { return *fProcess; }

private:
	// Declared before fProcess, so the folder with the offered file is there before the program
	// starts and is destroyed after it.
	ScratchFolder fFolder;
	std::unique_ptr<Process> fProcess;
	bool fOwns = false;
	bool fClipboard = true;
	unsigned long fOwner = 0;
};

// The window is not deleted here: KitTest::TearDown() closes it after the test body, when the
// Field itself is already gone.
struct Field {
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 419, 149), "Paste");
	BTextControl* control = new BTextControl(BRect(10, 10, 309, 33), "field", "Path:", "",
		NULL);

	Field() { window->AddChild(control); }

	// Copies the text under the window's lock, because the window's own thread edits it while the
	// test polls.
	std::string Text()
	{
		std::string text;
		harness::WithLocked(window, [&] { text = control->Text(); });
		return text;
	}

	void SetText(const char* text)
	{
		harness::WithLocked(window, [&] { control->SetText(text); });
	}

	bool WaitForText(const std::string& expected, double seconds = 10)
	{
		if (harness::WaitFor([&] { return Text() == expected; }, seconds))
			return true;
		ADD_FAILURE() << "the field never held " << Shown(expected) << "; it holds "
			<< Shown(Text());
		return false;
	}

	// Ctrl-V takes the clipboard and a middle click the primary selection. Both only send input
	// that the window handles later, so a caller has to wait for the text.
	void Paste(bool clipboard)
	{
		if (clipboard)
			harness::Key("v", B_CONTROL_KEY);
		else
			harness::Click(control, BPoint(250, 10), 2);
	}
};

std::string
Output(const std::vector<std::string>& command)
{
	ProgramRun run = RunProgram(command, "", 20);
	EXPECT_EQ(run.exitStatus, 0) << command[0] << " failed: " << run.errorOutput;
	return run.output;
}

}	// namespace

using SelectionTest = KitTest;

TEST_F(SelectionTest, PastesFromOtherProgramsArriveWholeAndValid)
{
	struct Case {
		const char* tool;
		bool clipboard;
		std::string offered;
		std::string expected;
	};
	const std::string large = LargeText();
	// The trailing newline is dropped and each broken UTF-8 sequence becomes one U+FFFD. The text
	// with a NUL is built with its length, 3, as a plain literal would end at "x".
	const Case cases[] = {
		{"xclip", true, "/home/me/x.bf\n", "/home/me/x.bf"},
		{"xsel", false, "/home/me/x.bf\n", "/home/me/x.bf"},
		{"xclip", false, "caf\xE9\n", "caf" + kReplacement},
		{"xsel", true, "a\xE4\xB8", "a" + kReplacement},
		{"xclip", true, std::string("x\0y", 3), "xy"},
		// Larger than one request: these come in INCR pieces.
		{"xclip", true, large, large},
		{"xsel", true, large, large},
		{"xclip", false, large, large},
		{"xsel", false, large, large},
	};
	Field field;
	ShowAndWait(field.window);
	harness::Click(field.control, BPoint(250, 10));
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.tool) + (c.clipboard ? " clipboard " : " primary ")
			+ Shown(c.offered));
		// Several cases in a row expect the same text, so a leftover from the last one would pass
		// for a new paste.
		field.SetText("");
		OtherOwner owner(c.tool, c.clipboard, c.offered);
		ASSERT_TRUE(owner.Owns()) << c.tool << " never took the selection";
		field.Paste(c.clipboard);
		EXPECT_TRUE(field.WaitForText(c.expected));
		// Only xclip ends by itself, once its single request is served. Its exit shows that the
		// window fetched the transfer to the end.
		if (std::string(c.tool) == "xclip") {
			EXPECT_TRUE(owner.Program().Wait(5)) << "xclip was left waiting to send";
		}
	}
}

TEST_F(SelectionTest, OtherProgramsGetACopyInTheFormTheyAskFor)
{
	Field field;
	ShowAndWait(field.window);
	field.SetText("caf\xC3\xA9 \xE2\x9C\x93");
	// The click gives the field the focus, Ctrl-A makes its text the primary selection and Ctrl-C
	// puts it on the clipboard.
	harness::Click(field.control, BPoint(250, 10));
	harness::Key("a", B_CONTROL_KEY);
	harness::Key("c", B_CONTROL_KEY);
	ASSERT_TRUE(harness::WaitFor([] {
		return BPrivate::TestDriver::SelectionOwner(true) != 0
			&& BPrivate::TestDriver::SelectionOwner(false) != 0;
	})) << "the window never took the clipboard and the primary selection";

	std::string targets = Output({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
	for (const char* target : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT",
			"text/plain;charset=utf-8"})
		EXPECT_NE(targets.find(std::string(target) + "\n"), std::string::npos)
			<< target << " is not offered: " << targets;

	struct Case {
		std::vector<std::string> command;
		std::string expected;
	};
	const std::string text = "caf\xC3\xA9 \xE2\x9C\x93";
	const Case cases[] = {
		{{"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, text},
		{{"xclip", "-o", "-selection", "clipboard", "-t", "text/plain;charset=utf-8"}, text},
		{{"xclip", "-o", "-selection", "clipboard", "-t", "TEXT"}, text},
		// Latin-1, with what it lacks as '?'.
		{{"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}, "caf\xE9 ?"},
		{{"xclip", "-o", "-selection", "primary"}, text},
		{{"xsel", "-o", "--clipboard"}, text},
		{{"xsel", "-o", "--primary"}, text},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.command[0] + " " + c.command.back());
		EXPECT_EQ(Output(c.command), c.expected);
	}
	// A form that is not offered is refused.
	EXPECT_NE(RunProgram({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"})
		.exitStatus, 0);
}

TEST_F(SelectionTest, ALargeCopyReachesOtherProgramsWhole)
{
	Field field;
	ShowAndWait(field.window);
	const std::string large = LargeText();
	field.SetText(large.c_str());
	harness::Click(field.control, BPoint(250, 10));
	harness::Key("a", B_CONTROL_KEY);
	harness::Key("c", B_CONTROL_KEY);
	ASSERT_TRUE(harness::WaitFor([] {
		return BPrivate::TestDriver::SelectionOwner(true) != 0;
	})) << "the window never took the clipboard";
	for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
			{"xclip", "-o", "-selection", "clipboard"}, {"xsel", "-o", "--clipboard"},
			{"xsel", "-o", "--primary"}}) {
		SCOPED_TRACE(command[0] + " " + command.back());
		std::string copied = Output(command);
		// Compared by hand so that a failure prints a short excerpt instead of two megabyte-long
		// strings.
		EXPECT_TRUE(copied == large) << "got " << Shown(copied);
	}
}

TEST_F(SelectionTest, AnOwnerThatNeverAnswersOrStopsHalfWayLeavesTheFieldAsItWas)
{
	Field field;
	ShowAndWait(field.window);
	field.SetText("kept");
	harness::Click(field.control, BPoint(250, 10));
	// The click may leave the cursor inside the word. From the end, each typed character and any
	// wrongly accepted paste would be appended.
	harness::Key("End");

	{
		OtherOwner silent("xclip", true, "late");
		ASSERT_TRUE(silent.Owns()) << "xclip never took the clipboard";
		// Stopped only after it owns the clipboard: the server still names xclip as owner, but the
		// request gets no answer.
		kill(silent.Program().Pid(), SIGSTOP);
		field.Paste(true);
		// The window goes on with its work while the paste waits.
		harness::Type("!");
		EXPECT_TRUE(field.WaitForText("kept!", 2));
		// Outlasts the time limit of the paste, so that the answer sent after SIGCONT is a late
		// one.
		Pause(6);
		// An answer after the time limit is not taken.
		kill(silent.Program().Pid(), SIGCONT);
		// xclip ends after answering, so its exit puts the late answer before the "?". Had the
		// window accepted it, "late" would stand in the field.
		EXPECT_TRUE(silent.Program().Wait(5)) << "xclip never answered";
		harness::Type("?");
		EXPECT_TRUE(field.WaitForText("kept!?", 2));
	}
	{
		BPrivate::TestDriver::StalledClipboardOwner halfway;
		field.Paste(true);
		// One piece arrives and then the owner goes away, so the transfer never completes. The
		// partial text must not show up in the field.
		ASSERT_TRUE(halfway.SendFirstPiece(5)) << "the window never asked for the first piece";
	}
	harness::Type("!");
	EXPECT_TRUE(field.WaitForText("kept!?!", 2));
	Pause(6);
	// The window is ready for the next paste.
	OtherOwner next("xsel", true, "next");
	ASSERT_TRUE(next.Owns()) << "xsel never took the clipboard";
	field.Paste(true);
	// The final paste lands at the cursor, after the three characters typed during and after the
	// failed ones.
	EXPECT_TRUE(field.WaitForText("kept!?!next"));
}

TEST_F(SelectionTest, AnAnswerToAnOlderPasteIsDroppedOnceANewerOneWasAskedFor)
{
	Field field;
	ShowAndWait(field.window);
	harness::Click(field.control, BPoint(250, 10));
	OtherOwner slow("xclip", true, "old");
	ASSERT_TRUE(slow.Owns()) << "xclip never took the clipboard";
	kill(slow.Program().Pid(), SIGSTOP);
	// The second owner takes the primary selection, so the stopped xclip keeps the clipboard and
	// both pastes can be pending at once.
	OtherOwner quick("xsel", false, "new");
	ASSERT_TRUE(quick.Owns()) << "xsel never took the primary selection";

	// The order matters: the clipboard request is the older one and stays unanswered while the
	// primary selection delivers "new".
	field.Paste(true);
	field.Paste(false);
	EXPECT_TRUE(field.WaitForText("new"));
	kill(slow.Program().Pid(), SIGCONT);
	// Waiting for xclip to end ensures that "old" was sent before the "!" is typed. An exact
	// "new!" then shows that it was dropped.
	EXPECT_TRUE(slow.Program().Wait(5)) << "xclip never answered";
	harness::Type("!");
	EXPECT_TRUE(field.WaitForText("new!", 2));
}
