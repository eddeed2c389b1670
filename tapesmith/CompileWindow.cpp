// SPDX-License-Identifier: MIT
// The "Compiler" progress window, its five stage rows and Close button, and
// the build thread Compiler, whose reports it carries out under its lock.

#include "CompileWindow.h"

#include "FilenameWindow.h"
#include "Placement.h"
#include "RuntimeTemplate.h"
#include "SourceFile.h"

#include <Alert.h>
#include <HGroup.h>
#include <MBorder.h>
#include <MButton.h>
#include <MStringView.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Screen.h>
#include <Space.h>
#include <VGroup.h>

#include <utility>

CFilenameWindow* gParentWnd = NULL;
std::atomic<CCompileWindow*> gCompileWnd(NULL);

namespace {

std::atomic<bool> sBuildRunning(false);

const minimax kStringLimits(10, 10, 65536, 65536, 1.0);

// A stage row: its marker, its label and one Space per index of the sequence.
template <size_t... Filler>
HGroup*
StageRow(MStringView** marker, const char* label, std::index_sequence<Filler...>)
{
	*marker = new MStringView("X ", B_ALIGN_LEFT, kStringLimits);
	return new HGroup(*marker, new MStringView(label, B_ALIGN_LEFT, kStringLimits),
		((void)Filler, new Space())..., NULL);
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

	void BuildFinished(bool ok) override
	{
		CCompileWindow* window = LockedWindow();
		fReachedWindow = window != NULL;
		if (window != NULL) {
			window->BuildFinished(ok);
			window->UnlockLooper();
		}
	}

	bool ReachedWindow() const { return fReachedWindow; }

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

private:
	bool fReachedWindow = false;
};

// The failure alert belongs to the build's progress window, or to the setup
// window once that has gone.
void
GiveOwner(BAlert* alert)
{
	if (CCompileWindow* window = CProgressReceiver::LockedWindow()) {
		alert->SetOwner(window);
		window->UnlockLooper();
	} else if (gParentWnd != NULL && gParentWnd->LockLooper()) {
		alert->SetOwner(gParentWnd);
		gParentWnd->UnlockLooper();
	}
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
		new VGroup(
			new MBorder(M_LABELED_BORDER, 7, "Progress", rows),
			new HGroup(new Space(), views.close, new Space(), NULL),
			NULL));
	window->AddChild(top, NULL);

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
	gParentWnd = parent;
	gCompileWnd.store(this);
	// Stays above the setup window, which it stands inside of, so that a
	// click there does not hide the build.
	SetOwner(parent);

	MoveTo(CenteredLeft(BScreen(B_MAIN_SCREEN_ID).Frame(), Frame()), kWindowTop);

	CompileSettings* settings = new CompileSettings(parent->Settings());
	sBuildRunning.store(true);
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
	marker->UnlockLooper();
}

void
CCompileWindow::BuildFinished(bool)
{
	if (!fViews.close->LockLooper())
		return;
	fViews.close->SetEnabled(true);
	fViews.close->UnlockLooper();
}

bool
CCompileWindow::BuildRunning()
{
	return sBuildRunning.load();
}

std::string
FailureText(BuildStage stage, const std::string& message)
{
	std::string text = std::string("The build failed at \u201c") + BuildStageLabel(stage)
		+ "\u201d.";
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
	CProgressReceiver receiver;
	BuildResult result;
	{
		CSourceFile source(settings->inputPath);
		RuntimeTemplate runtimeTemplate = LoadRuntimeTemplate();
		result = RunBuild({*settings, source, runtimeTemplate, kSharedWorkFolder}, receiver);
	}
	delete settings;
	sBuildRunning.store(false);

	// Shown only while the build's window is there to tell of, and after the
	// build counts as over, so the user may start the next one meanwhile.
	if (!result.built && receiver.ReachedWindow()) {
		BAlert* alert = new BAlert("tapesmith", FailureText(result.failedStage,
			result.message).c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
		GiveOwner(alert);
		alert->Go();
	}
	return B_OK;
}
