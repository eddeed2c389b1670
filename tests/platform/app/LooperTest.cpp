// SPDX-License-Identifier: MIT
// Loopers: posting, locking, handlers and quitting, without a display.
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "Harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records every message it receives, with the thread it ran in.
class RecordingLooper : public BLooper {
public:
	// The flag belongs to the caller and has to outlive the looper, because the destructor writes
	// through this pointer. With the default of null, nothing is reported.
	explicit RecordingLooper(std::atomic<bool>* deleted = nullptr)
		: BLooper("recorder"), fDeleted(deleted) {}
	~RecordingLooper() override
	{
		if (fDeleted != nullptr)
			*fDeleted = true;
	}

	void MessageReceived(BMessage* message) override
	{
		// The sleep comes before fMutex is taken, so Count() called from another thread returns at
		// once during the 300 ms and does not include the slow message yet.
		if (message->what == 'slow')
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		// One lock covers both additions, so entry i of fReceived and entry i of fThreads describe
		// the same message. The test's thread reads these vectors while the looper's thread adds
		// to them.
		std::lock_guard<std::mutex> lock(fMutex);
		fReceived.push_back(*message);
		fThreads.push_back(find_thread(NULL));
	}

	// Hands out a copy made under the mutex, so the caller can walk it while more messages arrive.
	std::vector<BMessage> Received()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fReceived;
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fReceived.size();
	}

	std::vector<thread_id> Threads()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fThreads;
	}

private:
	std::atomic<bool>* fDeleted;
	std::mutex fMutex;
	std::vector<BMessage> fReceived;
	std::vector<thread_id> fThreads;
};

// Counts the messages it receives.
class CountingHandler : public BHandler {
public:
	void MessageReceived(BMessage*) override { fCalls++; }
	std::atomic<int> fCalls{0};
};

// The looper comes back running and unlocked. It is made with new because Quit deletes it; the
// caller must end it that way and not with delete.
RecordingLooper*
StartLooper(std::atomic<bool>* deleted = nullptr)
{
	RecordingLooper* looper = new RecordingLooper(deleted);
	looper->Lock();
	looper->Run();
	looper->Unlock();
	return looper;
}

// Quit needs its caller to hold the lock, and no Unlock follows because the lock goes away with
// the looper. The pointer is dangling afterwards. A failed ASSERT_TRUE leaves just this helper, so
// the calling test would carry on with the looper still alive.
void
QuitLooper(BLooper* looper)
{
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

}	// namespace

TEST(LooperTest, MessagesFromManyThreadsArriveInEachSendersOrder)
{
	RecordingLooper* looper = StartLooper();
	constexpr int kSenders = 4;
	constexpr int kEach = 200;
	std::vector<std::thread> senders;
	for (int sender = 0; sender < kSenders; sender++) {
		// The loop variable is captured by value, since it changes while the threads already
		// started are still using their number.
		senders.emplace_back([looper, sender] {
			for (int i = 0; i < kEach; i++) {
				BMessage message('seq ');
				message.AddInt32("sender", sender);
				message.AddInt32("index", i);
				looper->PostMessage(&message);
			}
		});
	}
	// Joined before anything can quit the looper, as each thread posts through the raw pointer.
	for (std::thread& sender : senders)
		sender.join();

	ASSERT_TRUE(harness::WaitFor([&] { return looper->Count() == kSenders * kEach; }))
		<< "only " << looper->Count() << " of " << kSenders * kEach << " messages arrived";
	// next[s] is the index expected from sender s. Messages of different senders may interleave
	// freely, but after 0 and 1 from sender 2 the entry is 2, so a lost, repeated or overtaken
	// message shows up as a mismatch.
	std::vector<int32> next(kSenders, 0);
	for (const BMessage& message : looper->Received()) {
		int32 sender = message.GetInt32("sender", -1);
		// This has to stop the test, because the fallback of -1 would index in front of the
		// vector.
		ASSERT_GE(sender, 0);
		EXPECT_EQ(message.GetInt32("index", -1), next[sender]) << "sender " << sender;
		next[sender]++;
	}
	for (thread_id thread : looper->Threads())
		EXPECT_EQ(thread, looper->Thread()) << "a message ran outside the looper's thread";
	QuitLooper(looper);
}

TEST(LooperTest, PostingDoesNotWaitForTheLock)
{
	RecordingLooper* looper = StartLooper();
	ASSERT_TRUE(looper->Lock());
	// Posted while locked: queued at once, handled once the lock is free.
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(looper->PostMessage('held'), B_OK);
	// Nothing signals that a message was not handled, so the test gives the looper's thread 50 ms
	// in which a wrong delivery would show.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(looper->Count(), 0u);
	looper->Unlock();
	EXPECT_TRUE(harness::WaitFor([&] { return looper->Count() == 10; }));
	QuitLooper(looper);
}

TEST(LooperTest, LockIsRecursiveAndOwnedByOneThread)
{
	RecordingLooper* looper = StartLooper();
	ASSERT_TRUE(looper->Lock());
	// The second Lock by the same thread must nest instead of blocking, and it then takes two
	// Unlocks to let another thread in.
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));

	status_t fromOther = B_OK;
	// The try is made from another thread because this one would simply nest again. The timeout is
	// in microseconds, so 50000 is 50 ms. Joining before the result is read is what lets fromOther
	// be a plain variable.
	std::thread([&] { fromOther = looper->LockWithTimeout(50000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT);

	looper->Unlock();
	std::thread([&] { fromOther = looper->LockWithTimeout(50000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT) << "one Unlock of two must keep the lock";

	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	// With both levels released, the other thread must succeed. It also unlocks for itself, since
	// the lock belongs to the thread that took it; left held, it would block the Lock in
	// QuitLooper.
	std::thread([&] {
		fromOther = looper->LockWithTimeout(1000000);
		if (fromOther == B_OK)
			looper->Unlock();
	}).join();
	EXPECT_EQ(fromOther, B_OK);
	QuitLooper(looper);
}

TEST(LooperTest, LockingABusyLooperWaitsUntilItsMessageIsDone)
{
	RecordingLooper* looper = StartLooper();
	BHandler* handler = new BHandler("member");
	looper->Lock();
	looper->AddHandler(handler);
	looper->Unlock();

	looper->PostMessage('slow');
	// The lock being held by the looper's own thread shows that the slow message is under way.
	// Without this wait, LockLooper could win the lock before the message starts and the test
	// would prove nothing.
	ASSERT_TRUE(harness::WaitFor([&] { return looper->LockingThread() == looper->Thread(); }));
	auto start = std::chrono::steady_clock::now();
	ASSERT_TRUE(handler->LockLooper());
	auto waited = std::chrono::steady_clock::now() - start;
	// The lock came only after the message: the recorder has it by then.
	EXPECT_EQ(looper->Count(), 1u);
	// The message sleeps for 300 ms, but part of that may have passed before the clock started, so
	// the limit leaves 200 ms to spare.
	EXPECT_GT(waited, std::chrono::milliseconds(100));
	handler->UnlockLooper();

	// The handler is taken out and deleted under the same lock that Quit needs, so the looper
	// never runs with a pointer to a deleted handler.
	looper->Lock();
	looper->RemoveHandler(handler);
	delete handler;
	looper->Quit();
}

TEST(LooperTest, AMessageIsDroppedWhenItsHandlerLeavesOrIsDeletedBeforeItRuns)
{
	RecordingLooper* looper = StartLooper();
	CountingHandler* leaving = new CountingHandler;
	CountingHandler* deleted = new CountingHandler;
	CountingHandler* stranger = new CountingHandler;
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(leaving);
	looper->AddHandler(deleted);
	BMessage message('for ');
	// The looper's thread waits for the lock, so both stay queued.
	EXPECT_EQ(looper->PostMessage(&message, leaving), B_OK);
	EXPECT_EQ(looper->PostMessage(&message, deleted), B_OK);
	// A handler that was never added is refused when posting, so this message does not enter the
	// queue.
	EXPECT_EQ(looper->PostMessage(&message, stranger), B_BAD_HANDLER);
	looper->RemoveHandler(leaving);
	looper->RemoveHandler(deleted);
	delete deleted;
	// Queued behind the two messages for the removed handlers, so its arrival shows that the
	// looper has already gone past them.
	looper->PostMessage('last');
	looper->Unlock();

	ASSERT_TRUE(harness::WaitFor([&] { return looper->Count() == 1; }))
		<< "the looper's own message after the dropped ones never arrived";
	// This handler still exists, so its counter can be read; the deleted one has none left to ask.
	EXPECT_EQ(leaving->fCalls, 0) << "a handler that left the looper still got its message";
	EXPECT_EQ(looper->PostMessage(&message, leaving), B_BAD_HANDLER);
	QuitLooper(looper);
	delete leaving;
	delete stranger;
}

TEST(LooperTest, AGoneLooperCannotBeLockedOrPostedTo)
{
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = StartLooper(&deleted);
	BHandler* handler = new BHandler("member");
	looper->Lock();
	looper->AddHandler(handler);
	looper->Unlock();

	BMessenger toLooper(looper);
	// A messenger made for a handler locks the looper that handler is in, which is why the
	// successful LockTarget below is undone with looper->Unlock().
	BMessenger toHandler(handler);
	ASSERT_TRUE(toLooper.IsValid());
	ASSERT_TRUE(toHandler.LockTarget());
	looper->Unlock();

	// Quit from another thread returns once the looper is deleted.
	QuitLooper(looper);
	EXPECT_TRUE(deleted);
	// From here on the looper pointer is dangling. It is passed on as a value, and no member is
	// called through it.
	EXPECT_FALSE(BLooper::IsAlive(looper));
	EXPECT_FALSE(toLooper.IsValid());
	EXPECT_FALSE(toLooper.LockTarget());
	EXPECT_NE(toLooper.SendMessage('late'), B_OK);
	EXPECT_FALSE(BMessenger(looper).LockTarget()) << "a dangling pointer was locked through";
	// Being valid and being lockable differ here: the handler still exists, so its messenger stays
	// valid, but there is no looper left to lock.
	EXPECT_TRUE(toHandler.IsValid());
	EXPECT_FALSE(toHandler.LockTarget()) << "a handler whose looper is gone was locked through";
	EXPECT_FALSE(handler->LockLooper());
	delete handler;
	EXPECT_FALSE(toHandler.LockTarget()) << "a deleted handler was locked through";
	EXPECT_NE(toHandler.SendMessage('late'), B_OK);
}

TEST(LooperTest, AMessengerTellsANewLooperAtTheSameAddressFromTheOldOne)
{
	// Both loopers live in the same storage, as the allocator may arrange.
	alignas(RecordingLooper) unsigned char storage[sizeof(RecordingLooper)];
	// Placement new puts the object in the local array, so it is ended by calling the destructor.
	// Quit would try to free storage that did not come from the heap. Neither looper is run, so no
	// thread is using the array.
	RecordingLooper* first = new (storage) RecordingLooper;
	BMessenger toFirst(first);
	first->~RecordingLooper();
	RecordingLooper* second = new (storage) RecordingLooper;
	// The rest of the test means something just when both addresses match.
	ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));

	EXPECT_FALSE(toFirst.IsValid());
	EXPECT_FALSE(toFirst.LockTarget()) << "the new looper passed as the deleted one";
	EXPECT_NE(toFirst.SendMessage('old!'), B_OK);
	BMessenger toSecond(second);
	EXPECT_TRUE(toSecond.LockTarget());
	// Balances the successful LockTarget, so the looper is not destroyed while locked.
	second->Unlock();
	second->~RecordingLooper();
}

TEST(LooperTest, AMessengerPostsToItsHandler)
{
	RecordingLooper* looper = StartLooper();
	CountingHandler* handler = new CountingHandler;
	looper->Lock();
	looper->AddHandler(handler);
	looper->Unlock();

	EXPECT_EQ(BMessenger(handler).SendMessage('hand'), B_OK);
	EXPECT_EQ(BMessenger(looper).SendMessage('loop'), B_OK);
	// Each count must be exactly 1: had the handler's message also reached the looper's own
	// MessageReceived, Count() would be 2.
	ASSERT_TRUE(harness::WaitFor([&] { return handler->fCalls == 1 && looper->Count() == 1; }))
		<< "a message sent through a messenger never arrived";
	EXPECT_EQ(looper->Received()[0].what, (uint32)'loop');
	QuitLooper(looper);
	delete handler;
}

TEST(LooperTest, AThreadWaitingForTheLockFailsWhenTheLooperIsDeleted)
{
	// Without a thread of its own, Quit deletes the looper at once, while
	// the waiter is still blocked on the lock that Quit's caller holds.
	std::atomic<bool> deleted{false};
	RecordingLooper* looper = new RecordingLooper(&deleted);
	BHandler* handler = new BHandler("member");
	looper->Lock();
	looper->AddHandler(handler);

	// Here -1 means no answer yet, 0 that locking failed and 1 that it succeeded. It is atomic
	// because it is read while the waiter is still running.
	std::atomic<int> result{-1};
	std::thread waiter([&] { result = handler->LockLooper() ? 1 : 0; });
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(result, -1) << "the waiter got a lock that was held";

	looper->Quit();
	// Joining before Quit would deadlock, as the waiter is blocked on the lock this thread holds.
	waiter.join();
	EXPECT_TRUE(deleted);
	EXPECT_EQ(result, 0) << "the waiter locked a looper that was deleted";
	delete handler;
}

TEST(LooperTest, QuitRequestedDecidesWhetherThePostedQuitEndsTheLooper)
{
	class Stubborn : public RecordingLooper {
	public:
		explicit Stubborn(std::atomic<bool>* deleted) : RecordingLooper(deleted) {}
		// The first request gives 1 > 1, which is false and refuses; the second gives 2 > 1 and
		// agrees.
		bool QuitRequested() override { return ++fAsked > 1; }
		std::atomic<int> fAsked{0};
	};
	std::atomic<bool> deleted{false};
	Stubborn* looper = new Stubborn(&deleted);
	looper->Lock();
	looper->Run();
	looper->Unlock();

	looper->PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(harness::WaitFor([&] { return looper->fAsked == 1; }));
	// The counter rises before QuitRequested returns, so the pause leaves time for a wrong
	// deletion to happen.
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	EXPECT_FALSE(deleted) << "a looper that refused to quit was deleted";
	looper->PostMessage(B_QUIT_REQUESTED);
	// The looper may delete itself at any moment after the second request, so the test polls its
	// own flag, does not touch the looper and does not call QuitLooper.
	EXPECT_TRUE(harness::WaitFor([&] { return deleted.load(); }));
}
