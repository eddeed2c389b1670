// SPDX-License-Identifier: MIT
// The "Compiler" progress window, its five stage rows and Close button, and
// the build thread Compiler, whose reports it carries out under its lock.

#include "CompileWindow.h"

#include "FilenameWindow.h"
#include "Placement.h"
#include "RuntimeTemplate.h"
#include "SourceFile.h"

#include <Accessibility.h>
#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <HGroup.h>
#include <MBorder.h>
#include <MButton.h>
#include <MStringView.h>
#include <Message.h>
#include <Messenger.h>
#include <Notification.h>
#include <OS.h>
#include <Screen.h>
#include <Space.h>
#include <VGroup.h>
#include <Window.h>

#include <utility>

CFilenameWindow* gParentWnd = NULL;
std::atomic<CCompileWindow*> gCompileWnd(NULL);

namespace {

std::atomic<bool> sBuildRunning(false);

const char* const kBuildFinishedTitle = "Build finished";

const minimax kStringLimits(10, 10, 65536, 65536, 1.0);

// A stage row: its marker, its label and one Space per index of the sequence.
// What the marker's colour shows, the label's description tells a screen reader.
template <size_t... Filler>
HGroup*
StageRow(MStringView** marker, const char* label, std::index_sequence<Filler...>)
{
	*marker = new MStringView("X ", B_ALIGN_LEFT, kStringLimits);
	MStringView* text = new MStringView(label, B_ALIGN_LEFT, kStringLimits);
	set_accessible_description(text, "waiting");
	return new HGroup(*marker, text, ((void)Filler, new Space())..., NULL);
}

// The rows of kBuildStages, top to bottom, with each stage's marker in markers.
template <size_t... Stage>
VGroup*
StageRows(std::vector<MStringView*>& markers, std::index_sequence<Stage...>)
{
	return new VGroup(StageRow(&markers[Stage], kBuildStages[Stage].label,
		std::make_index_sequence<kBuildStages[Stage].fillers>())..., NULL);
}

// Carries the build's reports to the window gCompileWnd names when they come.
// The pointer may dangle by the time it is used, so the lock is taken through
// a messenger, which never reads a window that has gone; holding the lock
// keeps the window alive, and the recheck skips one that went before.
class CProgressReceiver : public CBuildReceiver {
public:
	void StageDone(BuildStage stage, bool ok) override
	{
		CCompileWindow* window = LockedWindow();
		if (window != NULL) {
			window->StageDone(stage, ok);
			window->UnlockLooper();
		}
	}

	void BuildFinished(const BuildResult& result) override
	{
		CCompileWindow* window = LockedWindow();
		if (window != NULL) {
			if (!result.built)
				window->ShowFailure(FailureSentence(result.failedStage));
			else if (result.brackets.Count() > 0)
				window->ShowNote(WarningNote(result.brackets));
			window->BuildFinished(result.built);
			window->UnlockLooper();
		}
	}

	static CCompileWindow* LockedWindow()
	{
		CCompileWindow* window = gCompileWnd.load();
		if (window == NULL || !BMessenger(window).LockTarget())
			return NULL;
		if (window != gCompileWnd.load()) {
			window->UnlockLooper();
			return NULL;
		}
		return window;
	}
};

// The window that tells of the build's end, locked: its progress window, or
// the setup window once that has gone; NULL when the application is quitting.
BWindow*
LockedWitness()
{
	if (CCompileWindow* window = CProgressReceiver::LockedWindow())
		return window;
	if (gParentWnd != NULL && BMessenger(gParentWnd).LockTarget())
		return gParentWnd;
	return NULL;
}

}

ProgressViews
AddProgressTree(MWindow* window)
{
	ProgressViews views;
	views.markers.resize(kStageCount);
	VGroup* rows = StageRows(views.markers, std::make_index_sequence<kStageCount>());
	views.close = new MButton("Close", new BMessage(kMsgClose), NULL,
		minimax(-1, -1, 1000000, 1000000, 1.0));
	MBorder* top = new MBorder(M_RAISED_BORDER, 5, "",
		views.content = new VGroup(
			new MBorder(M_LABELED_BORDER, 7, "Progress", rows),
			new HGroup(new Space(), views.close, new Space(), NULL),
			NULL));
	window->AddChild(top, NULL);

	views.close->SetMnemonic('c');
	views.close->MakeDefault(true);
	views.close->SetEnabled(false);
	for (MStringView* marker : views.markers) {
		marker->SetFont(be_bold_font, B_FONT_ALL);
		marker->SetHighColor(kWaitingColor);
	}
	return views;
}

CCompileWindow::CCompileWindow(CFilenameWindow* parent)
	:
	MWindow(kProgressWindowFrame, "Compiler", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	fViews(AddProgressTree(this))
{
	// Running before the window can be seen, so that whoever finds the
	// window finds its build running.
	sBuildRunning.store(true);
	gParentWnd = parent;
	gCompileWnd.store(this);
	// Stays above the setup window, which it stands inside of, so that a
	// click there does not hide the build.
	SetOwner(parent);

	// What the rows show, a screen reader speaks as the window's description
	// changes while the window has the keyboard.
	set_accessible_description(this, "Building.");

	MoveTo(CenteredLeft(BScreen(B_MAIN_SCREEN_ID).Frame(), Frame()), kWindowTop);
	SetBusyPointer(true);
	// Keys that close a finished build's window as Close does, and quit as Cancel does.
	AddShortcut(B_ESCAPE, 0, new BMessage(kMsgClose));
	AddShortcut('w', B_CONTROL_KEY, new BMessage(kMsgClose));
	AddShortcut('q', B_CONTROL_KEY, new BMessage(B_QUIT_REQUESTED), be_app);

	CompileSettings* settings = new CompileSettings(parent->Settings());
	thread_id compiler = spawn_thread(Compiler, "Compiler", B_NORMAL_PRIORITY, settings);
	if (compiler < 0 || resume_thread(compiler) != B_OK) {
		sBuildRunning.store(false);
		delete settings;
	}
}

CCompileWindow::~CCompileWindow()
{
	CCompileWindow* self = this;
	gCompileWnd.compare_exchange_strong(self, NULL);
}

void
CCompileWindow::MessageReceived(BMessage* message)
{
	if (message->what == kMsgClose) {
		// Only a finished build's window closes: Close is enabled then.
		if (fViews.close->IsEnabled())
			Quit();
		return;
	}
	MWindow::MessageReceived(message);
}

MStringView*
CCompileWindow::Marker(BuildStage stage) const
{
	return stage < kStageCount ? fViews.markers[stage] : NULL;
}

void
CCompileWindow::StageDone(BuildStage stage, bool ok)
{
	MStringView* marker = Marker(stage);
	if (marker == NULL || !marker->LockLooper())
		return;
	marker->SetHighColor(ok ? kDoneColor : kFailedColor);
	marker->Invalidate();
	// The row's label follows its marker.
	set_accessible_description(marker->NextSibling(), ok ? "done" : "failed");
	set_accessible_description(this, (std::string(BuildStageLabel(stage))
		+ (ok ? " done." : " failed.")).c_str());
	marker->UnlockLooper();
}

void
CCompileWindow::BuildFinished(bool built)
{
	if (!fViews.close->LockLooper())
		return;
	fViews.close->SetEnabled(true);
	SetBusyPointer(false);
	// The keyboard goes to Close, which says how the build ended: a screen
	// reader speaks it as it speaks any control that gets the focus.
	std::string outcome = fFailureSentence;
	if (built) {
		// A build with warnings says them too, as the lines under the stages do.
		outcome = "Build finished.";
		for (MStringView* note : fNoteLines)
			outcome += std::string(" ") + note->Text();
		set_accessible_description(fViews.close, outcome.c_str());
	}
	fViews.close->MakeFocus(true);
	set_accessible_description(this, outcome.c_str());
	fViews.close->UnlockLooper();
}

void
CCompileWindow::ShowFailure(const std::string& sentence)
{
	if (!LockLooper())
		return;
	// Between the stages and Close, where a finished build's window had nothing.
	fFailureLine = new MStringView(sentence.c_str(), B_ALIGN_LEFT, kStringLimits);
	fFailureLine->SetHighColor(kFailedColor);
	fViews.content->AddItem(fFailureLine, 1);
	fFailureSentence = sentence;
	set_accessible_description(fViews.close, sentence.c_str());
	UnlockLooper();
}

void
CCompileWindow::ShowNote(const std::vector<std::string>& lines)
{
	if (!LockLooper())
		return;
	// Between the stages and Close, in the labels' own colour: the program
	// was built.
	for (const std::string& line : lines) {
		MStringView* view = new MStringView(line.c_str(), B_ALIGN_LEFT, kStringLimits);
		fViews.content->AddItem(view, 1 + fNoteLines.size());
		fNoteLines.push_back(view);
	}
	UnlockLooper();
}

bool
CCompileWindow::BuildRunning()
{
	return sBuildRunning.load();
}

std::string
FailureSentence(BuildStage stage)
{
	return std::string("The build failed at \u201c") + BuildStageLabel(stage) + "\u201d.";
}

std::vector<std::string>
WarningNote(const BracketReport& brackets)
{
	std::vector<std::string> lines;
	std::vector<UnmatchedBracket> shown = brackets.Shown();
	for (const UnmatchedBracket& bracket : shown) {
		lines.push_back("line " + std::to_string(bracket.line) + ", column "
			+ std::to_string(bracket.column) + ": " + bracket.Message());
	}
	if (lines.empty())
		return lines;
	int64_t count = brackets.Count();
	lines[0] = "Built, with " + std::to_string(count) + (count == 1 ? " warning: " : " warnings: ")
		+ lines[0];
	if (count > (int64_t)shown.size())
		lines.push_back("and " + std::to_string(count - shown.size()) + " more");
	return lines;
}

std::string
FailureText(BuildStage stage, const std::string& message)
{
	std::string text = FailureSentence(stage);
	size_t end = 0;
	for (int line = 0; line < kFailureLines && end < message.size(); line++) {
		size_t next = message.find('\n', end);
		end = next == std::string::npos ? message.size() : next + 1;
	}
	std::string shown = message.substr(0, end);
	while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' '))
		shown.pop_back();
	if (!shown.empty())
		text += "\n\n" + shown;
	return text;
}

status_t
Compiler(void* data)
{
	CompileSettings* settings = static_cast<CompileSettings*>(data);
	std::string outputPath = settings->outputPath;
	CProgressReceiver receiver;
	BuildResult result;
	{
		CSourceFile source(settings->inputPath);
		RuntimeTemplate runtimeTemplate = LoadRuntimeTemplate();
		result = RunBuild({*settings, source, runtimeTemplate, kAppWorkFolder}, receiver);
	}
	delete settings;
	sBuildRunning.store(false);

	// Told after the build counts as over, so the user may start the next
	// one meanwhile; a user working elsewhere is called back, in the task
	// bar and by a notification that brings the window back.
	BWindow* witness = LockedWitness();
	if (witness == NULL)
		return B_OK;
	if (witness->DemandAttention()) {
		BNotification notification;
		notification.SetTitle(result.built ? kBuildFinishedTitle
			: FailureSentence(result.failedStage).c_str());
		notification.SetContent(outputPath.c_str());
		notification.SetWindow(witness);
		notification.Send();
	}
	BAlert* alert = NULL;
	if (!result.built) {
		alert = new BAlert("tapesmith", FailureText(result.failedStage,
			result.message).c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
		alert->SetOwner(witness);
	}
	witness->UnlockLooper();
	if (alert != NULL)
		alert->Go();
	return B_OK;
}
