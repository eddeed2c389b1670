// SPDX-License-Identifier: MIT
// A button that reports its limits to the layout.
#include <MButton.h>

#include "PreferredSize.h"

MButton::MButton(const char* label, BMessage* message, BHandler* handler, const minimax& limits)
	: MView(limits), BButton(BRect(0, 0, 0, 0), label, label, message, B_FOLLOW_NONE)
{
	if (handler != nullptr)
		SetTarget(handler);
}

MButton::~MButton() = default;

void MButton::SetLabel(const char* label)
{
	BButton::SetLabel(label);
	RelayoutWindow();
}

minimax MButton::NaturalLimits()
{
	return ControlLimits(this, false);
}
