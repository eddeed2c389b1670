// SPDX-License-Identifier: MIT
// The "Compiler Setup" window: its view tree and placement, the Browse
// commands that ask filedlg for a path, OK's checks, About and Cancel.

#include "FilenameWindow.h"

#include "BuildPipeline.h"
#include "CompileWindow.h"
#include "InputCheck.h"
#include "Placement.h"
#include "SourceFile.h"
#include "WorkFolder.h"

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

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Starts the file dialog tool with these words, its standard output on a
// pipe whose read end goes to *answer; -1 when it cannot be started. It is
// run without a shell, so that its process is the one the window can end, and
// it gets SIGTERM if the thread that started it ends, however the app ends.
pid_t
StartFileDialog(const std::vector<std::string>& words, int* answer)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(NULL);
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0)
		return -1;
	pid_t parent = getpid();
	pid_t child = fork();
	if (child == 0) {
		// Only async-signal-safe calls until exec.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(127);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, NULL);
		if (dup2(fds[1], STDOUT_FILENO) < 0)
			_exit(127);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(fds[1]);
	if (child < 0) {
		close(fds[0]);
		return -1;
	}
	*answer = fds[0];
	return child;
}

}

// The first line the file dialog tool prints when run with mode ("--open" or
// "--save") over this window, starting in the folder of the field's path (and
// for "--save" with its file name filled in), as fgets reads it into a
// 1024-byte buffer: at most 1023 bytes, with its line feed if that fits.
// False when the tool could not be started or printed nothing. The window
// waits for it as for a modal dialog of its own; QuitRequested ends it.
bool
CFilenameWindow::AskFileDialog(const char* mode, const char* fieldText, std::string* line)
{
	std::vector<std::string> words = {boot_path("/boot/home/config/bin/filedlg"), mode};
	std::string parent = HelperWindowArgument();
	if (!parent.empty())
		words.insert(words.end(), {"--parent", parent});
	std::string path = FirstLine(fieldText);
	std::string folder = FolderOf(path);
	if (!folder.empty())
		words.insert(words.end(), {"--folder", folder});
	std::string name = path.substr(path.rfind('/') + 1);
	if (strcmp(mode, "--save") == 0 && !name.empty())
		words.insert(words.end(), {"--name", name});
	int answer = -1;
	fFileDialog = StartFileDialog(words, &answer);
	if (fFileDialog < 0)
		return false;
	FILE* dialog = fdopen(answer, "r");
	if (dialog == NULL)
		close(answer);
	else
		WaitModally(answer);
	char buffer[1024];
	bool answered = dialog != NULL && fgets(buffer, sizeof(buffer), dialog) != NULL;
	if (dialog != NULL)
		fclose(dialog);
	while (waitpid(fFileDialog, NULL, 0) < 0 && errno == EINTR) {
	}
	fFileDialog = -1;
	if (answered)
		*line = buffer;
	return answered && !line->empty();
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

	// Alt with a letter of a label, as in every desktop dialog.
	views.input->SetMnemonic('i');
	views.browseInput->SetMnemonic('b');
	views.output->SetMnemonic('u');
	views.browseOutput->SetMnemonic('w');
	views.optimize->SetMnemonic('p');
	views.leaveSources->SetMnemonic('l');
	views.about->SetMnemonic('a');
	views.cancel->SetMnemonic('c');
	views.ok->SetMnemonic('o');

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
		case B_SIMPLE_DATA:
			TakeDroppedFile(message);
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
	// Asked while the file dialog is open (a signal, or Ctrl+Q in another
	// window): it ends with the app, and so the wait for it.
	if (fFileDialog > 0)
		kill(fFileDialog, SIGTERM);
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
	if (!AskFileDialog("--open", fViews.input->Text(), &line))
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
	if (!AskFileDialog("--save", fViews.output->Text(), &line))
		return;
	if (line.find('/') == std::string::npos)
		return;
	fViews.output->SetText(FirstLine(line.c_str()).c_str());
}

// A file dropped on a field is taken as the Browse button beside it takes
// the chooser's answer: the source only when it can be built.
void
CFilenameWindow::TakeDroppedFile(BMessage* message)
{
	void* pointer = NULL;
	message->FindPointer("field", &pointer);
	// The kit names the field as the text control it is.
	BTextControl* field = static_cast<BTextControl*>(pointer);
	const char* path = message->GetString("path", "");
	if (field == fViews.input) {
		if (IsBuildableSource(path))
			fViews.input->SetText(path);
	} else if (field == fViews.output) {
		if (strchr(path, '/') != NULL)
			fViews.output->SetText(path);
	} else
		MWindow::MessageReceived(message);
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
	std::string location = CWorkFolder::CheckLocation(kAppWorkFolder);
	if (!location.empty()) {
		StopAlert(location.c_str());
		return;
	}
	(new CCompileWindow(this))->Show();
}
