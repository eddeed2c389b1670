// SPDX-License-Identifier: MIT
// The notification thread: a GLib main loop of its own on a connection to
// the session bus. It sends each queued notification with the
// org.freedesktop.Notifications Notify call and, when the user activates
// one, raises its window.
#include "NotificationService.h"

#include <Window.h>

#include <AppIcon.h>
#include <SessionBus.h>

#include <errno.h>	// program_invocation_short_name
#include <stdlib.h>

#include <mutex>
#include <utility>

namespace BPrivate {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";
// How long a silent service is waited for before its answer counts as lost.
constexpr int kCallTimeoutMs = 5000;

constexpr GDBusConnectionFlags kBusFlags = GDBusConnectionFlags(
	G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
	| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// Never deleted: notifications may be posted until the process ends.
NotificationService* sService = nullptr;

// The application's largest icon as the "image-data" hint: width, height,
// row stride, alpha, bits per sample, channels and the RGBA bytes.
GVariant*
IconImage()
{
	const std::vector<app_icon_image>& icons = app_icons();
	if (icons.empty())
		return NULL;
	const app_icon_image& icon = icons.front();
	std::vector<uint8> rgba(icon.argb.size() * 4);
	for (size_t i = 0; i < icon.argb.size(); i++) {
		uint32 pixel = icon.argb[i];
		rgba[i * 4] = (uint8)(pixel >> 16);
		rgba[i * 4 + 1] = (uint8)(pixel >> 8);
		rgba[i * 4 + 2] = (uint8)pixel;
		rgba[i * 4 + 3] = (uint8)(pixel >> 24);
	}
	GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, rgba.data(), rgba.size(), 1);
	return g_variant_new("(iiibii@ay)", icon.side, icon.side, icon.side * 4, TRUE, 8, 4, bytes);
}

// A Notify call's request, until the service answers with its id.
struct PendingNotification {
	NotificationService* service;
	NotificationRequest request;
};

}	// namespace


NotificationService*
NotificationService::Get()
{
	static std::once_flag once;
	std::call_once(once, [] {
		std::string address = SessionBusAddress();
		if (address.empty())
			return;
		sService = new NotificationService(address);
		sService->Start();
		atexit([] { sService->Stop(); });
	});
	return sService;
}

NotificationService::NotificationService(std::string sessionAddress)
	:
	fSessionAddress(std::move(sessionAddress)),
	fThread("notifications")
{
}

void
NotificationService::Start()
{
	fThread.Start([this] { Run(); });
}

void
NotificationService::Stop()
{
	{
		std::lock_guard<std::mutex> lock(fQueueMutex);
		fStopping = true;
	}
	fThread.Stop();
}

void
NotificationService::Run()
{
	if (Connect())
		fThread.Run();
	if (fConnection != nullptr) {
		g_dbus_connection_flush_sync(fConnection, NULL, NULL);
		g_dbus_connection_close_sync(fConnection, NULL, NULL);
		g_object_unref(fConnection);
		fConnection = nullptr;
	}
	fShown.clear();
}

bool
NotificationService::Connect()
{
	GError* error = NULL;
	fConnection = g_dbus_connection_new_for_address_sync(fSessionAddress.c_str(), kBusFlags,
		NULL, fThread.Cancellable(), &error);
	if (fConnection == nullptr) {
		g_clear_error(&error);
		return false;
	}
	// Both signals of every notification service; only ours are acted on.
	for (const char* signal : {"ActionInvoked", "NotificationClosed"}) {
		g_dbus_connection_signal_subscribe(fConnection, NULL, kService, signal, kPath, NULL,
			G_DBUS_SIGNAL_FLAGS_NONE, SignalReceived, this, NULL);
	}
	return true;
}

void
NotificationService::Post(const NotificationRequest& request)
{
	std::lock_guard<std::mutex> lock(fQueueMutex);
	if (fStopping)
		return;
	fQueue.push_back(request);
	if (fSendScheduled)
		return;
	fSendScheduled = true;
	fThread.Invoke(SendQueued, this);
}

gboolean
NotificationService::SendQueued(gpointer data)
{
	NotificationService* service = static_cast<NotificationService*>(data);
	std::deque<NotificationRequest> requests;
	{
		std::lock_guard<std::mutex> lock(service->fQueueMutex);
		requests.swap(service->fQueue);
		service->fSendScheduled = false;
	}
	for (const NotificationRequest& request : requests)
		service->Notify(request);
	return G_SOURCE_REMOVE;
}

void
NotificationService::Notify(const NotificationRequest& request)
{
	GVariantBuilder actions;
	g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
	if (request.windowMessenger.IsValid()) {
		g_variant_builder_add(&actions, "s", kDefaultAction);
		g_variant_builder_add(&actions, "s", "Show");
	}
	GVariantBuilder hints;
	g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
	if (GVariant* icon = IconImage())
		g_variant_builder_add(&hints, "{sv}", "image-data", icon);
	// Services that read the body as markup show the text as it is.
	gchar* body = g_markup_escape_text(request.content.c_str(), -1);
	GVariant* parameters = g_variant_new("(susssasa{sv}i)", program_invocation_short_name,
		(guint32)0, "", request.title.c_str(), body, &actions, &hints, (gint32)-1);
	g_free(body);
	g_dbus_connection_call(fConnection, kService, kPath, kService, "Notify", parameters,
		G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, fThread.Cancellable(),
		NotifyAnswered, new PendingNotification{this, request});
}

void
NotificationService::NotifyAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
	PendingNotification* pending = static_cast<PendingNotification*>(data);
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
	if (reply != NULL) {
		guint32 id = 0;
		g_variant_get(reply, "(u)", &id);
		g_variant_unref(reply);
		pending->service->fShown[id] = std::move(pending->request);
	} else {
		// No service on the bus: the desktop shows no notifications.
		g_clear_error(&error);
	}
	delete pending;
}

void
NotificationService::SignalReceived(GDBusConnection*, const char*, const char*, const char*,
	const char* signal, GVariant* parameters, gpointer data)
{
	NotificationService* service = static_cast<NotificationService*>(data);
	guint32 id = 0;
	if (g_strcmp0(signal, "NotificationClosed") == 0
			&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
		guint32 reason = 0;
		g_variant_get(parameters, "(uu)", &id, &reason);
		service->fShown.erase(id);
		return;
	}
	if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
		return;
	const char* action = NULL;
	g_variant_get(parameters, "(u&s)", &id, &action);
	auto shown = service->fShown.find(id);
	if (shown == service->fShown.end() || g_strcmp0(action, kDefaultAction) != 0)
		return;
	// Locking through the messenger never touches a window that has gone.
	if (shown->second.windowMessenger.LockTarget()) {
		shown->second.window->Activate();
		shown->second.window->Unlock();
	}
}

}	// namespace BPrivate
