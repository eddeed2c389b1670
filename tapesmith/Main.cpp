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
#include <Message.h>
#include <Messenger.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> sQuitSignal(0);
int sSignalPipe[2] = {-1, -1};

void
NoteQuitSignal(int signal)
{
	int saved = errno;
	unsigned char number = signal;
	ssize_t ignored = write(sSignalPipe[1], &number, 1);
	(void)ignored;
	errno = saved;
}

// TERM, HUP and INT quit the application as its Cancel button does, so a
// build still running is stopped and cleaned up. The handler only notes the
// signal on a pipe (the programs the app starts get the default handling
// back when they start); this thread takes the first one and asks the
// application to quit.
status_t
WatchQuitSignals(void* data)
{
	BMessenger& application = *static_cast<BMessenger*>(data);
	unsigned char number = 0;
	ssize_t count;
	while ((count = read(sSignalPipe[0], &number, 1)) < 0 && errno == EINTR) {
	}
	if (count != 1)
		return B_ERROR;
	sQuitSignal.store(number);
	BMessage request(B_QUIT_REQUESTED);
	request.AddString("reason", (std::string("tapesmith was sent SIG")
		+ sigabbrev_np(number)).c_str());
	application.SendMessage(&request);
	return B_OK;
}

void
QuitOnSignals(BMessenger* application)
{
	if (pipe2(sSignalPipe, O_CLOEXEC) != 0) {
		fprintf(stderr, "tapesmith: cannot make a pipe for signals: %s\n", strerror(errno));
		return;
	}
	fcntl(sSignalPipe[1], F_SETFL, O_NONBLOCK);
	resume_thread(spawn_thread(WatchQuitSignals, "quit signals", B_NORMAL_PRIORITY,
		application));
	struct sigaction action = {};
	action.sa_handler = NoteQuitSignal;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	for (int signal : {SIGTERM, SIGHUP, SIGINT})
		sigaction(signal, &action, NULL);
}

}	// namespace


int
main(int, char**, char**)
{
	// The file dialog is found where "/boot/home/config/bin" points.
	set_boot_helper_folder(HelperProgramFolder());
	// A launcher's startup notification is for this window, not for the file
	// dialog's, which would otherwise end it.
	unsetenv("DESKTOP_STARTUP_ID");

	new BApplication(kAppSignature);
	static BMessenger application(be_app);
	QuitOnSignals(&application);

	CFilenameWindow* window = new CFilenameWindow();
	window->Show();

	be_app->Run();

	// A build still running ends with the app: its tools are stopped, and the
	// build thread gets the moment it needs to remove the work files.
	bool abandoned = CCompileWindow::BuildRunning();
	CSystemCommandRunner::AbandonAll();
	for (int waited = 0; CCompileWindow::BuildRunning() && waited < 5000; waited += 10)
		usleep(10000);

	const char* reason = be_app->QuitReason();
	int signal = sQuitSignal.load();
	bool displayLost = reason != NULL && signal == 0;
	if (abandoned) {
		fprintf(stderr, "tapesmith: the build was abandoned because %s.\n",
			reason != NULL ? reason : "tapesmith was asked to quit");
	} else if (displayLost) {
		fprintf(stderr, "tapesmith: %s.\n", reason);
	} else if (signal != 0) {
		fprintf(stderr, "tapesmith: ended by SIG%s.\n", sigabbrev_np(signal));
	}

	if (be_app != NULL)
		delete be_app;
	// As the signal would have ended it; a lost display is a failure.
	return signal != 0 ? 128 + signal : displayLost ? 1 : 0;
}
