// SPDX-License-Identifier: MIT
#ifndef _NOTIFICATION_H
#define _NOTIFICATION_H

#include <SupportDefs.h>

class BWindow;
namespace BPrivate { struct NotificationRequest; }

/// A short message from the application in the desktop's notification area
/// (the org.freedesktop.Notifications service on the session bus), with the
/// application's name and icon: a title, a line of content, and a window
/// that activating the notification brings to the front.
class BNotification {
public:
	BNotification();
	~BNotification();

	BNotification(const BNotification&) = delete;
	BNotification& operator=(const BNotification&) = delete;

	void SetTitle(const char* title);
	/// Plain text, shown as it is.
	void SetContent(const char* content);
	/// The window activating the notification raises; it may have closed by
	/// then, and then nothing happens.
	void SetWindow(BWindow* window);

	/// Hands the notification to the notification thread and returns at once:
	/// B_OK, or B_NO_INIT when there is no session bus. A session bus with no
	/// notification service on it shows nothing, and says nothing.
	status_t Send();

private:
	BPrivate::NotificationRequest* fRequest;
};

#endif
