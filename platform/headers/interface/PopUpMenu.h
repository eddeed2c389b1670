// SPDX-License-Identifier: MIT
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Point.h>
#include <SupportDefs.h>

#include <vector>

class BMenuItem;

/// A list of commands that pops up at a point, as a view's context menu:
/// drawn by the kit in the look of its controls, chosen with the mouse or
/// with the arrow keys and Enter; Escape or a click outside closes it.
class BPopUpMenu {
public:
	BPopUpMenu();
	~BPopUpMenu();

	/// Adds an item at the end; the menu owns it.
	void AddItem(BMenuItem* item);
	/// Adds a line between groups of items.
	void AddSeparatorItem();
	int32 CountItems() const;
	/// The index-th item, or NULL (also for a separator).
	BMenuItem* ItemAt(int32 index) const;

	/// Shows the menu with its top-left corner at where, a point on the
	/// screen, kept on the screen, and waits until an item is chosen (it is
	/// returned; it stays the menu's) or the menu is closed (NULL). Called in
	/// a window's thread, that window keeps drawing meanwhile but takes no
	/// input, as under an alert. Opened from the keyboard, its first item
	/// that can be chosen starts highlighted, as the Down key would have it.
	BMenuItem* Go(BPoint where, bool fromKeyboard = false);

private:
	std::vector<BMenuItem*> fItems;	// NULL for a separator
};

#endif
