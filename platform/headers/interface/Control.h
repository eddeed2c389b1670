// SPDX-License-Identifier: MIT
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Message.h>
#include <View.h>

namespace BPrivate { class AccessibleViews; }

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
	/// "source" fields to the target, or to the window. B_NO_INIT without a
	/// window, B_BAD_HANDLER when the target is gone or belongs to no looper.
	virtual status_t Invoke(BMessage* message = NULL);

	virtual bool IsNavigable() const;
	virtual void MakeFocus(bool focus = true);
	/// A control's object covers where a click works; its action clicks it.
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;
	virtual bool DoAccessibleAction();

	/// The letter of the label that Alt activates the control with (0: none),
	/// matched without regard to case; the label shows it underlined, at its
	/// first place in the label, only while Alt is held in the window.
	void SetMnemonic(char letter);
	char Mnemonic() const;
	/// What Alt with the mnemonic does while the control is enabled: what a
	/// click does; a text field takes the focus instead.
	virtual void MnemonicActivated();

	/// A press of the primary button tracks the pointer; releasing it over the
	/// control calls Clicked(). Other buttons do nothing.
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	/// Space calls Clicked() while the control is enabled; the arrow keys move
	/// the focus to the previous (up, left) or next (down, right) control of
	/// the same parent, and stop at the first and the last.
	virtual void KeyDown(const char* bytes, int32 numBytes);

protected:
	/// What a click or Space does; this one invokes the control.
	virtual void Clicked();
	/// The part of the control that a click presses, in its coordinates:
	/// all of it, unless a subclass draws on less.
	virtual BRect PressableArea() const;
	/// True while a press that started on the control is over it.
	bool IsPressed() const;
	/// The colour of the label text: greyed when disabled.
	rgb_color LabelColor() const;
	/// Draws label with its baseline's left end at baseline, its mnemonic
	/// underlined while the window shows mnemonics.
	void DrawLabel(const char* label, BPoint baseline);
	/// Underlines a label drawn at baseline, width wide, while the control has
	/// the focus in the active window.
	void DrawFocusMark(BPoint baseline, float width);
	/// Strokes rect's edge as if pressed into the panel: dark above and
	/// left, light below and right.
	void StrokeSunkenEdge(BRect rect);
	/// Strokes rect's one-pixel edge in two colours: topLeft above and left,
	/// bottomRight below and right, as light falling from the top left shows
	/// a raised or a sunken edge.
	void StrokeBevel(BRect rect, rgb_color topLeft, rgb_color bottomRight);
	/// The sunken two-pixel well of a check box or a text field: the
	/// panel's groove outside, a dark rim (or frame's colour) inside it.
	void StrokeSunkenWell(BRect rect, rgb_color frame);

private:
	friend class BPrivate::AccessibleViews;

	void FocusSibling(bool backward);

	char* fLabel;
	BMessage* fMessage;
	BHandler* fTarget;
	int32 fValue;
	char fMnemonic;
	bool fEnabled;
	bool fPressed;
	bool fTracking;
};

#endif
