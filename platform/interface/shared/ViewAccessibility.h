// SPDX-License-Identifier: MIT
// What a view of a kit above the interface kit tells assistive tools about
// itself when its class alone does not say it, as a labelled border does.
#ifndef PLATFORM_INTERFACE_VIEW_ACCESSIBILITY_H
#define PLATFORM_INTERFACE_VIEW_ACCESSIBILITY_H

class BView;

namespace BPrivate {

/// Shows view as a panel named name that holds its children.
void SetAccessiblePanel(BView* view, const char* name);
/// Shows view as a label that reads text; its children follow it.
void SetAccessibleLabel(BView* view, const char* text);

}	// namespace BPrivate

#endif
