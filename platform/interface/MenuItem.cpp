// SPDX-License-Identifier: MIT
// A pop-up menu's command: its label, message and whether it can be chosen.
#include <MenuItem.h>
#include <Message.h>

BMenuItem::BMenuItem(const char* label, BMessage* message)
	:
	fLabel(label != NULL ? label : ""),
	fMessage(message),
	fEnabled(true)
{
}

BMenuItem::~BMenuItem()
{
	delete fMessage;
}

const char*
BMenuItem::Label() const
{
	return fLabel.c_str();
}

BMessage*
BMenuItem::Message() const
{
	return fMessage;
}

void
BMenuItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

bool
BMenuItem::IsEnabled() const
{
	return fEnabled;
}
