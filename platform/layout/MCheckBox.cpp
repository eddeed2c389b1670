// SPDX-License-Identifier: MIT
// A check box that reports its limits to the layout.
#include <MCheckBox.h>
#include <Message.h>

#include "PreferredSize.h"

MCheckBox::MCheckBox(const char* label, unsigned long id, bool state)
	: MView(minimax()),
	  BCheckBox(BRect(0, 0, 0, 0), label, label,
		  id != 0 ? new BMessage(static_cast<uint32>(id)) : nullptr, B_FOLLOW_NONE)
{
	BCheckBox::SetValue(state ? B_CONTROL_ON : B_CONTROL_OFF);
}

MCheckBox::~MCheckBox() = default;

void MCheckBox::SetLabel(const char* label)
{
	BCheckBox::SetLabel(label);
	RelayoutWindow();
}

minimax MCheckBox::NaturalLimits()
{
	return ControlLimits(this, true);
}
