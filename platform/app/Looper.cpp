// SPDX-License-Identifier: MIT
// A looper is a queue plus a thread. Loop() is the heart of it: wait, take
// the lock, dispatch what was posted, let the subclass finish the batch
// (a window draws), release the lock. Posting never takes the looper's lock.
#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

#include "LooperState.h"
#include <Registry.h>
#include <WaitForInput.h>

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace BPrivate {

LooperShared::LooperShared()
	:
	wakeFD(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

LooperShared::~LooperShared()
{
	if (wakeFD >= 0)
		close(wakeFD);
}

status_t
LooperShared::Acquire(bigtime_t timeout)
{
	// Ask for the id first: find_thread takes the threads' own lock.
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> lock(lockMutex);
	if (!alive)
		return B_BAD_VALUE;
	if (owner == std::this_thread::get_id()) {
		count++;
		return B_OK;
	}
	auto available = [this] { return count == 0 || !alive; };
	if (timeout < 0)
		lockReleased.wait(lock, available);
	else if (!lockReleased.wait_for(lock, std::chrono::microseconds(timeout), available))
		return B_TIMED_OUT;
	if (!alive)
		return B_BAD_VALUE;
	owner = std::this_thread::get_id();
	ownerThread = self;
	count = 1;
	return B_OK;
}

void
LooperShared::Release()
{
	std::lock_guard<std::mutex> lock(lockMutex);
	if (owner != std::this_thread::get_id() || count == 0)
		return;
	if (--count == 0) {
		owner = std::thread::id();
		ownerThread = -1;
		lockReleased.notify_all();
	}
}

void
LooperShared::MarkDead()
{
	std::lock_guard<std::mutex> lock(lockMutex);
	alive = false;
	count = 0;
	owner = std::thread::id();
	ownerThread = -1;
	lockReleased.notify_all();
}

status_t
LooperShared::Post(const BMessage& message, BHandler* handler)
{
	auto copy = std::make_unique<BMessage>(message);
	{
		std::lock_guard<std::mutex> lock(queueMutex);
		queue.push_back(Entry{std::move(copy), handler});
	}
	Wake();
	return B_OK;
}

void
LooperShared::Wake()
{
	uint64_t one = 1;
	// The counter cannot overflow in practice; a full one would still be readable.
	ssize_t written = write(wakeFD, &one, sizeof(one));
	(void)written;
}

}	// namespace BPrivate


BLooper::BLooper(const char* name, int32 priority)
	:
	BHandler(name),
	fState(new BPrivate::LooperState)
{
	fState->shared = std::make_shared<BPrivate::LooperShared>();
	fState->priority = priority;
	SetLooper(this);
	BPrivate::RegisterLooper(this, fState->shared);
}

BLooper::~BLooper()
{
	BPrivate::UnregisterLooper(this);
	fState->shared->MarkDead();
	delete fState;
}

status_t
BLooper::PostMessage(uint32 what)
{
	BMessage message(what);
	return PostMessage(&message);
}

status_t
BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == NULL)
		return B_BAD_VALUE;
	std::shared_ptr<BPrivate::LooperShared> shared = BPrivate::FindLiveLooper(this);
	if (shared == nullptr)
		return B_BAD_VALUE;
	if (handler != NULL && !Owns(handler))
		return B_BAD_HANDLER;
	return shared->Post(*message, handler);
}

bool
BLooper::Owns(const BHandler* handler) const
{
	return BPrivate::LooperOfLiveHandler(handler) == this;
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler == NULL)
		handler = this;
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void
BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

bool
BLooper::QuitRequested()
{
	return true;
}

status_t
BLooper::LooperThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	looper->Loop();
	// Loop returns with the lock held; deleting the looper releases it. The
	// application waits for the deletion before the process may exit.
	thread_id self = find_thread(NULL);
	BPrivate::AddEndingLooperThread(self);
	delete looper;
	BPrivate::RemoveEndingLooperThread(self);
	return B_OK;
}

thread_id
BLooper::Run()
{
	if (fState->thread >= 0)
		return fState->thread;
	thread_id thread = spawn_thread(LooperThreadEntry, Name() != NULL ? Name() : "looper",
		fState->priority, this);
	fState->thread = thread;
	if (thread < 0)
		return thread;
	// Once resumed the looper may quit and be gone at any time: touch
	// nothing of it after this.
	resume_thread(thread);
	return thread;
}

void
BLooper::Loop()
{
	for (;;) {
		WaitForWork();
		Lock();
		DrainWakeFD();
		DispatchQueued();
		if (!IsQuitting())
			AfterDispatch();
		if (IsQuitting())
			return;
		Unlock();
	}
}

void
BLooper::WaitForWork()
{
	{
		std::lock_guard<std::mutex> lock(fState->shared->queueMutex);
		if (!fState->shared->queue.empty())
			return;
	}
	BPrivate::WaitForInput({fState->shared->wakeFD});
}

void
BLooper::AfterDispatch()
{
}

int
BLooper::WakeFD() const
{
	return fState->shared->wakeFD;
}

void
BLooper::DrainWakeFD()
{
	uint64_t count;
	while (read(fState->shared->wakeFD, &count, sizeof(count)) > 0) {
	}
}

void
BLooper::WakeUp()
{
	fState->shared->Wake();
}

int32
BLooper::DispatchQueued()
{
	std::deque<BPrivate::LooperShared::Entry> batch;
	{
		std::lock_guard<std::mutex> lock(fState->shared->queueMutex);
		batch.swap(fState->shared->queue);
	}
	int32 dispatched = 0;
	while (!batch.empty()) {
		BPrivate::LooperShared::Entry entry = std::move(batch.front());
		batch.pop_front();
		// A handler deleted or taken out of the looper since the post is
		// not called.
		if (IsQuitting() || (entry.handler != NULL && !Owns(entry.handler)))
			continue;
		DispatchDirectly(entry.message.get(), entry.handler);
		dispatched++;
	}
	return dispatched;
}

void
BLooper::DispatchDirectly(BMessage* message, BHandler* handler)
{
	BMessage* outer = fState->current;
	fState->current = message;
	DispatchMessage(message, handler);
	fState->current = outer;
}

void
BLooper::Quit()
{
	SetQuitting();
	thread_id thread = fState->thread;
	if (thread < 0) {
		// No thread ever ran: nobody else will delete the looper.
		delete this;
		return;
	}
	if (thread == find_thread(NULL))
		return;	// Loop ends after the current message and deletes the looper.

	// Another thread: let the looper's own thread end itself, then wait.
	std::shared_ptr<BPrivate::LooperShared> shared = fState->shared;
	shared->Wake();
	UnlockFully();
	wait_for_thread(thread, NULL);
}

bool
BLooper::Lock()
{
	return LockWithTimeout(-1) == B_OK;
}

status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	std::shared_ptr<BPrivate::LooperShared> shared = BPrivate::FindLiveLooper(this);
	if (shared == nullptr)
		return B_BAD_VALUE;
	return shared->Acquire(timeout);
}

void
BLooper::Unlock()
{
	fState->shared->Release();
}

bool
BLooper::IsLocked() const
{
	std::lock_guard<std::mutex> lock(fState->shared->lockMutex);
	return fState->shared->count > 0 && fState->shared->owner == std::this_thread::get_id();
}

thread_id
BLooper::LockingThread() const
{
	std::lock_guard<std::mutex> lock(fState->shared->lockMutex);
	return fState->shared->ownerThread;
}

int32
BLooper::UnlockFully()
{
	BPrivate::LooperShared& shared = *fState->shared;
	std::lock_guard<std::mutex> lock(shared.lockMutex);
	if (shared.owner != std::this_thread::get_id())
		return 0;
	int32 count = shared.count;
	shared.count = 0;
	shared.owner = std::thread::id();
	shared.ownerThread = -1;
	shared.lockReleased.notify_all();
	return count;
}

void
BLooper::RelockFully(int32 count)
{
	if (count <= 0 || fState->shared->Acquire(-1) != B_OK)
		return;
	std::lock_guard<std::mutex> lock(fState->shared->lockMutex);
	fState->shared->count = count;
}

thread_id
BLooper::Thread() const
{
	return fState->thread;
}

BMessage*
BLooper::CurrentMessage() const
{
	return fState->current;
}

int32
BLooper::CountMessages() const
{
	std::lock_guard<std::mutex> lock(fState->shared->queueMutex);
	return (int32)fState->shared->queue.size();
}

void
BLooper::AddHandler(BHandler* handler)
{
	if (handler != NULL)
		handler->SetLooper(this);
}

bool
BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == NULL || handler->Looper() != this || handler == this)
		return false;
	handler->SetLooper(NULL);
	return true;
}

bool
BLooper::IsQuitting() const
{
	return fState->quitting.load();
}

void
BLooper::SetQuitting()
{
	fState->quitting.store(true);
}

bool
BLooper::IsAlive(const BLooper* looper)
{
	return BPrivate::FindLiveLooper(looper) != nullptr;
}
