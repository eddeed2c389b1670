// SPDX-License-Identifier: MIT
// A thread that runs a GLib main loop of its own, for the kits that speak
// D-Bus: its main context, the loop, and a cancellable that Stop cancels so
// that a call the thread waits in returns at once.
#ifndef PLATFORM_KERNEL_MAIN_LOOP_THREAD_H
#define PLATFORM_KERNEL_MAIN_LOOP_THREAD_H

#include <functional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GCancellable GCancellable;

namespace BPrivate {

class MainLoopThread {
public:
	/// name: the thread's name, as debuggers and ps show it (15 bytes at most).
	explicit MainLoopThread(const char* name);
	~MainLoopThread();
	MainLoopThread(const MainLoopThread&) = delete;
	MainLoopThread& operator=(const MainLoopThread&) = delete;

	/// Starts the thread, which calls body with its context as the thread's
	/// default; body calls Run to answer its sources until Stop.
	void Start(std::function<void()> body);
	/// Cancels Cancellable(), ends Run (or has it return at once if it has
	/// not begun) and waits for the thread to end.
	void Stop();
	/// On the thread: runs the loop until Stop.
	void Run();

	GMainContext* Context() const { return fContext; }
	GCancellable* Cancellable() const { return fCancellable; }
	/// From any thread: has the thread call callback(data) once, soon, as a
	/// GLib idle source (callback returns G_SOURCE_REMOVE).
	void Invoke(int (*callback)(void*), void* data);

private:
	const char* fName;
	GMainContext* fContext;
	GMainLoop* fLoop;
	GCancellable* fCancellable;
	std::thread fThread;
};

}	// namespace BPrivate

#endif
