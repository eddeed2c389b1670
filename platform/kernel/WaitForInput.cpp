// SPDX-License-Identifier: MIT
// Sleeping in poll() until a descriptor can be read, through signals.
#include <WaitForInput.h>

#include <errno.h>
#include <poll.h>

#include <vector>

namespace BPrivate {

void
WaitForInput(std::initializer_list<int> fds, int timeoutMilliseconds)
{
	std::vector<pollfd> watched;
	watched.reserve(fds.size());
	for (int fd : fds)
		watched.push_back({fd, POLLIN, 0});
	// A signal cuts the wait short; the caller then looks at its deadline again.
	while (poll(watched.data(), watched.size(), timeoutMilliseconds) < 0 && errno == EINTR
		&& timeoutMilliseconds < 0) {
	}
}

}	// namespace BPrivate
