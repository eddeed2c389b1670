// SPDX-License-Identifier: MIT
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <SupportDefs.h>

#include <string>

class BMessage;

/// One command of a pop-up menu: a label, and a message that says which
/// command it is. The item owns the message.
class BMenuItem {
public:
	BMenuItem(const char* label, BMessage* message);
	~BMenuItem();

	const char* Label() const;
	BMessage* Message() const;
	/// A disabled item is drawn grey and cannot be chosen.
	void SetEnabled(bool enabled);
	bool IsEnabled() const;

private:
	std::string fLabel;
	BMessage* fMessage;
	bool fEnabled;
};

#endif
