// SPDX-License-Identifier: MIT
// Whether the bridge starts at all, and the calls the interface kit makes;
// see AccessibilityBridge.h. Without a session bus, or with NO_AT_BRIDGE=1,
// nothing starts and every call returns at once.
#include <AccessibilityBridge.h>

#include "Bridge.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>

namespace BPrivate {

namespace {

// Never deleted: events may be posted until the process ends.
std::atomic<Bridge*> sBridge{nullptr};

void
StopBridge()
{
	if (Bridge* bridge = sBridge.load())
		bridge->Stop();
}

// The session bus named by DBUS_SESSION_BUS_ADDRESS, or the per-user one in
// XDG_RUNTIME_DIR; "" when there is none. No bus is ever started for us.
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

}	// namespace


void
StartAccessibilityBridge(AccessibleTree* tree, const char* applicationName)
{
	static std::once_flag once;
	std::call_once(once, [tree, applicationName] {
		const char* disabled = getenv("NO_AT_BRIDGE");
		if (disabled != NULL && strcmp(disabled, "1") == 0)
			return;
		std::string address = SessionBusAddress();
		if (address.empty())
			return;
		Bridge* bridge = new Bridge(tree, applicationName, address);
		bridge->Start();
		sBridge.store(bridge);
		atexit(StopBridge);
	});
}

bool
AccessibilityBridgeActive()
{
	Bridge* bridge = sBridge.load(std::memory_order_acquire);
	return bridge != nullptr && bridge->Active();
}

void
PostAccessibleEvent(AccessibleEvent event)
{
	if (Bridge* bridge = sBridge.load(std::memory_order_acquire))
		bridge->Post(std::move(event));
}

bool
KeyConsumedByListeners(const AccessibleKeyEvent& key)
{
	Bridge* bridge = sBridge.load(std::memory_order_acquire);
	return bridge != nullptr && bridge->OfferKey(key);
}

}	// namespace BPrivate
