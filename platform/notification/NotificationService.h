// SPDX-License-Identifier: MIT
// The thread that speaks to the desktop's notification service for the
// whole application: it sends the notifications and carries out their
// activation.
#ifndef PLATFORM_NOTIFICATION_NOTIFICATION_SERVICE_H
#define PLATFORM_NOTIFICATION_NOTIFICATION_SERVICE_H

#include <MainLoopThread.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <gio/gio.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class BWindow;

namespace BPrivate {

/// One notification as it is to be sent.
struct NotificationRequest {
	std::string title;
	std::string content;
	BWindow* window = nullptr;	// read only after its messenger locked it
	BMessenger windowMessenger;
};

class NotificationService {
public:
	/// The application's service, started on first use; NULL without a session bus.
	static NotificationService* Get();

	/// Queues the request for the thread; never blocks on the bus.
	void Post(const NotificationRequest& request);

private:
	explicit NotificationService(std::string sessionAddress);
	void Start();
	void Stop();
	void Run();
	bool Connect();
	void Notify(const NotificationRequest& request);
	static gboolean SendQueued(gpointer data);
	static void NotifyAnswered(GObject* source, GAsyncResult* result, gpointer data);
	static void SignalReceived(GDBusConnection* connection, const char* sender,
		const char* path, const char* interface, const char* signal, GVariant* parameters,
		gpointer data);

	std::string fSessionAddress;
	MainLoopThread fThread;
	GDBusConnection* fConnection = nullptr;	// the thread's own

	std::mutex fQueueMutex;
	std::deque<NotificationRequest> fQueue;
	bool fSendScheduled = false;
	bool fStopping = false;

	// The thread's own: the shown notifications by the service's id.
	std::map<uint32, NotificationRequest> fShown;
};

}	// namespace BPrivate

#endif
