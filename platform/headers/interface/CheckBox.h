// SPDX-License-Identifier: MIT
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

/// A box with a label that turns on and off on a click or Space, and is
/// invoked each time.
class BCheckBox : public BControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BCheckBox();

	virtual void Draw(BRect updateRect);
	virtual void GetPreferredSize(float* width, float* height);
	/// Any value other than B_CONTROL_OFF turns the box on.
	virtual void SetValue(int32 value);
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;

protected:
	/// Toggles the box, then invokes it.
	virtual void Clicked();
	/// The box and its label, not the room to their right.
	virtual BRect PressableArea() const;
};

#endif
