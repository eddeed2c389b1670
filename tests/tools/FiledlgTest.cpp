// SPDX-License-Identifier: MIT
// filedlg run as the setup window runs it, answered through real X input.

#include <XSession.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <unistd.h>

using namespace xsession;

namespace {

const char* kOpenTitle = "Open BF Source";
const char* kSaveTitle = "Save Binary As";

TEST(FiledlgUsage, BadArgumentsExitTwoWithoutOutput)
{
	const std::vector<std::vector<std::string>> cases = {
		{}, {"--bogus"}, {"open"}, {"--open", "--save"}, {"--save", "extra"},
		{"--open", "--parent"}, {"--open", "--parent", "0"}, {"--open", "--parent", "12x"},
		{"--open", "--parent", "wayland:"},
		{"--save", "--folder", "/tmp", "--bogus", "x"}, {"--parent", "12", "--open"}};
	for (const auto& arguments : cases) {
		std::vector<std::string> argv = {FILEDLG_PATH};
		argv.insert(argv.end(), arguments.begin(), arguments.end());
		Process process(argv, {{"DISPLAY", "\x01"}});
		ASSERT_TRUE(process.Wait(10)) << "filedlg did not end on bad usage";
		EXPECT_EQ(process.ExitStatus(), 2) << "arguments: " << arguments.size();
		EXPECT_EQ(process.Output(), "");
		EXPECT_NE(process.Errors().find("usage: filedlg --open | --save [--parent XID"
			" | --parent wayland:HANDLE] [--folder DIR]"), std::string::npos);
	}
}

TEST(FiledlgUsage, NoDisplayChoosesNothing)
{
	Process process({FILEDLG_PATH, "--open"}, {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}});
	ASSERT_TRUE(process.Wait(10)) << "filedlg did not end without a display";
	EXPECT_EQ(process.ExitStatus(), 1);
	EXPECT_EQ(process.Output(), "");
	EXPECT_NE(process.Errors().find("cannot open the display"), std::string::npos);
}

class FiledlgDialog : public testing::Test {
protected:
	static void SetUpTestSuite() { sDisplay = new XvfbServer(1600, 1200); }
	static void TearDownTestSuite()
	{
		delete sDisplay;
		sDisplay = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(sDisplay->Ready()) << sDisplay->Problem();
		fInput = std::make_unique<Input>(sDisplay->Name());
	}

	// Starts filedlg with HOME at the scratch folder, in another working
	// folder, asked to start in folder unless that is empty, and waits for its
	// dialog to show.
	std::string Start(const char* mode, const char* title, const std::string& folder = "")
	{
		std::vector<std::string> argv = {FILEDLG_PATH, mode};
		if (!folder.empty())
			argv.insert(argv.end(), {"--folder", folder});
		fDialog = std::make_unique<Process>(argv,
			Environment{{"DISPLAY", sDisplay->Name()}, {"HOME", fFolder.Path()},
				{"NO_AT_BRIDGE", "1"}},
			fElsewhere.Path());
		std::string window = fInput->WaitForWindow(title, 20);
		if (!window.empty())
			fInput->Focus(window);
		return window;
	}

	// Types a name and confirms it until the dialog has ended.
	void Answer(const std::string& name)
	{
		Process* dialog = fDialog.get();
		EXPECT_TRUE(AnswerFileChooser(*fInput, name, [dialog] { return !dialog->Running(); }))
			<< "the dialog did not take " << name;
	}

	// Types a name and confirms it until a window with this title comes up
	// over the chooser; returns it, or "" if none came before the dialog ended.
	std::string AnswerUntil(const std::string& name, const char* title)
	{
		std::string popup;
		Input* input = fInput.get();
		Process* dialog = fDialog.get();
		AnswerFileChooser(*fInput, name, [&popup, input, dialog, title] {
			popup = input->WaitForWindow(title, 0);
			return !popup.empty() || !dialog->Running();
		});
		return popup;
	}

	// Dismisses the window over the chooser with key, checks that the chooser
	// stays, then cancels it: nothing chosen.
	void DismissThenCancel(const std::string& popup, const char* title, const char* key,
		const std::string& chooser)
	{
		fInput->Focus(popup);
		fInput->Key(key);
		ASSERT_TRUE(fInput->WaitForNoWindow(title)) << title << " stayed open";
		ASSERT_TRUE(fDialog->Running()) << "dismissing " << title << " ended the dialog";
		fInput->Focus(chooser);
		fInput->Key("Escape");
		ExpectEnd(1, "");
	}

	void ExpectEnd(int status, const std::string& output)
	{
		ASSERT_TRUE(fDialog->Wait(20)) << "filedlg is still running after its answer";
		EXPECT_EQ(fDialog->ExitStatus(), status) << fDialog->Errors();
		EXPECT_EQ(fDialog->Output(), output);
	}

	static XvfbServer* sDisplay;
	ScratchFolder fFolder;
	ScratchFolder fElsewhere;
	std::unique_ptr<Input> fInput;
	std::unique_ptr<Process> fDialog;
};

XvfbServer* FiledlgDialog::sDisplay = nullptr;

TEST_F(FiledlgDialog, OpenPrintsTheTypedPath)
{
	std::string source = fFolder.Path() + "/hello world.bf";
	WriteFile(source, "+.");
	ASSERT_NE(Start("--open", kOpenTitle), "") << "the open dialog did not appear";
	Answer(source);
	ExpectEnd(0, source + "\n");
}

TEST_F(FiledlgDialog, CancelPrintsNothing)
{
	ASSERT_NE(Start("--open", kOpenTitle), "") << "the open dialog did not appear";
	fInput->Key("Escape");
	ExpectEnd(1, "");
}

TEST_F(FiledlgDialog, SaveNamesANewFileInTheFolderItStartsIn)
{
	// The folder asked for, else (not given, or no folder) the home folder.
	std::string sub = fFolder.Path() + "/sub";
	ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
	struct {
		std::string folder;
		std::string expected;
	} cases[] = {
		{sub, sub},
		{"", fFolder.Path()},
		{fFolder.Path() + "/no such folder", fFolder.Path()},
	};
	for (const auto& each : cases) {
		SCOPED_TRACE("--folder \"" + each.folder + "\"");
		ASSERT_NE(Start("--save", kSaveTitle, each.folder), "") << "the save dialog did not appear";
		Answer("new-binary");
		ExpectEnd(0, each.expected + "/new-binary\n");
		EXPECT_FALSE(Exists(each.expected + "/new-binary")) << "filedlg created the file";
	}
}

TEST_F(FiledlgDialog, RefusesAPathLongerThanTheAppReads)
{
	// The chosen file's path is 1024 bytes: one more than the app reads.
	std::string folder = fFolder.Path();
	while (folder.size() < 1024 - 201)
		folder += "/" + std::string(std::min<size_t>(200, 1024 - 201 - folder.size()), 'd');
	ASSERT_TRUE(std::filesystem::create_directories(folder));
	std::string name(1024 - folder.size() - 1, 'n');
	ASSERT_EQ(folder.size() + 1 + name.size(), 1024u);

	std::string window = Start("--save", kSaveTitle, folder);
	ASSERT_NE(window, "") << "the save dialog did not appear";
	std::string refusal = AnswerUntil(name, "Unusable Path");
	ASSERT_NE(refusal, "") << "filedlg took a path the app would cut: " << fDialog->Output();
	DismissThenCancel(refusal, "Unusable Path", "Return", window);
}

TEST_F(FiledlgDialog, SaveAsksBeforeReplacing)
{
	std::string existing = fFolder.Path() + "/old";
	WriteFile(existing, "keep");
	for (bool replace : {false, true}) {
		std::string window = Start("--save", kSaveTitle);
		ASSERT_NE(window, "") << "the save dialog did not appear";
		std::string question = AnswerUntil("old", "Replace File?");
		ASSERT_NE(question, "") << "no question before replacing " << existing;
		ASSERT_TRUE(fDialog->Running()) << "filedlg answered before the user agreed";
		if (replace) {
			fInput->Focus(question);
			fInput->Key("alt+r");
			ExpectEnd(0, existing + "\n");
		} else {
			// Back in the chooser, which stays open until it is cancelled too.
			DismissThenCancel(question, "Replace File?", "Escape", window);
		}
		EXPECT_EQ(ReadFile(existing), "keep");
	}
}

}
