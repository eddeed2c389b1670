// SPDX-License-Identifier: MIT
// The bridge to the accessibility bus: its thread and GLib main context, the
// connection, the registration with the desktop's registry, and the queue
// of events that the kit's threads post and the bridge's thread sends.
#ifndef PLATFORM_ACCESSIBILITY_BRIDGE_H
#define PLATFORM_ACCESSIBILITY_BRIDGE_H

#include <AccessibilityBridge.h>
#include <MainLoopThread.h>

#include <gio/gio.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

namespace BPrivate {

class Bridge {
public:
	Bridge(AccessibleTree* tree, const char* applicationName, std::string sessionAddress);

	/// Starts the thread; Stop (at exit) ends it.
	void Start();
	void Stop();

	bool Active() const { return fActive.load(std::memory_order_acquire); }
	/// From any thread: queues the event and wakes the bridge's thread.
	void Post(AccessibleEvent event);
	/// From a window's thread: offers a key to the tools that listen for
	/// keys; see KeyConsumedByListeners.
	bool OfferKey(const AccessibleKeyEvent& key);

	// For the bus objects, on the bridge's thread.
	AccessibleTree& Tree() { return *fTree; }
	const std::string& ApplicationName() const { return fApplicationName; }
	/// The (so) that names an object of ours on the bus, floating.
	GVariant* Reference(accessible_id id) const;
	GVariant* NullReference() const;
	/// The registry's desktop, which is the application's parent.
	GVariant* DesktopReference() const;
	int32 ApplicationId() const { return fApplicationId; }
	void SetApplicationId(int32 id) { fApplicationId = id; }

	static std::string PathOf(accessible_id id);
	/// False for a path that names no object of ours.
	static bool IdOfPath(const char* path, accessible_id* id);

private:
	void Run();
	/// Connects to the accessibility bus, exports the objects and embeds
	/// the application in the registry's desktop; false when there is no
	/// accessibility bus or any step fails.
	bool Connect();
	static gboolean SendQueued(gpointer data);
	void Send(const AccessibleEvent& event);
	void EmitObjectEvent(accessible_id id, const char* member, const char* detail,
		int32 detail1, int32 detail2, GVariant* data);
	/// Keeps count of the registry's keystroke listeners, asked afresh each
	/// time one comes or goes.
	void WatchKeystrokeListeners();
	void CountKeystrokeListeners();
	static void KeystrokeListenersChanged(GDBusConnection*, const gchar*, const gchar*,
		const gchar*, const gchar*, GVariant*, gpointer data);
	static void KeystrokeListenersCounted(GObject* source, GAsyncResult* result, gpointer data);
	/// A reference to the connection while the bridge is on the bus, or NULL.
	GDBusConnection* SharedConnection();

	AccessibleTree* fTree;
	std::string fApplicationName;
	std::string fSessionAddress;
	MainLoopThread fThread;
	GDBusConnection* fConnection = nullptr;
	std::string fUniqueName;
	std::string fDesktopName;
	std::string fDesktopPath;
	int32 fApplicationId = 0;
	std::atomic<bool> fActive{false};
	std::atomic<int32> fKeystrokeListeners{0};
	// Set when a key went unanswered in time; cleared by the next answer.
	std::atomic<bool> fKeysUnanswered{false};

	// Guards the queue and, for the windows' threads, fConnection.
	std::mutex fQueueMutex;
	std::deque<AccessibleEvent> fQueue;
	bool fSendScheduled = false;
	bool fStopping = false;
};

}	// namespace BPrivate

#endif
