// SPDX-License-Identifier: MIT
#ifndef _DIALOG_TREES_H
#define _DIALOG_TREES_H

// The application's two dialogs as layout trees with the values they pass to
// the kit, so the layout can be judged on the windows it really has to make.

#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>
#include <MWindow.h>

#include <vector>

struct SetupDialog {
	MWindow* window;
	MTextControl* input;
	MTextControl* output;
	MButton* browseInput;
	MButton* browseOutput;
	MCheckBox* optimize;
	MCheckBox* leaveSources;
	std::vector<MButton*> buttons; // About, Cancel, OK
};

struct ProgressDialog {
	MWindow* window;
	std::vector<MStringView*> markers;
	std::vector<MStringView*> labels;
	MButton* close;
};

/// The setup window: 325 wide, the "Files" and "Flags" boxes and the row of
/// About, Cancel and OK, laid out by AddChild and DivideSame as the
/// application does it.
SetupDialog BuildSetupDialog();

/// The progress window: 250 wide, five bold "X " rows and a centred Close.
ProgressDialog BuildProgressDialog();

#endif
