// SPDX-License-Identifier: MIT
// Shared insides of a looper: its lock and its queue live in an object that
// the registry of live loopers holds by shared_ptr, so a thread that aims at
// a looper that is being deleted finds out instead of touching freed memory.
#ifndef PLATFORM_APP_LOOPER_STATE_H
#define PLATFORM_APP_LOOPER_STATE_H

#include <Looper.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class BMessage;

namespace BPrivate {

struct LooperShared {
	LooperShared();
	~LooperShared();

	/// Takes the looper's recursive lock; fails once the looper is dead or
	/// after timeout microseconds (negative: wait for ever).
	status_t Acquire(bigtime_t timeout);
	void Release();
	/// The lock's holder releases it for good: later and waiting Acquire calls fail.
	void MarkDead();

	std::mutex lockMutex;
	std::condition_variable lockReleased;
	std::thread::id owner;
	thread_id ownerThread = -1;
	int32 count = 0;
	bool alive = true;

	struct Entry {
		std::unique_ptr<BMessage> message;
		BHandler* handler;
	};
	std::mutex queueMutex;
	std::deque<Entry> queue;
	int wakeFD = -1;

	status_t Post(const BMessage& message, BHandler* handler);
	void Wake();
};

struct LooperState {
	std::shared_ptr<LooperShared> shared;
	thread_id thread = -1;
	std::atomic<bool> quitting{false};
	BMessage* current = nullptr;
	int32 priority = B_NORMAL_PRIORITY;
};

/// The shared part of a live looper, or null. Safe with a dangling pointer.
std::shared_ptr<LooperShared> FindLiveLooper(const BLooper* looper);

}	// namespace BPrivate

#endif
