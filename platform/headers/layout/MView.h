// SPDX-License-Identifier: MIT
#ifndef _M_VIEW_H
#define _M_VIEW_H

// The layout kit's item interface. Every item reports its size limits and is
// placed in a rectangle; groups (MGroup.h) share their room among their
// children, and MWindow sizes a window to its tree. Concrete items are also
// BViews; the arithmetic itself knows nothing of views, so an item that is not
// a view (as in the layout tests) is placed all the same.

#include <layout.h>

/// A rectangle in whole pixels in the coordinates of the item's parent: the
/// item covers columns left .. left + width - 1 and rows top .. top + height - 1.
struct layout_rect {
	int left;
	int top;
	int width;
	int height;

	bool operator==(const layout_rect&) const = default;
};

class MView {
public:
	/// `limits` as given by the program; -1 fields take the natural values.
	explicit MView(const minimax& limits = minimax());
	virtual ~MView();

	/// Measures the item and everything it holds: the given limits resolved
	/// against the natural ones (minimax::ResolvedBy). The result is kept for
	/// Place, which lays out with the limits of the last measurement.
	minimax Limits();

	/// The limits of the last Limits() call.
	const minimax& MeasuredLimits() const { return fMeasuredLimits; }

	/// Places the item at `frame` (parent coordinates) and lays out whatever it
	/// holds, using the limits measured by the last Limits() call on the item
	/// or on a tree holding it. `frame` is within the item's limits unless its
	/// parent ran out of room. An item that is also a view is moved and
	/// resized to it.
	void Place(layout_rect frame);

	/// The width of the label column the item needs, for items that show a
	/// label before their content; -1 for all others.
	virtual int NaturalLabelWidth();

	/// Gives a labelled item a label column of `width` pixels (never less than
	/// it needs). Others ignore it.
	virtual void SetLabelWidth(int width);

	/// The frame the item was last placed at.
	layout_rect PlacedFrame() const { return fPlacedFrame; }

protected:
	/// What the item's content asks for: its natural minimum size, the most
	/// it can use and its natural weight. Every field is set (none is -1).
	virtual minimax NaturalLimits() = 0;

	/// Lays out what the item holds once the item has been placed; groups and
	/// borders place their children here.
	virtual void PlaceContent();

	/// Sizes the layout window that shows this item to its tree again, after
	/// the item's needs changed. Does nothing for an item in no such window.
	void RelayoutWindow();

private:
	minimax fGivenLimits;
	minimax fMeasuredLimits;
	layout_rect fPlacedFrame;
};

#endif
