// SPDX-License-Identifier: MIT
#ifndef FILENAME_WINDOW_H
#define FILENAME_WINDOW_H

#include <MWindow.h>

#include <sys/types.h>

#include <string>

class MButton;
class MCheckBox;
class MTextControl;
struct CompileSettings;

enum {
	kMsgAbout = 'tsAB',
	kMsgCancel = 'tsCC',
	kMsgOK = 'tsOK',
	kMsgBrowseInput = 'tsIN',
	kMsgBrowseOutput = 'tsOT'
};

/// The setup window's frame before its tree sizes it: 325 wide.
const BRect kSetupWindowFrame(50, 50, 375, 50);

/// The views of the setup window's tree that its commands read.
struct SetupViews {
	MTextControl* input;
	MTextControl* output;
	MButton* browseInput;
	MButton* browseOutput;
	MCheckBox* optimize;
	MCheckBox* leaveSources;
	MButton* about;
	MButton* cancel;
	MButton* ok;	///< the default button
};

/// Adds the setup window's tree to window: the "Files" box with the two
/// fields and their Browse buttons, the "Flags" box with the two options
/// (Optimize on), and the row of About, Cancel and OK; the fields' text
/// areas begin at the same x. The window and its layout tests build it here.
SetupViews AddSetupTree(MWindow* window);

/// The "Compiler Setup" window: the BF source and the output paths, each with
/// a Browse button that asks the file dialog tool, the two build options, and
/// About, Cancel and OK. OK checks the paths and opens a progress window that
/// runs the build; Cancel and the close box quit the application.
class CFilenameWindow : public MWindow {
public:
	/// Builds the window, centred near the top of the main screen, hidden.
	CFilenameWindow();
	virtual ~CFilenameWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	/// The four values a build takes from this window's controls. Call it in
	/// the window's thread or with the window locked.
	CompileSettings Settings() const;

	const SetupViews fViews;

private:
	bool AskFileDialog(const char* mode, const char* fieldText, std::string* line);
	void BrowseInput();
	void BrowseOutput();
	void TakeDroppedFile(BMessage* message);
	void StartBuild();

	pid_t fFileDialog = -1;	// the file dialog tool while it runs
};

#endif
