// SPDX-License-Identifier: MIT
// A notification's contents, handed to the notification thread on Send.
#include <Notification.h>

#include <Window.h>

#include "NotificationService.h"

// The setters fill one owned request, and Send queues a copy of it, so the object can be changed,
// sent again or deleted straight afterwards.
BNotification::BNotification()
	:
	fRequest(new BPrivate::NotificationRequest)
{
}

BNotification::~BNotification()
{
	delete fRequest;
}

void
BNotification::SetTitle(const char* title)
{
	fRequest->title = title != NULL ? title : "";
}

void
BNotification::SetContent(const char* content)
{
	fRequest->content = content != NULL ? content : "";
}

void
BNotification::SetWindow(BWindow* window)
{
	fRequest->window = window;
	// A valid messenger makes the notification clickable, and the thread locks the window through
	// it before using the raw pointer.
	fRequest->windowMessenger = window != NULL ? BMessenger(window) : BMessenger();
}

status_t
BNotification::Send()
{
	BPrivate::NotificationService* service = BPrivate::NotificationService::Get();
	// Get gives null when no session bus address was found.
	if (service == nullptr)
		return B_NO_INIT;
	service->Post(*fRequest);
	// Success means handed over; the desktop's answer arrives later, on the thread.
	return B_OK;
}
