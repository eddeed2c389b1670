// SPDX-License-Identifier: MIT
// Finding the session bus from the environment; see SessionBus.h.
#include <SessionBus.h>

#include <stdlib.h>
#include <sys/stat.h>

namespace BPrivate {

std::string
SessionBusAddress()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != NULL && address[0] != '\0')
		return address;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == NULL || runtime[0] == '\0')
		return "";
	std::string socket = std::string(runtime) + "/bus";
	struct stat status;
	if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
		return "";
	return "unix:path=" + socket;
}

}	// namespace BPrivate
