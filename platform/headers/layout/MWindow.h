// SPDX-License-Identifier: MIT
#ifndef _M_WINDOW_H
#define _M_WINDOW_H

#include <Window.h>

class MView;

/// A window that sizes itself to its layout tree. When a layout item is
/// added as a child (AddChild, before Show), the window takes the tree's
/// minimum height and the larger of its given width and the tree's minimum
/// width, and the tree is laid out to fill it; Frame() tells the new size at
/// once. The window lays the tree out again when it is resized or when an
/// item's needs change (a new label, text or font).
class MWindow : public BWindow {
public:
	MWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~MWindow();

	/// Adds a view; a layout item becomes the window's layout tree.
	virtual void AddChild(BView* child, BView* before = NULL);
	virtual bool RemoveChild(BView* child);

	/// Sizes the window to its tree again and lays the tree out. Call it with
	/// the window locked once it is shown.
	void Relayout();

	/// The root of the layout tree, or NULL once it has left the window.
	MView* LayoutRoot() const;

	virtual void FrameResized(float newWidth, float newHeight);

private:
	void PlaceTree();

	MView* fLayoutRoot;
	int fGivenWidth;
};

#endif
