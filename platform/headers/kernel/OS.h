// SPDX-License-Identifier: MIT
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef status_t (*thread_func)(void* data);

#define B_OS_NAME_LENGTH 32

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20
};

typedef struct {
	thread_id thread;
	char name[B_OS_NAME_LENGTH];
	int32 priority;
} thread_info;

/// Creates a suspended thread running func(data). The name is given to the
/// host thread as well (as far as its 15-character limit allows), so it shows
/// in /proc and in debuggers. Returns the new id, or a negative error.
thread_id spawn_thread(thread_func func, const char* name, int32 priority, void* data);

/// Starts a thread made by spawn_thread. A thread can be resumed once.
status_t resume_thread(thread_id thread);

/// Waits for the thread to end and hands back its exit status. A thread
/// cannot wait for itself (B_BAD_THREAD_ID).
status_t wait_for_thread(thread_id thread, status_t* exitValue);

/// The calling thread's id; threads not made by spawn_thread get one on first call.
thread_id find_thread(const char* name);

/// Name and priority of a live thread made by spawn_thread.
status_t get_thread_info(thread_id thread, thread_info* info);

#endif
