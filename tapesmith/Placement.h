// SPDX-License-Identifier: MIT
#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <Rect.h>

/// The top edge of both of the application's windows on the screen.
const float kWindowTop = 100;

/// The left edge that centres a window of windowFrame's width on a screen of
/// screenFrame's width, each width taken as right minus left, unrounded.
inline float
CenteredLeft(BRect screenFrame, BRect windowFrame)
{
	return (screenFrame.right - screenFrame.left) * 0.5f
		- (windowFrame.right - windowFrame.left) * 0.5f;
}

#endif
