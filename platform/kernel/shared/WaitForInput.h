// SPDX-License-Identifier: MIT
// The one place a thread sleeps on file descriptors: loopers on their wake-up
// fd, windows also on their X connection, alerts on their answer.
#ifndef PLATFORM_KERNEL_WAIT_FOR_INPUT_H
#define PLATFORM_KERNEL_WAIT_FOR_INPUT_H

#include <initializer_list>

namespace BPrivate {

/// Blocks until one of the descriptors can be read, or for at most
/// timeoutMilliseconds when that is not negative; negative descriptors are
/// ignored. A signal does not end the wait.
void WaitForInput(std::initializer_list<int> fds, int timeoutMilliseconds = -1);

}	// namespace BPrivate

#endif
