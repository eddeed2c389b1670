// SPDX-License-Identifier: MIT
// The bridge's thread: it finds the accessibility bus through the session
// bus, exports the application's objects (AtspiObjects.cpp), embeds the
// application in the registry's desktop, then runs a GLib main loop of its
// own that answers the bus and sends the events the kit's threads queue.
#include "Bridge.h"

#include "AtspiObjects.h"

#include <stdlib.h>

#include <string>
#include <utility>

namespace BPrivate {

namespace {

// How long the bridge waits for the session bus or the registry to answer.
constexpr int kCallTimeoutMs = 5000;

// The trailing slash belongs here: PathOf appends the digits directly, and IdOfPath starts reading
// them at this prefix's length.
constexpr const char* kObjectPathPrefix = "/org/a11y/atspi/accessible/";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kControllerInterface = "org.a11y.atspi.DeviceEventController";

// The message bus flag makes GDBus say Hello to the bus on connecting, which is what gives the
// connection the unique name that Connect reads afterwards.
constexpr GDBusConnectionFlags kBusFlags = GDBusConnectionFlags(
	G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
	| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// AT-SPI's names for the states, as events carry them.
const char*
StateName(AccessibleState state)
{
	switch (state) {
		case kStateActive: return "active";
		case kStateCheckable: return "checkable";
		case kStateChecked: return "checked";
		case kStateDefault: return "is-default";
		case kStateEditable: return "editable";
		case kStateEnabled: return "enabled";
		case kStateFocusable: return "focusable";
		case kStateFocused: return "focused";
		case kStateModal: return "modal";
		case kStateResizable: return "resizable";
		case kStateSensitive: return "sensitive";
		case kStateShowing: return "showing";
		case kStateSingleLine: return "single-line";
		case kStateVisible: return "visible";
		case kStateSelectableText: return "selectable-text";
		case kStateSelectable: return "selectable";
		case kStateSelected: return "selected";
	}
	// Reached only by a value that no case names. The switch has no default, so compilers can warn
	// when a new state lacks its name here.
	return "";
}

}	// namespace


Bridge::Bridge(AccessibleTree* tree, const char* applicationName, std::string sessionAddress)
	:
	fTree(tree),
	fApplicationName(applicationName != NULL ? applicationName : ""),
	fSessionAddress(std::move(sessionAddress)),
	fThread("a11y bridge")
{
}

// Connecting can block for seconds, so all of it happens in Run on the bridge's thread and not in
// the caller.
void
Bridge::Start()
{
	fThread.Start([this] { Run(); });
}

void
Bridge::Stop()
{
	{
		// Post and SharedConnection read the flag under this mutex, so once it is set no further
		// event is queued and no further connection is handed out. The lock is released before the
		// thread is stopped because Run takes it again on its way out.
		std::lock_guard<std::mutex> lock(fQueueMutex);
		fStopping = true;
	}
	fThread.Stop();
}

void
Bridge::Run()
{
	if (Connect()) {
		// Active must be set before the tree is told, since Post drops whatever arrives while the
		// bridge is inactive, including events raised in answer to BridgeConnected.
		fActive.store(true, std::memory_order_release);
		fTree->BridgeConnected();
		fThread.Run();
		fActive.store(false, std::memory_order_release);
	}
	// Also needed when Connect failed late, for instance when the registry did not answer Embed,
	// because fConnection is set by then. Clearing the field under the lock means another thread
	// gets either its own reference or null; the flush then pushes out signals still waiting
	// before the connection closes.
	GDBusConnection* connection;
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		connection = fConnection;
		fConnection = nullptr;
	}
	if (connection != nullptr) {
		g_dbus_connection_flush_sync(connection, NULL, NULL);
		g_dbus_connection_close_sync(connection, NULL, NULL);
		g_object_unref(connection);
	}
}

bool
Bridge::Connect()
{
	GError* error = NULL;
	GDBusConnection* session = g_dbus_connection_new_for_address_sync(fSessionAddress.c_str(),
		kBusFlags, NULL, fThread.Cancellable(), &error);
	if (session == nullptr) {
		g_clear_error(&error);
		return false;
	}
	// Only an accessibility bus that is already there counts: none is started
	// for the application.
	GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus",
		"org.a11y.Bus", "GetAddress", NULL, G_VARIANT_TYPE("(s)"),
		G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, fThread.Cancellable(), &error);
	// The session bus served only to ask for the address, so it is closed whether or not a reply
	// came. The connection is private to this call, so closing it disturbs no other user of the
	// session bus.
	g_dbus_connection_close_sync(session, NULL, NULL);
	g_object_unref(session);
	if (reply == nullptr) {
		g_clear_error(&error);
		return false;
	}
	const char* address = NULL;
	// The &s format borrows the string from the reply, so the reply may be released only after the
	// connection attempt has used the address.
	g_variant_get(reply, "(&s)", &address);
	GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address, kBusFlags,
		NULL, fThread.Cancellable(), &error);
	g_variant_unref(reply);
	if (connection == nullptr) {
		g_clear_error(&error);
		return false;
	}
	{
		// Other threads read fConnection through SharedConnection, hence the lock for writing. The
		// bridge's thread is the one that sets and clears it, so it reads the field without
		// locking.
		std::lock_guard<std::mutex> lock(fQueueMutex);
		fConnection = connection;
	}
	fUniqueName = g_dbus_connection_get_unique_name(fConnection);
	// The objects are exported before Embed, because the registry may call the root as soon as it
	// has learned its address.
	if (!RegisterAtspiObjects(fConnection, this))
		return false;

	reply = g_dbus_connection_call_sync(fConnection, "org.a11y.atspi.Registry", kRootPath,
		"org.a11y.atspi.Socket", "Embed",
		g_variant_new("((so))", fUniqueName.c_str(), kRootPath), G_VARIANT_TYPE("((so))"),
		G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, fThread.Cancellable(), &error);
	if (reply == nullptr) {
		g_clear_error(&error);
		return false;
	}
	const char* desktopName = NULL;
	const char* desktopPath = NULL;
	g_variant_get(reply, "((&s&o))", &desktopName, &desktopPath);
	// Both strings are borrowed from the reply, so they are copied into the members before it is
	// released.
	fDesktopName = desktopName;
	fDesktopPath = desktopPath;
	g_variant_unref(reply);
	WatchKeystrokeListeners();
	return true;
}

void
Bridge::WatchKeystrokeListeners()
{
	// Subscribed before the first count, so no listener slips between the two.
	g_dbus_connection_signal_subscribe(fConnection, kRegistryName,
		"org.a11y.atspi.DeviceEventListener", NULL, kControllerPath, NULL,
		G_DBUS_SIGNAL_FLAGS_NONE, KeystrokeListenersChanged, this, NULL);
	CountKeystrokeListeners();
}

void
Bridge::KeystrokeListenersChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
	const gchar* member, GVariant*, gpointer data)
{
	// Any such change triggers a full recount instead of adding or subtracting one, so the count
	// cannot drift from the registry's own list.
	if (g_str_has_prefix(member, "KeystrokeListener"))
		static_cast<Bridge*>(data)->CountKeystrokeListeners();
}

void
Bridge::CountKeystrokeListeners()
{
	g_dbus_connection_call(fConnection, kRegistryName, kControllerPath, kControllerInterface,
		"GetKeystrokeListeners", NULL, G_VARIANT_TYPE("(a(souua(iisi)u(bbb)))"),
		G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, fThread.Cancellable(),
		KeystrokeListenersCounted, this);
}

void
Bridge::KeystrokeListenersCounted(GObject* source, GAsyncResult* result, gpointer data)
{
	// On failure, a timeout or cancellation included, the previous count stays. With a reply
	// listing two listeners the count becomes 2 and OfferKey starts sending keys; with an empty
	// list it becomes 0 and OfferKey returns without touching the bus.
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, NULL);
	if (reply == nullptr)
		return;
	GVariant* listeners = g_variant_get_child_value(reply, 0);
	static_cast<Bridge*>(data)->fKeystrokeListeners.store((int32)g_variant_n_children(listeners));
	g_variant_unref(listeners);
	g_variant_unref(reply);
}

// Callable from any thread. The caller gets a reference of its own and must unref it, so the
// connection object outlives Run's release of it. Null before the bridge is active and once
// stopping has begun.
GDBusConnection*
Bridge::SharedConnection()
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	if (fConnection == nullptr || fStopping || !Active())
		return nullptr;
	return G_DBUS_CONNECTION(g_object_ref(fConnection));
}

namespace {

// Owns one reference to the connection and one to the event. The event's is dropped once the call
// is sent, the connection's when the answer or error arrives.
struct UnwaitedKey {
	GDBusConnection* connection;
	GVariant* event;
	std::atomic<bool>* unanswered;
};

void
UnwaitedKeyAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
	UnwaitedKey* key = static_cast<UnwaitedKey*>(data);
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, NULL);
	if (reply != nullptr) {
		// Any reply clears the flag, whatever it says about the key, since it shows the registry
		// is answering again. An error leaves it set, so following keys go out unwaited too.
		key->unanswered->store(false);
		g_variant_unref(reply);
	}
	g_object_unref(key->connection);
	delete key;
}

// On the bridge's thread, whose main context takes the answer.
gboolean
SendUnwaitedKey(gpointer data)
{
	UnwaitedKey* key = static_cast<UnwaitedKey*>(data);
	g_dbus_connection_call(key->connection, kRegistryName, kControllerPath, kControllerInterface,
		"NotifyListenersSync", key->event, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
		kCallTimeoutMs, NULL, UnwaitedKeyAnswered, key);
	// The event was sunk in OfferKey, so the call took a reference of its own instead of consuming
	// this one.
	g_variant_unref(key->event);
	return G_SOURCE_REMOVE;
}

}	// namespace

// Blocks the calling thread for at most kKeyAnswerLimitMs and returns true only if the registry
// said the key was consumed. For example, key one times out, sets fKeysUnanswered and returns
// false; key two is sent without waiting and returns false at once; when its reply comes, key
// three is waited for again.
bool
Bridge::OfferKey(const AccessibleKeyEvent& key)
{
	if (fKeystrokeListeners.load() == 0)
		return false;
	GDBusConnection* connection = SharedConnection();
	if (connection == nullptr)
		return false;
	// The device event controller's event: type (0 pressed, 1 released), key
	// symbol, hardware code, modifiers, time, text, whether it is text. The
	// registry reads the code and the modifiers as 16-bit numbers, as the
	// toolkits' bridges send them, whatever its introspection data says.
	GVariant* event = g_variant_new("((uinnisb))", key.pressed ? 0u : 1u, key.keysym,
		(gint16)key.keycode, (gint16)key.modifiers, key.timestamp, key.name.c_str(),
		(gboolean)key.isText);
	bool consumed = false;
	if (fKeysUnanswered.load()) {
		// Nobody waits for this answer; when it comes, keys are waited for again.
		UnwaitedKey* unwaited = new UnwaitedKey{connection, g_variant_ref_sink(event),
			&fKeysUnanswered};
		// The connection's reference passes to unwaited here, so this branch returns without the
		// unref below.
		fThread.Invoke(SendUnwaitedKey, unwaited);
		return false;
	} else {
		GError* error = NULL;
		GVariant* reply = g_dbus_connection_call_sync(connection, kRegistryName,
			kControllerPath, kControllerInterface, "NotifyListenersSync", event,
			G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kKeyAnswerLimitMs, NULL,
			&error);
		// Only a timeout switches to unwaited keys. Other errors leave the flag alone, and the key
		// counts as not consumed.
		if (reply != nullptr) {
			gboolean answer = FALSE;
			g_variant_get(reply, "(b)", &answer);
			consumed = answer;
			g_variant_unref(reply);
		} else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
			fKeysUnanswered.store(true);
		g_clear_error(&error);
	}
	g_object_unref(connection);
	return consumed;
}

void
Bridge::Post(AccessibleEvent event)
{
	if (!Active())
		return;
	std::lock_guard<std::mutex> lock(fQueueMutex);
	if (fStopping)
		return;
	fQueue.push_back(std::move(event));
	// One scheduled SendQueued takes the whole queue: three events posted before it runs cause a
	// single wakeup and leave in the order they were posted.
	if (fSendScheduled)
		return;
	fSendScheduled = true;
	fThread.Invoke(SendQueued, this);
}

gboolean
Bridge::SendQueued(gpointer data)
{
	Bridge* bridge = static_cast<Bridge*>(data);
	std::deque<AccessibleEvent> events;
	{
		std::lock_guard<std::mutex> lock(bridge->fQueueMutex);
		// Swapping the queue and clearing the flag under one lock means a later Post schedules a
		// new run, so no event is stranded. Sending happens after the lock is released, so posting
		// threads do not wait for the bus.
		events.swap(bridge->fQueue);
		bridge->fSendScheduled = false;
	}
	for (const AccessibleEvent& event : events)
		bridge->Send(event);
	return G_SOURCE_REMOVE;
}

void
Bridge::Send(const AccessibleEvent& event)
{
	switch (event.kind) {
		case AccessibleEvent::kStateChanged:
			EmitObjectEvent(event.id, "StateChanged", StateName(event.state), event.on ? 1 : 0,
				0, g_variant_new_int32(0));
			break;
		case AccessibleEvent::kFocus:
		{
			GError* error = NULL;
			g_dbus_connection_emit_signal(fConnection, NULL, PathOf(event.id).c_str(),
				"org.a11y.atspi.Event.Focus", "Focus",
				g_variant_new("(siiv@a{sv})", "", 0, 0, g_variant_new_int32(0),
					g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0)), &error);
			g_clear_error(&error);
			break;
		}
		case AccessibleEvent::kTextInserted:
		case AccessibleEvent::kTextDeleted:
			EmitObjectEvent(event.id, "TextChanged",
				event.kind == AccessibleEvent::kTextInserted ? "insert" : "delete", event.offset,
				event.length, g_variant_new_string(event.text.c_str()));
			break;
		case AccessibleEvent::kCaretMoved:
			EmitObjectEvent(event.id, "TextCaretMoved", "", event.offset, 0,
				g_variant_new_int32(0));
			break;
		case AccessibleEvent::kSelectionChanged:
			EmitObjectEvent(event.id, "TextSelectionChanged", "", 0, 0, g_variant_new_int32(0));
			break;
		case AccessibleEvent::kNameChanged:
		case AccessibleEvent::kDescriptionChanged:
			EmitObjectEvent(event.id, "PropertyChange", event.kind == AccessibleEvent::kNameChanged
				? "accessible-name" : "accessible-description", 0, 0,
				g_variant_new_string(event.text.c_str()));
			break;
		case AccessibleEvent::kChildAdded:
		case AccessibleEvent::kChildRemoved:
			EmitObjectEvent(event.id, "ChildrenChanged",
				event.kind == AccessibleEvent::kChildAdded ? "add" : "remove", event.offset, 0,
				Reference(event.child));
			break;
		case AccessibleEvent::kWindowCreated:
		case AccessibleEvent::kWindowActivated:
		case AccessibleEvent::kWindowDeactivated:
		case AccessibleEvent::kWindowDestroyed:
		{
			static const char* const kMembers[] = {"Create", "Activate", "Deactivate", "Destroy"};
			// Relies on the four window kinds being declared consecutively in this order:
			// kWindowDeactivated lies 2 past kWindowCreated and so picks "Deactivate". Reordering
			// the enum means reordering the table.
			const char* member = kMembers[event.kind - AccessibleEvent::kWindowCreated];
			GError* error = NULL;
			g_dbus_connection_emit_signal(fConnection, NULL, PathOf(event.id).c_str(),
				"org.a11y.atspi.Event.Window", member,
				g_variant_new("(siiv@a{sv})", "", 0, 0, g_variant_new_string(event.text.c_str()),
					g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0)), &error);
			g_clear_error(&error);
			break;
		}
	}
}

// Takes over data, which must be floating: packing it as the v value consumes it, so callers do
// not unref it. The empty dictionary needs its type spelled out because it has no entry to infer
// it from. A failed emission is dropped, as events are not retried.
void
Bridge::EmitObjectEvent(accessible_id id, const char* member, const char* detail, int32 detail1,
	int32 detail2, GVariant* data)
{
	GError* error = NULL;
	g_dbus_connection_emit_signal(fConnection, NULL, PathOf(id).c_str(),
		"org.a11y.atspi.Event.Object", member,
		g_variant_new("(siiv@a{sv})", detail, detail1, detail2, data,
			g_variant_new_array(G_VARIANT_TYPE("{sv}"), NULL, 0)), &error);
	g_clear_error(&error);
}

// The result is floating, to be consumed by the message it is packed into, as Send does with an
// added or removed child.
GVariant*
Bridge::Reference(accessible_id id) const
{
	return g_variant_new("(so)", fUniqueName.c_str(), PathOf(id).c_str());
}

GVariant*
Bridge::NullReference() const
{
	return g_variant_new("(so)", "", kNullPath);
}

GVariant*
Bridge::DesktopReference() const
{
	return g_variant_new("(so)", fDesktopName.c_str(), fDesktopPath.c_str());
}

// Inverse of IdOfPath: 0 gives the root path, 42 gives /org/a11y/atspi/accessible/42.
std::string
Bridge::PathOf(accessible_id id)
{
	if (id == 0)
		return kRootPath;
	return kObjectPathPrefix + std::to_string(id);
}

bool
Bridge::IdOfPath(const char* path, accessible_id* id)
{
	std::string text(path);
	if (text == kRootPath) {
		*id = 0;
		return true;
	}
	std::string prefix(kObjectPathPrefix);
	// Refuses foreign paths and the bare prefix with no digits after it.
	if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size())
		return false;
	accessible_id value = 0;
	for (size_t i = prefix.size(); i < text.size(); i++) {
		if (text[i] < '0' || text[i] > '9')
			return false;
		// For a path ending in 42 the value goes from 0 to 4 to 42.
		value = value * 10 + (accessible_id)(text[i] - '0');
	}
	*id = value;
	// A path ending in 0 is refused, because id 0 is the root and answers only to its own path.
	return value != 0;
}

}	// namespace BPrivate
