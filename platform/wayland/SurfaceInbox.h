// SPDX-License-Identifier: MIT
// What the connection's reader thread hands one window: the messages that
// seat events on the window's surface became, and a wake-up for the events
// that arrived on the window's own queue.
#ifndef PLATFORM_WAYLAND_SURFACE_INBOX_H
#define PLATFORM_WAYLAND_SURFACE_INBOX_H

#include <Message.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace BPrivate {

class SurfaceInbox {
public:
	SurfaceInbox();
	~SurfaceInbox();

	SurfaceInbox(const SurfaceInbox&) = delete;
	SurfaceInbox& operator=(const SurfaceInbox&) = delete;

	/// Readable while something waits for the window.
	int FD() const { return fFD; }
	/// Queues a message for the window and wakes its looper.
	void Post(const BMessage& message);
	/// Wakes the window's looper: events may be on its queue.
	void Signal();
	/// Ends the wake-up and moves every queued message into messages.
	void Take(std::deque<BMessage>& messages);
	bool HasMessages();

	// Read by the reader thread when the pointer enters the window.
	std::atomic<bool> busyPointer = false;

private:
	int fFD;
	std::mutex fMutex;
	std::deque<BMessage> fMessages;
};

}	// namespace BPrivate

#endif
