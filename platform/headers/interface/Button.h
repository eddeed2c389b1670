// SPDX-License-Identifier: MIT
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

/// A push button. Clicking it, Space while it has the focus, or Enter when it
/// is its window's default button invokes it.
class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	/// Makes this the window's default button (drawn with a bold outline) or
	/// stops it being one.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const;

	virtual void Draw(BRect updateRect);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;
	/// Label width plus bevel and room for the default outline.
	virtual void GetPreferredSize(float* width, float* height);
};

#endif
