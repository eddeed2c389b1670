// SPDX-License-Identifier: MIT
// Turning a control's preferred size into layout limits, in whole pixels.
#include "PreferredSize.h"

#include <View.h>

#include <cmath>

void PreferredPixels(BView* view, int* width, int* height)
{
	float preferredWidth = 0;
	float preferredHeight = 0;
	view->GetPreferredSize(&preferredWidth, &preferredHeight);
	// Preferred sizes are given as for ResizeTo: a rect's width, one less
	// than the pixels it covers.
	*width = static_cast<int>(std::ceil(preferredWidth)) + 1;
	*height = static_cast<int>(std::ceil(preferredHeight)) + 1;
}

minimax ControlLimits(BView* view, bool stretches)
{
	int width, height;
	PreferredPixels(view, &width, &height);
	return minimax(width, height, stretches ? kLayoutUnlimited : width, height, 1.0f);
}
