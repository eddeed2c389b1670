// SPDX-License-Identifier: MIT
// The registry of live handlers (each with its token), loopers and windows,
// and of looper threads still deleting their looper, under one mutex.
#include <Registry.h>

#include "LooperState.h"

#include <unordered_map>
#include <vector>

namespace BPrivate {

namespace {

// Keeps process-wide tables keyed by address or token, so a pointer that may dangle is looked up
// as a value and not dereferenced. The register and unregister calls take the mutex themselves. As
// std::mutex is not recursive, a thread that holds RegistryMutex() must keep to the calls named
// Locked, or it blocks on itself. LockHandlerWithToken joins the tables: token to handler, handler
// to looper, looper to its shared lock.
struct Registry {
	std::mutex mutex;
	std::unordered_map<const BHandler*, uint64> handlers;
	std::unordered_map<uint64, BHandler*> handlersByToken;
	uint64 lastToken = 0;
	std::unordered_map<const BLooper*, std::shared_ptr<LooperShared>> loopers;
	std::vector<RegisteredWindow> windows;
	std::vector<thread_id> endingLooperThreads;
};

// Never destroyed: handlers with static storage may outlive any other static.
Registry&
TheRegistry()
{
	// A static local is initialised once even when several threads arrive together, which matters
	// because the mutex itself lives inside this object.
	static Registry* registry = new Registry;
	return *registry;
}

}	// namespace

std::mutex&
RegistryMutex()
{
	return TheRegistry().mutex;
}

void
RegisterHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	Registry& registry = TheRegistry();
	// Counting up before use makes the first token 1, which leaves 0 free to mean no handler.
	registry.handlers[handler] = ++registry.lastToken;
	registry.handlersByToken[registry.lastToken] = handler;
}

void
UnregisterHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	Registry& registry = TheRegistry();
	auto found = registry.handlers.find(handler);
	if (found == registry.handlers.end())
		return;
	// The token comes from the entry that found points at, so this erase must precede the next
	// one.
	registry.handlersByToken.erase(found->second);
	registry.handlers.erase(found);
}

bool
HandlerAliveLocked(const BHandler* handler)
{
	return TheRegistry().handlers.count(handler) != 0;
}

uint64
HandlerTokenLocked(const BHandler* handler)
{
	auto found = TheRegistry().handlers.find(handler);
	return found != TheRegistry().handlers.end() ? found->second : 0;
}

BHandler*
HandlerWithTokenLocked(uint64 token)
{
	auto found = TheRegistry().handlersByToken.find(token);
	return found != TheRegistry().handlersByToken.end() ? found->second : NULL;
}

BHandler*
LockHandlerWithToken(uint64 token, int64 timeout)
{
	BHandler* handler;
	BLooper* looper;
	// This reference keeps the lock object alive during the wait, even if the looper is
	// unregistered meanwhile.
	std::shared_ptr<LooperShared> shared;
	{
		// The registry mutex is dropped before Acquire: the looper lock's holder may need it to
		// unregister something, and would otherwise never get to release its lock.
		std::lock_guard<std::mutex> lock(TheRegistry().mutex);
		handler = HandlerWithTokenLocked(token);
		looper = handler != NULL ? LooperOfLiveHandlerLocked(handler) : NULL;
		shared = looper != NULL ? LooperSharedLocked(looper) : nullptr;
	}
	if (shared == nullptr || shared->Acquire(timeout) != B_OK)
		return NULL;
	// The lock's holder may have deleted the handler, or moved it, meanwhile.
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	// Say token 7 named handler A in looper L: if A was unregistered, the first test sees NULL
	// instead of A; if A moved to looper M, the second fails. Either way L's lock is given back.
	if (HandlerWithTokenLocked(token) != handler || LooperOfLiveHandlerLocked(handler) != looper) {
		shared->Release();
		return NULL;
	}
	return handler;
}

void
RegisterLooper(BLooper* looper, std::shared_ptr<LooperShared> shared)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	TheRegistry().loopers[looper] = std::move(shared);
}

void
UnregisterLooper(BLooper* looper)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	// Drops only the registry's reference; a thread still waiting in Acquire holds its own.
	TheRegistry().loopers.erase(looper);
}

std::shared_ptr<LooperShared>
LooperSharedLocked(const BLooper* looper)
{
	auto found = TheRegistry().loopers.find(looper);
	return found != TheRegistry().loopers.end() ? found->second : nullptr;
}

std::shared_ptr<LooperShared>
FindLiveLooper(const BLooper* looper)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	return LooperSharedLocked(looper);
}

void
AddEndingLooperThread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	TheRegistry().endingLooperThreads.push_back(thread);
}

void
RemoveEndingLooperThread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	std::erase(TheRegistry().endingLooperThreads, thread);
}

void
WaitForEndingLooperThreads()
{
	std::vector<thread_id> threads;
	{
		std::lock_guard<std::mutex> lock(TheRegistry().mutex);
		// Waits on a copy, since an ending thread needs this mutex to remove itself. Threads added
		// later are not waited for.
		threads = TheRegistry().endingLooperThreads;
	}
	thread_id self = find_thread(NULL);
	for (thread_id thread : threads) {
		// A thread that waited for its own end would never return.
		if (thread != self)
			wait_for_thread(thread, NULL);
	}
}

void
RegisterWindow(BWindow* window, BLooper* looper)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	TheRegistry().windows.push_back({window, looper});
}

void
UnregisterWindow(BWindow* window)
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	auto& windows = TheRegistry().windows;
	std::erase_if(windows, [window](const RegisteredWindow& entry) {
		return entry.window == window;
	});
}

BWindow*
WindowOfThread(thread_id thread, const BWindow* except)
{
	// A window stays listed until its destructor has begun, and its looper
	// part lives until after that, so each one is safe to ask here.
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	BWindow* found = NULL;
	for (const RegisteredWindow& entry : TheRegistry().windows) {
		// The loop runs on after a match, so the last one registered wins: with A then B in one
		// thread, the result is B, or A when except is B.
		if (entry.window != except && entry.looper->Thread() == thread)
			found = entry.window;
	}
	return found;
}

std::vector<RegisteredWindow>
LiveWindows()
{
	std::lock_guard<std::mutex> lock(TheRegistry().mutex);
	return TheRegistry().windows;
}

}	// namespace BPrivate
