// SPDX-License-Identifier: MIT
// The application object: the main looper, run in the thread that calls Run,
// asking every window whether it may quit, and what it tells about itself.
#include <Application.h>
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include <Registry.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

BApplication* be_app = NULL;

app_info::app_info()
	:
	thread(-1),
	team(-1)
{
	signature[0] = '\0';
}

BApplication::BApplication(const char* signature)
	:
	BLooper("application"),
	fSignature(strdup(signature != NULL ? signature : "")),
	fQuitReason(NULL),
	fRunning(false)
{
	be_app = this;
}

BApplication::~BApplication()
{
	// Another thread that holds the lock (a build reading GetAppInfo, say) is
	// let finish first; once the looper is gone its Lock fails.
	Lock();
	if (be_app == this)
		be_app = NULL;
	free(fSignature);
	free(fQuitReason);
}

thread_id
BApplication::Run()
{
	fRunning = true;
	Lock();
	ReadyToRun();
	Unlock();
	Loop();
	// Loop returns with the lock held.
	Unlock();
	// A window that closed itself meanwhile may still be closing its display
	// connection; the process must not exit under it.
	BPrivate::WaitForEndingLooperThreads();
	fRunning = false;
	return find_thread(NULL);
}

void
BApplication::Quit()
{
	// The application object is never deleted here: main does that once Run
	// has returned.
	SetQuitting();
	WakeUp();
}

bool
BApplication::QuitRequested()
{
	// Newest first, so an alert that a window waits for goes before it. A
	// window may close itself at any moment, so each one is locked through
	// a messenger, which finds it by address in the registry, before any
	// call reaches it.
	std::vector<BPrivate::RegisteredWindow> windows = BPrivate::LiveWindows();
	for (auto entry = windows.rbegin(); entry != windows.rend(); ++entry) {
		if (!BMessenger(entry->looper).LockTarget())
			continue;	// it went away meanwhile
		BLooper* window = entry->looper;
		if (!window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	return true;
}

void
BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void
BApplication::ReadyToRun()
{
}

void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == NULL || handler == this) {
		if (message->what == B_READY_TO_RUN) {
			ReadyToRun();
			return;
		}
		const char* reason = message->GetString("reason", NULL);
		if (message->what == B_QUIT_REQUESTED && fQuitReason == NULL && reason != NULL
			&& reason[0] != '\0')
			fQuitReason = strdup(reason);
	}
	BLooper::DispatchMessage(message, handler);
}

status_t
BApplication::GetAppInfo(app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;

	char executable[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
	if (length < 0)
		return B_ERROR;
	executable[length] = '\0';

	info->ref.set_path(executable);
	info->team = getpid();
	info->thread = getpid();
	strncpy(info->signature, fSignature, sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';
	return B_OK;
}

const char*
BApplication::QuitReason() const
{
	return fQuitReason;
}

const char*
BApplication::Signature() const
{
	return fSignature;
}

int32
BApplication::CountWindows() const
{
	return (int32)BPrivate::LiveWindows().size();
}

BWindow*
BApplication::WindowAt(int32 index) const
{
	std::vector<BPrivate::RegisteredWindow> windows = BPrivate::LiveWindows();
	if (index < 0 || index >= (int32)windows.size())
		return NULL;
	return windows[index].window;
}
