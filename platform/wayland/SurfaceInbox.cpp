// SPDX-License-Identifier: MIT
#include "SurfaceInbox.h"

#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

SurfaceInbox::SurfaceInbox()
	:
	fFD(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SurfaceInbox::~SurfaceInbox()
{
	if (fFD >= 0)
		close(fFD);
}

void
SurfaceInbox::Post(const BMessage& message)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fMessages.push_back(message);
	}
	// Called after the lock is released and the message is queued, so the looper it wakes finds
	// the message.
	Signal();
}

void
SurfaceInbox::Signal()
{
	uint64_t one = 1;
	(void)!write(fFD, &one, sizeof(one));
}

void
SurfaceInbox::Take(std::deque<BMessage>& messages)
{
	// One read clears every signal so far. It comes before the queue is emptied, so a Post in
	// between costs at worst a spare wake-up.
	uint64_t count;
	(void)!read(fFD, &count, sizeof(count));
	std::lock_guard<std::mutex> lock(fMutex);
	while (!fMessages.empty()) {
		messages.push_back(std::move(fMessages.front()));
		fMessages.pop_front();
	}
}

bool
SurfaceInbox::HasMessages()
{
	std::lock_guard<std::mutex> lock(fMutex);
	return !fMessages.empty();
}

}	// namespace BPrivate
