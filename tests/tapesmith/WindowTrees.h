// SPDX-License-Identifier: MIT
#ifndef WINDOW_TREES_H
#define WINDOW_TREES_H

// The application's two window trees, each in a plain window of the
// application's frame, as the layout tests and the layout benchmark take them:
// the tree is the one the application's window builds, with no build started.

#include <CompileWindow.h>
#include <FilenameWindow.h>

#include <MWindow.h>

struct SetupDialog {
	MWindow* window;
	SetupViews views;
};

struct ProgressDialog {
	MWindow* window;
	ProgressViews views;
};

inline MWindow*
NewDialogWindow(BRect frame, const char* title)
{
	return new MWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE);
}

inline SetupDialog
BuildSetupDialog()
{
	MWindow* window = NewDialogWindow(kSetupWindowFrame, "Compiler Setup");
	return {window, AddSetupTree(window)};
}

inline ProgressDialog
BuildProgressDialog()
{
	MWindow* window = NewDialogWindow(kProgressWindowFrame, "Compiler");
	return {window, AddProgressTree(window)};
}

#endif
