// SPDX-License-Identifier: MIT
// Whether the bridge starts at all, and the calls the interface kit makes;
// see AccessibilityBridge.h. Without a session bus, or with NO_AT_BRIDGE=1,
// nothing starts and every call returns at once.
#include <AccessibilityBridge.h>

#include "Bridge.h"
#include <SessionBus.h>

#include <stdlib.h>
#include <string.h>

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
