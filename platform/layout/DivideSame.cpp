// SPDX-License-Identifier: MIT
// Giving a list of labelled views the same label width, the widest natural one.
#include <layout.h>
#include <MView.h>

#include <algorithm>

void DivideSameList(MView* const* items)
{
	int width = -1;
	for (MView* const* item = items; *item != nullptr; item++)
		width = std::max(width, (*item)->NaturalLabelWidth());
	if (width < 0)
		return;
	for (MView* const* item = items; *item != nullptr; item++)
		(*item)->SetLabelWidth(width);
}
