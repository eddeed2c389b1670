// SPDX-License-Identifier: MIT
#ifndef _ACCESSIBILITY_H
#define _ACCESSIBILITY_H

class BView;
class BWindow;

/// Gives view a description that screen readers and other assistive tools
/// read beside its name, for what the view shows only by its look (a colour,
/// a mark): "done", "failed". NULL or "" removes it. Call it with the view's
/// window locked, or before the view is in a window.
void set_accessible_description(BView* view, const char* description);
/// The same for a window: what it is doing ("Compiling done."), which a
/// screen reader speaks when it changes while the window has the keyboard.
void set_accessible_description(BWindow* window, const char* description);

#endif
