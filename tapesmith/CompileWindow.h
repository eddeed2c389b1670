// SPDX-License-Identifier: MIT
#ifndef COMPILE_WINDOW_H
#define COMPILE_WINDOW_H

#include "BuildPipeline.h"

#include <GraphicsDefs.h>
#include <MWindow.h>

#include <atomic>
#include <string>
#include <vector>

class CFilenameWindow;
class MButton;
class MGroup;
class MStringView;

enum {
	kMsgClose = 'tsCL'
};

/// Marker colours: waiting, done, failed.
const rgb_color kWaitingColor = {192, 192, 192, 255};
const rgb_color kDoneColor = {0, 0, 0, 255};
const rgb_color kFailedColor = {220, 0, 0, 255};

/// Lines of a failing tool's message that the failure alert shows at most.
const int kFailureLines = 20;

/// The progress window's frame before its tree sizes it: 250 wide.
const BRect kProgressWindowFrame(50, 50, 300, 50);

/// The views of the progress window's tree.
struct ProgressViews {
	std::vector<MStringView*> markers;	///< one per stage, in the stages' order
	MButton* close;
	MGroup* content;	///< the "Progress" box above the button row
};

/// Adds the progress window's tree to window: the "Progress" box with a row
/// per stage (a bold grey "X " marker and the stage's label) and a centred
/// Close, the default button, disabled. The window and its layout tests
/// build it here.
ProgressViews AddProgressTree(MWindow* window);

/// The "Compiler" window: one row per build stage, whose "X " marker turns
/// from grey to black as the stage is done (red if it failed), and a Close
/// button enabled at the end of the build. Constructing it starts the build
/// thread (Compiler) with the setup window's current settings.
class CCompileWindow : public MWindow {
public:
	/// Takes the build's settings from parent's controls (call it in parent's
	/// thread), builds the window hidden and starts the build.
	explicit CCompileWindow(CFilenameWindow* parent);
	virtual ~CCompileWindow();

	virtual void MessageReceived(BMessage* message);

	/// Colours the stage's marker black (ok) or red; locks the window itself.
	void StageDone(BuildStage stage, bool ok);
	/// Enables Close, gives it the keyboard and ends the busy pointer; locks
	/// the window itself. After ShowFailure when the build failed.
	void BuildFinished(bool ok);
	/// Adds a line under the stages that says the build failed, which Close
	/// and the window also tell assistive tools; locks the window itself.
	void ShowFailure(const std::string& sentence);
	/// Adds the lines of a built program's note under the stages; locks the
	/// window itself.
	void ShowNote(const std::vector<std::string>& lines);

	MStringView* Marker(BuildStage stage) const;

	/// True from a progress window's construction until its build thread has
	/// finished the build.
	static bool BuildRunning();

	const ProgressViews fViews;
	/// The line under the stages once the build has failed, else NULL.
	MStringView* fFailureLine = NULL;
	/// What that line says.
	std::string fFailureSentence;
	/// The lines under the stages once a build with warnings is done.
	std::vector<MStringView*> fNoteLines;
};

/// The setup window that started the latest build.
extern CFilenameWindow* gParentWnd;
/// The latest progress window; cleared when that window goes, so a build
/// whose window was closed reports to nobody.
extern std::atomic<CCompileWindow*> gCompileWnd;

/// The build thread: runs the pipeline on the CompileSettings it is given
/// (and deletes them), reporting to the window gCompileWnd names, then shows
/// a failed build's alert over that window, or over the setup window once it
/// has gone, and calls back a user who works in another program.
status_t Compiler(void* settings);

/// The failure alert's first sentence, which names the stage that failed.
std::string FailureSentence(BuildStage stage);

/// The note a build with unmatched brackets leaves under the stages: "Built,
/// with 1 warning: line 3, column 7: this ‘]’ closes no ‘[’", a line for each
/// other bracket shown, and "and N more" for those that are not; none when
/// every bracket matches.
std::vector<std::string> WarningNote(const BracketReport& brackets);

/// The failure alert's text: the stage's row label and the first
/// kFailureLines lines of the tool's message.
std::string FailureText(BuildStage stage, const std::string& message);

#endif
