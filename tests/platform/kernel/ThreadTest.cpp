// SPDX-License-Identifier: MIT
// Threads made by spawn_thread: suspended until resumed, named for the OS,
// with their priority recorded and their exit value handed to a waiter.

#include "TestSupport.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

// Carries what a spawned thread saw back to the test that made it. A test passes its probe to
// spawn_thread, RecordAndReturn fills it in on the new thread, and the test reads the name only
// after wait_for_thread has returned. That wait also keeps the probe on the stack alive for as
// long as the thread uses it.
struct ThreadProbe {
	std::atomic<bool> ran{false};
	std::string hostName;
};

status_t
RecordAndReturn(void* data)
{
	auto* probe = static_cast<ThreadProbe*>(data);
	// The name belongs to the thread, not the process, so the path needs the kernel's thread id.
	std::string path = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm";
	probe->hostName = ReadFile(path);
	probe->ran = true;
	return 42;
}

TEST(ThreadTest, SpawnedThreadWaitsForResumeAndCarriesItsName)
{
	ThreadProbe probe;
	thread_id thread = spawn_thread(RecordAndReturn, "Compiler", B_NORMAL_PRIORITY, &probe);
	ASSERT_GT(thread, 0);

	usleep(50 * 1000);
	EXPECT_FALSE(probe.ran) << "the thread ran before resume_thread";

	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_STREQ(info.name, "Compiler");
	EXPECT_EQ(info.priority, B_NORMAL_PRIORITY);

	ASSERT_EQ(resume_thread(thread), B_OK);
	// Starts at 0 so that 42 can only come from the thread.
	status_t exitValue = 0;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_TRUE(probe.ran);
	EXPECT_EQ(exitValue, 42);
	EXPECT_EQ(probe.hostName, "Compiler\n");
	EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID) << "the thread is still listed";
}

TEST(ThreadTest, LongNamesAreCutForTheHostOnly)
{
	ThreadProbe probe;
	thread_id thread = spawn_thread(RecordAndReturn, "a name longer than fifteen",
		B_LOW_PRIORITY, &probe);
	ASSERT_GT(thread, 0);
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_STREQ(info.name, "a name longer than fifteen");
	// There is no resume_thread here: the wait itself has to start the suspended thread, or the
	// probe would stay empty.
	ASSERT_EQ(wait_for_thread(thread, NULL), B_OK);
	// Linux keeps 15 bytes of a thread name, and "a name longer t" is exactly 15. The newline
	// comes from the comm file.
	EXPECT_EQ(probe.hostName, "a name longer t\n");
}

TEST(ThreadTest, BadCallsAreRefused)
{
	EXPECT_EQ(spawn_thread(NULL, "none", B_NORMAL_PRIORITY, NULL), B_BAD_VALUE);
	EXPECT_EQ(resume_thread(999999), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(999999, NULL), B_BAD_THREAD_ID);

	// The thread asks to wait for its own id and returns the answer as its exit value, which the
	// outer wait picks up.
	thread_id waiter = spawn_thread([](void*) { return wait_for_thread(find_thread(NULL), NULL); },
		"waits for itself", B_NORMAL_PRIORITY, NULL);
	ASSERT_GT(waiter, 0);
	status_t selfWait = B_OK;
	ASSERT_EQ(wait_for_thread(waiter, &selfWait), B_OK);
	EXPECT_EQ(selfWait, B_BAD_THREAD_ID) << "a thread waited for itself";
}

}	// namespace
