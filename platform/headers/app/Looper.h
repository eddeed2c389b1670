// SPDX-License-Identifier: MIT
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

typedef int64 bigtime_t;

class BMessage;
namespace BPrivate { struct LooperState; }

/// A message queue with a thread that takes messages off it one by one and
/// hands them to their handlers, holding the looper's lock meanwhile.
///
/// The lock is recursive and belongs to one thread at a time. Any thread may
/// PostMessage without holding it. Lock and LockLooper fail once the looper
/// has quit, also for a caller already waiting; to aim at a looper that may
/// be gone before the call, keep a BMessenger to it.
class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY);
	virtual ~BLooper();

	/// Queues a copy of message for handler (this looper when NULL) and wakes
	/// the thread. Never blocks on the looper's lock. B_BAD_HANDLER when
	/// handler does not belong to this looper; if it leaves the looper or is
	/// deleted before the message is dispatched, the message is dropped.
	status_t PostMessage(uint32 what);
	status_t PostMessage(BMessage* message, BHandler* handler = NULL);

	/// Hands a message to its handler; called in the looper's thread.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	/// Starts the thread; the looper must be locked by the caller.
	virtual thread_id Run();
	/// Ends the thread and deletes the looper. The caller must hold the lock;
	/// from another thread, Quit waits until the looper is gone.
	virtual void Quit();

	bool Lock();
	/// As Lock, but gives up after timeout microseconds (B_TIMED_OUT).
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	bool IsLocked() const;
	/// The thread that holds the lock, or -1.
	thread_id LockingThread() const;

	thread_id Thread() const;
	/// The message being dispatched, in the looper's thread.
	BMessage* CurrentMessage() const;
	int32 CountMessages() const;

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);

	/// True while looper names a looper that has not been deleted. Checks
	/// the pointer only, so it may be given a dangling one.
	static bool IsAlive(const BLooper* looper);

protected:
	/// Runs the loop in the calling thread until Quit; BApplication::Run
	/// and the looper's own thread use it.
	void Loop();
	/// Blocks until a message arrives or the wake-up fd fires; a subclass with
	/// more to watch (a display connection) replaces it.
	virtual void WaitForWork();
	/// Called in the looper's thread, locked, after each batch of messages.
	virtual void AfterDispatch();
	/// Fd that becomes readable when a message is posted.
	int WakeFD() const;
	/// Takes the wake-up signal; the looper then looks at its queue.
	void DrainWakeFD();
	/// Makes WaitForWork return, as a posted message would.
	void WakeUp();
	/// Dispatches every queued message; returns how many there were.
	int32 DispatchQueued();
	/// Dispatches one message now, as CurrentMessage().
	void DispatchDirectly(BMessage* message, BHandler* handler);
	bool IsQuitting() const;
	void SetQuitting();
	/// Releases a lock held any number of times and gives the count back.
	int32 UnlockFully();
	void RelockFully(int32 count);

private:
	friend class BHandler;
	static status_t LooperThreadEntry(void* data);
	/// True while handler is alive and belongs to this looper.
	bool Owns(const BHandler* handler) const;

	BPrivate::LooperState* fState;
};

#endif
