#ifndef _CONTROL_H
#define _CONTROL_H

#include <Message.h>
#include <View.h>


enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1
};

/// A view with a label, a value and a message it sends when invoked. It owns
/// its message. Without a target the message goes to the control's window.
class BControl : public BView {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetValue(int32 value);
	int32 Value() const;
	/// Enables or greys out the control; a disabled control takes no input.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	/// Replaces the message; the control owns the new one.
	void SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;
	status_t SetTarget(BHandler* target);
	BHandler* Target() const;
	/// Posts a copy of message (the control's own when NULL) with "when" and
	/// "source" fields to the target, or to the window. B_NO_INIT without one.
	virtual status_t Invoke(BMessage* message = NULL);

	virtual bool IsNavigable() const;
	virtual void MakeFocus(bool focus = true);

protected:
	/// The colour of the label text: greyed when disabled.
	rgb_color LabelColor() const;

private:
	char* fLabel;
	BMessage* fMessage;
	BHandler* fTarget;
	int32 fValue;
	bool fEnabled;
};

#endif
