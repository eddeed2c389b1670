// SPDX-License-Identifier: MIT
// tapesmith: the desktop application. Start reading here: main opens the
// "Compiler Setup" window (FilenameWindow.cpp), whose OK command opens the
// "Compiler" progress window and its build thread (CompileWindow.cpp), which
// runs the build pipeline (BuildPipeline.h).

#include "SystemCommandRunner.h"
#include "CompileWindow.h"
#include "FilenameWindow.h"
#include "ToolEnvironment.h"

#include <AppSignature.h>
#include <Application.h>
#include <BootPath.h>

#include <stdlib.h>

#include <unistd.h>

int
main(int, char**, char**)
{
	// The file dialog is found where "/boot/home/config/bin" points.
	set_boot_helper_folder(HelperProgramFolder());
	// A launcher's startup notification is for this window, not for the file
	// dialog's, which would otherwise end it.
	unsetenv("DESKTOP_STARTUP_ID");

	new BApplication(kAppSignature);

	CFilenameWindow* window = new CFilenameWindow();
	window->Show();

	be_app->Run();

	// A build still running ends with the app: its tools are stopped, and the
	// build thread gets the moment it needs to remove the work files.
	CSystemCommandRunner::AbandonAll();
	for (int waited = 0; CCompileWindow::BuildRunning() && waited < 5000; waited += 10)
		usleep(10000);

	if (be_app != NULL)
		delete be_app;
	return 0;
}
