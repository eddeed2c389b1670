// SPDX-License-Identifier: MIT
// The answer of a modal window (an alert's button, a menu's item) to the
// thread that waits for it in Go: an eventfd to wake on, and the answer.
// Shared, so that the waiter may keep it after the window has gone.
#ifndef PLATFORM_INTERFACE_MODAL_ANSWER_H
#define PLATFORM_INTERFACE_MODAL_ANSWER_H

#include <SupportDefs.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

namespace BPrivate {

struct ModalAnswer {
	int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	std::atomic<int32> result{-1};
	std::atomic<bool> done{false};

	~ModalAnswer() { close(fd); }

	/// The first answer counts; later ones are ignored.
	void Give(int32 value)
	{
		if (done.exchange(true))
			return;
		result = value;
		uint64_t one = 1;
		ssize_t written = write(fd, &one, sizeof(one));
		(void)written;
	}
};

}	// namespace BPrivate

#endif
