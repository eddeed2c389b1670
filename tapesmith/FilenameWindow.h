// SPDX-License-Identifier: MIT
#ifndef FILENAME_WINDOW_H
#define FILENAME_WINDOW_H

#include <MWindow.h>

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

	MTextControl* fInputText;
	MTextControl* fOutputText;
	MCheckBox* fOptimize;
	MCheckBox* fLeaveSources;

private:
	void BrowseInput();
	void BrowseOutput();
	void StartBuild();
};

#endif
