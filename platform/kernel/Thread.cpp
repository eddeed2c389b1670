// SPDX-License-Identifier: MIT
// Threads as the kernel kit offers them: spawned suspended, resumed, waited
// for and found by name, on top of pthreads, with a record per thread.
#include <OS.h>

#include <pthread.h>
#include <string.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

// Threads made by spawn_thread, by id. An entry lives while the thread runs;
// a finished thread's entry is kept until it is waited for, or until it is one
// of more than kKeptFinishedThreads that nobody waited for, so a wait that
// comes after the thread ended still gets its exit status.
namespace {

const size_t kKeptFinishedThreads = 64;

struct ThreadRecord {
	thread_func function = nullptr;
	void* data = nullptr;
	thread_info info = {};
	pthread_t handle = {};
	bool resumed = false;
	bool finished = false;
	status_t exitValue = B_OK;
	std::condition_variable stateChanged;
};

// Never destroyed: threads nobody waits for may still be finishing while the
// process runs its exit handlers.
std::mutex& sThreadsLock = *new std::mutex;
std::map<thread_id, std::shared_ptr<ThreadRecord>>& sThreads
	= *new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
std::deque<thread_id>& sFinishedThreads = *new std::deque<thread_id>;
thread_id sNextThreadID = 1;
thread_local thread_id sCurrentThread = -1;

void*
ThreadEntry(void* argument)
{
	auto* handoff = static_cast<std::shared_ptr<ThreadRecord>*>(argument);
	std::shared_ptr<ThreadRecord> record = *handoff;
	delete handoff;

	{
		std::unique_lock<std::mutex> lock(sThreadsLock);
		record->stateChanged.wait(lock, [&] { return record->resumed; });
	}

	sCurrentThread = record->info.thread;
	status_t exitValue = record->function(record->data);

	std::lock_guard<std::mutex> lock(sThreadsLock);
	record->exitValue = exitValue;
	record->finished = true;
	sFinishedThreads.push_back(record->info.thread);
	if (sFinishedThreads.size() > kKeptFinishedThreads) {
		sThreads.erase(sFinishedThreads.front());
		sFinishedThreads.pop_front();
	}
	record->stateChanged.notify_all();
	return nullptr;
}

std::shared_ptr<ThreadRecord>
FindRecord(thread_id thread)
{
	auto found = sThreads.find(thread);
	return found != sThreads.end() ? found->second : nullptr;
}

// The record of a thread that has not yet finished.
std::shared_ptr<ThreadRecord>
FindLiveRecord(thread_id thread)
{
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	return record != nullptr && !record->finished ? record : nullptr;
}

}	// namespace


thread_id
spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == NULL)
		return B_BAD_VALUE;

	auto record = std::make_shared<ThreadRecord>();
	record->function = function;
	record->data = data;
	record->info.priority = priority;
	strncpy(record->info.name, name != NULL ? name : "", B_OS_NAME_LENGTH - 1);

	std::lock_guard<std::mutex> lock(sThreadsLock);
	record->info.thread = sNextThreadID++;

	auto* handoff = new std::shared_ptr<ThreadRecord>(record);
	if (pthread_create(&record->handle, NULL, ThreadEntry, handoff) != 0) {
		delete handoff;
		return B_NO_MEMORY;
	}
	pthread_detach(record->handle);

	char hostName[16];
	strncpy(hostName, record->info.name, sizeof(hostName) - 1);
	hostName[sizeof(hostName) - 1] = '\0';
	pthread_setname_np(record->handle, hostName);

	sThreads[record->info.thread] = record;
	return record->info.thread;
}

status_t
resume_thread(thread_id thread)
{
	std::lock_guard<std::mutex> lock(sThreadsLock);
	std::shared_ptr<ThreadRecord> record = FindLiveRecord(thread);
	if (record == nullptr)
		return B_BAD_THREAD_ID;
	if (record->resumed)
		return B_BAD_THREAD_ID;
	record->resumed = true;
	record->stateChanged.notify_all();
	return B_OK;
}

status_t
wait_for_thread(thread_id thread, status_t* exitValue)
{
	std::unique_lock<std::mutex> lock(sThreadsLock);
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	// A thread waiting for itself would wait for ever.
	if (record == nullptr || thread == sCurrentThread)
		return B_BAD_THREAD_ID;

	if (!record->resumed) {
		record->resumed = true;
		record->stateChanged.notify_all();
	}
	record->stateChanged.wait(lock, [&] { return record->finished; });
	if (sThreads.erase(thread) > 0)
		std::erase(sFinishedThreads, thread);
	if (exitValue != NULL)
		*exitValue = record->exitValue;
	return B_OK;
}

thread_id
find_thread(const char* name)
{
	std::lock_guard<std::mutex> lock(sThreadsLock);
	if (name == NULL) {
		if (sCurrentThread < 0)
			sCurrentThread = sNextThreadID++;
		return sCurrentThread;
	}
	for (const auto& [id, record] : sThreads) {
		if (!record->finished && strcmp(record->info.name, name) == 0)
			return id;
	}
	return B_ENTRY_NOT_FOUND;
}

status_t
get_thread_info(thread_id thread, thread_info* info)
{
	std::lock_guard<std::mutex> lock(sThreadsLock);
	std::shared_ptr<ThreadRecord> record = FindLiveRecord(thread);
	if (record == nullptr || info == NULL)
		return B_BAD_THREAD_ID;
	*info = record->info;
	return B_OK;
}
