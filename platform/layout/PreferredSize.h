// SPDX-License-Identifier: MIT
// Layout limits from a control's preferred size.
#ifndef _PREFERRED_SIZE_H
#define _PREFERRED_SIZE_H

#include <MView.h>

class BView;

/// The view's preferred size in whole pixels, rounded up so that nothing the
/// view draws is cut.
void PreferredPixels(BView* view, int* width, int* height);

/// Natural limits of a control: at least its preferred size, at most its
/// preferred height, and as wide as `stretches` allows (any width, or only
/// the preferred one). Weight 1.
minimax ControlLimits(BView* view, bool stretches);

#endif
