// SPDX-License-Identifier: MIT
#ifndef _ALERT_H
#define _ALERT_H

#include <InterfaceDefs.h>
#include <Window.h>

class BButton;

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT = 1,
	B_IDEA_ALERT = 2,
	B_WARNING_ALERT = 3,
	B_STOP_ALERT = 4
};

/// A small modal window with an icon, a text and up to three buttons, the
/// last of which is the default.
class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0,
		const char* button1 = NULL, const char* button2 = NULL,
		button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	/// Shows the alert and waits until a button, Enter (the last button) or
	/// Escape (the first) dismisses it; the alert is then deleted. Returns the
	/// button's index, or -1 when the alert was closed otherwise. Called in a
	/// window's thread, that window keeps redrawing meanwhile but handles no
	/// input or message.
	int32 Go();

	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const;
	const char* Text() const;
	alert_type Type() const;

	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual bool QuitRequested();

private:
	struct Wait;
	void Dismiss(int32 index);

	BButton* fButtons[3];
	int32 fButtonCount;
	char* fText;
	alert_type fType;
	Wait* fWait;
};

#endif
