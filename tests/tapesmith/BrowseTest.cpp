// SPDX-License-Identifier: MIT
// The setup window's Browse… buttons on a private X server: the file dialog
// they run is told the window's X id, the folder and the name to start with.

#include "WindowTestSupport.h"

#include <Button.h>
#include <FilenameWindow.h>
#include <MTextControl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fake file dialog records how it was asked and prints `answer`.
class Browse : public AppWindowsTest {
protected:
	void Answer(const std::string& answer)
	{
		WriteFile(Boot() + "/answer", answer);
		WriteFile(Boot() + "/home/config/bin/filedlg",
			"#!/bin/sh\ncat '" + Boot() + "/answer'\nprintf '%s\\n' \"$@\" > '" + Boot()
				+ "/arguments'\necho \"$1\" >> '" + Boot() + "/asked'\n",
			true);
	}

	// Clicks a Browse button and waits until its command is over.
	void Press(CFilenameWindow* window, int which)
	{
		unlink((Boot() + "/asked").c_str());
		harness::Click(ButtonLabelled(window, "Browse\u2026", which));
		ASSERT_TRUE(harness::WaitFor([this] { return Exists(Boot() + "/asked"); }))
			<< "Browse did not run the file dialog";
		// The window waits for the dialog without its lock.
		ASSERT_TRUE(harness::WaitUntilNotModal(window)) << "the window still waits for the dialog";
	}

	std::string Field(CFilenameWindow* window, int which)
	{
		std::string text;
		harness::WithLocked(window, [&] {
			text = (which == 0 ? window->fViews.input : window->fViews.output)->Text();
		});
		return text;
	}
};

TEST_F(Browse, TakesTheFirstLineOfTheAnswerWhenItFits)
{
	std::string source = Scratch() + "/my program.bf  ";
	WriteFile(source, "+.");
	std::string longPath = "/" + std::string(1499, 'a');
	std::string fifo = Scratch() + "/fifo.bf";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	UnblockReaderOnTearDown(fifo);
	const int kInput = 0, kOutput = 1;
	struct {
		int field;
		std::string answer;
		std::string expected;	// "" for unchanged
	} cases[] = {
		{kInput, "", ""},
		{kInput, source + "\n", source},
		{kInput, source + "\nsecond line\n", source},
		{kInput, Scratch() + "/missing.bf\n", ""},
		{kInput, Scratch() + "\n", ""},
		{kInput, fifo + "\n", ""},
		{kInput, "/dev/urandom\n", ""},
		{kInput, "\n", ""},
		{kOutput, "", ""},
		{kOutput, "bare-name\n", ""},
		{kOutput, "/no/such/folder/out\n", "/no/such/folder/out"},
		{kOutput, "  /spaced out/name  \n", "  /spaced out/name  "},
		{kOutput, "/first/line\n/second/line\n", "/first/line"},
		{kOutput, "/without/line/feed", "/without/line/feed"},
		{kOutput, longPath + "\n", longPath.substr(0, 1023)},
	};
	CFilenameWindow* window = ShowSetupWindow();
	for (const auto& each : cases) {
		SCOPED_TRACE("answer \"" + each.answer.substr(0, 60) + "\"");
		SetPaths(window, "keep input", "keep output");
		Answer(each.answer);
		Press(window, each.field);
		std::string unchanged = each.field == kInput ? "keep input" : "keep output";
		EXPECT_EQ(Field(window, each.field), each.expected.empty() ? unchanged : each.expected);
		EXPECT_EQ(Field(window, 1 - each.field), each.field == kInput ? "keep output" : "keep input");
		EXPECT_EQ(ReadFile(Boot() + "/asked"), each.field == kInput ? "--open\n" : "--save\n");
	}
	EXPECT_EQ(harness::WaitForAlert(0.3), nullptr) << "Browse showed an alert";
}

TEST_F(Browse, TellsTheDialogItsWindowTheFolderOfTheFieldsPathAndTheNameToSave)
{
	const int kInput = 0, kOutput = 1;
	struct {
		int field;
		std::string text;
		std::string folder;	// "" for none: the dialog starts at home
		std::string name;	// the file name the save dialog starts with, or ""
	} cases[] = {
		{kInput, "/some/where/program.bf", "/some/where", ""},
		{kInput, "", "", ""},
		{kOutput, "bare-name", ".", "bare-name"},
		{kOutput, "/top-level", "/", "top-level"},
		{kOutput, "it's here/out\nsecond line/x", "it's here", "out"},
		{kOutput, "/some/folder/", "/some/folder", ""},
		{kOutput, "", "", ""},
	};
	CFilenameWindow* window = ShowSetupWindow();
	std::string parent;
	harness::WithLocked(window, [&] { parent = window->HelperWindowArgument(); });
	ASSERT_FALSE(parent.empty());
	Answer("");
	for (const auto& each : cases) {
		SCOPED_TRACE("field \"" + each.text + "\"");
		SetPaths(window, each.field == kInput ? each.text : "", each.field == kOutput ? each.text : "");
		Press(window, each.field);
		std::string expected = std::string(each.field == kInput ? "--open" : "--save")
			+ "\n--parent\n" + parent + "\n";
		if (!each.folder.empty())
			expected += "--folder\n" + each.folder + "\n";
		if (!each.name.empty())
			expected += "--name\n" + each.name + "\n";
		EXPECT_EQ(ReadFile(Boot() + "/arguments"), expected);
	}
}

TEST_F(Browse, AMissingDialogChangesNothingAndTheWindowGoesOn)
{
	CFilenameWindow* window = ShowSetupWindow();
	SetPaths(window, "keep input", "keep output");
	harness::Click(ButtonLabelled(window, "Browse\u2026", 1));
	// Nothing shows when the dialog is missing, so give the command a moment.
	usleep(500000);
	EXPECT_EQ(Field(window, 1), "keep output");
	Answer("/after/the/missing/one\n");
	Press(window, 1);
	EXPECT_EQ(Field(window, 1), "/after/the/missing/one");
	EXPECT_EQ(Field(window, 0), "keep input");
	EXPECT_EQ(harness::WaitForAlert(0.3), nullptr);
}

}
