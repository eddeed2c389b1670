// SPDX-License-Identifier: MIT
// The registry of live handlers, loopers and windows, under one mutex of its
// own. It lets LockLooper and PostMessage be aimed at objects that may be gone.
#ifndef PLATFORM_APP_REGISTRY_H
#define PLATFORM_APP_REGISTRY_H

#include <OS.h>
#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <vector>

class BHandler;
class BLooper;
class BWindow;

namespace BPrivate {

struct LooperShared;

std::mutex& RegistryMutex();

// The *Locked calls expect RegistryMutex() to be held.
// Each handler gets a token of its own when it registers, never given out
// again, so a new handler at the address of a deleted one is told apart.
void RegisterHandler(BHandler* handler);
void UnregisterHandler(BHandler* handler);
bool HandlerAliveLocked(const BHandler* handler);
/// The token of the live handler at that address, or 0 when there is none.
uint64 HandlerTokenLocked(const BHandler* handler);
/// The live handler that has token, or NULL.
BHandler* HandlerWithTokenLocked(uint64 token);
/// Locks the looper of the live handler that has token, waiting at most
/// timeout microseconds, and returns that handler; NULL when it is gone,
/// belongs to no looper or the lock was not had in time. While locked, the
/// handler stays alive and in that looper; unlock through its Looper().
BHandler* LockHandlerWithToken(uint64 token, int64 timeout);
/// The looper of handler, or NULL when handler is gone or belongs to none.
/// Safe with a dangling pointer.
BLooper* LooperOfLiveHandler(const BHandler* handler);
/// As LooperOfLiveHandler, with RegistryMutex() held.
BLooper* LooperOfLiveHandlerLocked(const BHandler* handler);

void RegisterLooper(BLooper* looper, std::shared_ptr<LooperShared> shared);
void UnregisterLooper(BLooper* looper);
std::shared_ptr<LooperShared> LooperSharedLocked(const BLooper* looper);

// Looper threads between the end of their loop and the end of deleting their
// looper, which for a window closes its display connection.
void AddEndingLooperThread(thread_id thread);
void RemoveEndingLooperThread(thread_id thread);
/// Waits until every looper thread that is ending has deleted its looper.
void WaitForEndingLooperThreads();

// The application walks its windows when it quits, as windows are loopers;
// the app kit sits below the interface kit, so a window registers itself with
// its looper side and the app kit only ever calls BLooper's virtuals.
struct RegisteredWindow {
	BWindow* window;
	BLooper* looper;
};

void RegisterWindow(BWindow* window, BLooper* looper);
void UnregisterWindow(BWindow* window);
/// The newest live window, other than except, whose looper runs in thread;
/// NULL when there is none.
BWindow* WindowOfThread(thread_id thread, const BWindow* except);
/// The live windows in order of creation. The pointers may dangle by the
/// time they are used: lock one through a BMessenger before calling it.
std::vector<RegisteredWindow> LiveWindows();

}	// namespace BPrivate

#endif
