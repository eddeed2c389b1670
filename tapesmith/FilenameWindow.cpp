// SPDX-License-Identifier: MIT
// The "Compiler Setup" window: its view tree and placement, the Browse
// commands that ask filedlg for a path, OK's checks, About and Cancel.

#include "FilenameWindow.h"

#include "BuildPipeline.h"
#include "CompileWindow.h"
#include "InputCheck.h"
#include "Placement.h"
#include "SourceFile.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <BootPath.h>
#include <HGroup.h>
#include <MBorder.h>
#include <MButton.h>
#include <MCheckBox.h>
#include <MTextControl.h>
#include <Message.h>
#include <Screen.h>
#include <Space.h>
#include <VGroup.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

const char* const kAboutText =
	"tapesmith v1.1: a BrainFsck compiler for the BeOS.  "
	"Written by Mara Ordwin.  "
	"Comments, questions, suggestions? "
	"Send them to mara@ordwin.example.  "
	"Enjoy!";

const char* const kBuildRunningText = "A build is already running.";

MButton*
Button(const char* label, uint32 what)
{
	return new MButton(label, new BMessage(what), NULL,
		minimax(-1, -1, 1000000, 1000000, 1.0));
}

void
StopAlert(const char* text)
{
	(new BAlert("tapesmith", text, "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT))->Go();
}

// text in single quotes for the shell, which then takes it literally.
std::string
ShellQuoted(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

// text up to, not including, its first line feed.
std::string
FirstLine(const char* text)
{
	std::string line(text);
	return line.substr(0, line.find('\n'));
}

// The folder that holds path, as the file dialog is to start there: "." for
// a bare name, "" when there is no path (the dialog then starts at home).
std::string
FolderOf(const std::string& path)
{
	if (path.empty())
		return "";
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

// The first line the file dialog tool prints when run with mode ("--open" or
// "--save") over window, starting in the folder of the field's path (and for
// "--save" with its file name filled in), as fgets reads it into a 1024-byte
// buffer: at most 1023 bytes, with its line feed if that fits. False when
// the tool could not be started or printed nothing. The window waits for it
// as for a modal dialog of its own.
bool
AskFileDialog(const char* mode, BWindow* window, const char* fieldText, std::string* line)
{
	std::string command = ShellQuoted(boot_path("/boot/home/config/bin/filedlg")) + " " + mode;
	std::string parent = window->HelperWindowArgument();
	if (!parent.empty())
		command += " --parent " + ShellQuoted(parent);
	std::string path = FirstLine(fieldText);
	std::string folder = FolderOf(path);
	if (!folder.empty())
		command += " --folder " + ShellQuoted(folder);
	std::string name = path.substr(path.rfind('/') + 1);
	if (strcmp(mode, "--save") == 0 && !name.empty())
		command += " --name " + ShellQuoted(name);
	FILE* dialog = popen(command.c_str(), "re");
	if (dialog == NULL)
		return false;
	window->WaitModally(fileno(dialog));
	char buffer[1024];
	bool answered = fgets(buffer, sizeof(buffer), dialog) != NULL;
	pclose(dialog);
	if (answered)
		*line = buffer;
	return answered && !line->empty();
}

}

SetupViews
AddSetupTree(MWindow* window)
{
	SetupViews views;
	views.input = new MTextControl("BF Source Input:", "");
	views.output = new MTextControl("Binary Output:", "");
	// Each field holds a path: as many bytes as a path the system takes,
	// which leaves room for its NUL in PATH_MAX.
	views.input->SetMaxBytes(PATH_MAX - 1);
	views.output->SetMaxBytes(PATH_MAX - 1);
	views.browseInput = Button("Browse\u2026", kMsgBrowseInput);
	views.browseOutput = Button("Browse\u2026", kMsgBrowseOutput);
	views.optimize = new MCheckBox("Optimize", 0, false);
	views.leaveSources = new MCheckBox("Leave C Sources", 0, false);
	views.about = Button("About", kMsgAbout);
	views.cancel = Button("Cancel", kMsgCancel);
	views.ok = Button("OK", kMsgOK);

	MBorder* top = new MBorder(M_RAISED_BORDER, 5, "",
		new VGroup(
			new MBorder(M_LABELED_BORDER, 7, "Files",
				new VGroup(
					views.input,
					new HGroup(new Space(), new Space(), new Space(), views.browseInput, NULL),
					views.output,
					new HGroup(new Space(), new Space(), new Space(), views.browseOutput, NULL),
					NULL)),
			new MBorder(M_LABELED_BORDER, 7, "Flags",
				new VGroup(views.optimize, views.leaveSources, NULL)),
			new HGroup(views.about, views.cancel, views.ok, NULL),
			NULL));

	window->AddChild(top);
	views.ok->MakeDefault(true);
	views.optimize->SetValue(B_CONTROL_ON);
	DivideSame(views.input, views.output, NULL);
	return views;
}

CFilenameWindow::CFilenameWindow()
	:
	MWindow(kSetupWindowFrame, "Compiler Setup", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fViews(AddSetupTree(this))
{
	// The user can type a path at once.
	fViews.input->MakeFocus(true);
	AddShortcut('q', B_CONTROL_KEY, new BMessage(kMsgCancel));
	MoveTo(CenteredLeft(BScreen(B_MAIN_SCREEN_ID).Frame(), Frame()), kWindowTop);
}

CFilenameWindow::~CFilenameWindow()
{
}

void
CFilenameWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kMsgBrowseInput:
			BrowseInput();
			break;
		case kMsgBrowseOutput:
			BrowseOutput();
			break;
		case kMsgOK:
			StartBuild();
			break;
		case kMsgCancel:
			be_app->PostMessage(B_QUIT_REQUESTED);
			break;
		case kMsgAbout:
			(new BAlert("About tapesmith", kAboutText, "OK", NULL, NULL, B_WIDTH_AS_USUAL,
				B_IDEA_ALERT))->Go();
			break;
		default:
			MWindow::MessageReceived(message);
			break;
	}
}

bool
CFilenameWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

CompileSettings
CFilenameWindow::Settings() const
{
	CompileSettings settings;
	settings.inputPath = FirstLine(fViews.input->Text());
	settings.outputPath = fViews.output->Text();
	settings.optimize = fViews.optimize->Value() != 0;
	settings.leaveSources = fViews.leaveSources->Value() != 0;
	return settings;
}

void
CFilenameWindow::BrowseInput()
{
	std::string line;
	if (!AskFileDialog("--open", this, fViews.input->Text(), &line))
		return;
	std::string path = FirstLine(line.c_str());
	if (!IsBuildableSource(path))
		return;
	fViews.input->SetText(path.c_str());
}

void
CFilenameWindow::BrowseOutput()
{
	std::string line;
	if (!AskFileDialog("--save", this, fViews.output->Text(), &line))
		return;
	if (line.find('/') == std::string::npos)
		return;
	fViews.output->SetText(FirstLine(line.c_str()).c_str());
}

void
CFilenameWindow::StartBuild()
{
	CompileSettings settings = Settings();
	InputRefusal refusal = CheckInput(settings, CSourceFile(settings.inputPath));
	if (refusal) {
		StopAlert(refusal.alert.c_str());
		return;
	}
	if (CCompileWindow::BuildRunning()) {
		StopAlert(kBuildRunningText);
		return;
	}
	(new CCompileWindow(this))->Show();
}
