// SPDX-License-Identifier: MIT
#ifndef _LAYOUT_H
#define _LAYOUT_H

// Size limits of layout items and the helpers that take NULL-terminated lists
// of items. Start with MView.h for how an item is measured and placed.

#include <stddef.h>
#include <type_traits>

class MView;

/// The largest size an item can be given; larger maxima count as this.
constexpr int kLayoutUnlimited = 1 << 24;

/// Size limits of a layout item: minimum and maximum width and height in
/// pixels, and the weight with which it shares a group's spare room with its
/// neighbours. A value of -1 stands for the item's natural value (the size its
/// content needs, or the weight its kind of item has). A minimum below what the
/// content needs is raised to it: a label is never cut.
struct minimax {
	minimax(int minWidth = -1, int minHeight = -1, int maxWidth = -1,
		int maxHeight = -1, float weight = -1)
		: minWidth(minWidth), minHeight(minHeight), maxWidth(maxWidth),
		  maxHeight(maxHeight), weight(weight) {}

	/// These limits with every -1 replaced from `natural`, each minimum raised
	/// to the natural minimum and each maximum to the resolved minimum.
	minimax ResolvedBy(const minimax& natural) const;

	bool operator==(const minimax&) const = default;

	int minWidth;
	int minHeight;
	int maxWidth;
	int maxHeight;
	float weight;
};

namespace layout_list {

// Each argument of a NULL-terminated item list becomes an MView* through a real
// pointer conversion, so an item whose MView part is not its first base is
// passed correctly. NULL (an integer or nullptr) marks the end.
template <typename T>
MView* Item(T* item)
{
	static_assert(std::is_convertible_v<T*, MView*>,
		"only layout items (MView) can be listed here");
	return item;
}

inline MView* Item(std::nullptr_t) { return nullptr; }

template <typename I>
	requires std::is_integral_v<I>
MView* Item(I) { return nullptr; }

} // namespace layout_list

/// DivideSame on a NULL-terminated array of items.
void DivideSameList(MView* const* items);

/// Gives every listed labelled item (MTextControl) the same label column, the
/// widest any of them needs, so that their entry fields line up. The list ends
/// at the first NULL.
template <typename... Items>
void DivideSame(Items... items)
{
	MView* list[] = {layout_list::Item(items)..., nullptr};
	DivideSameList(list);
}

#endif
