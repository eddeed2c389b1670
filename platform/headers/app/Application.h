// SPDX-License-Identifier: MIT
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <AppDefs.h>
#include <Looper.h>
#include <SupportDefs.h>

struct app_info;
class BWindow;

/// The application object; one per process, reached as be_app. Making one
/// needs no display: only showing a window opens a connection.
class BApplication : public BLooper {
public:
	explicit BApplication(const char* signature);
	virtual ~BApplication();

	/// Runs the application loop in the calling thread until the application
	/// quits, then returns the calling thread's id.
	virtual thread_id Run();
	/// Ends Run. From another thread, it only asks the loop to end.
	virtual void Quit();
	/// Asks each window, newest first, whether it may close and closes those
	/// that agree; true when all of them did.
	virtual bool QuitRequested();
	virtual void MessageReceived(BMessage* message);
	virtual void ReadyToRun();

	/// Why the application quit, when a quit request gave a reason in its
	/// "reason" string (as a window's request does when its display
	/// connection breaks): the first such reason, or NULL.
	const char* QuitReason() const;

	/// Fills in the signature and the running executable's ref.
	status_t GetAppInfo(app_info* info) const;
	const char* Signature() const;

	/// The windows that exist, in order of creation. For looking around;
	/// a window may quit right after it was returned.
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

protected:
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

private:
	char* fSignature;
	char* fQuitReason;
	bool fRunning;
};

extern BApplication* be_app;

#endif
