// SPDX-License-Identifier: MIT
#ifndef _M_GROUP_H
#define _M_GROUP_H

#include <MView.h>
#include <View.h>

#include <initializer_list>
#include <vector>

/// A row or column of layout items: what HGroup and VGroup share. The group
/// owns its items. Neighbouring items are kept a few pixels apart unless one
/// of them is a Space; spare room along the line is shared by weight, and
/// across it each item is stretched up to its maximum and centred.
class MGroup : public MView, public BView {
public:
	virtual ~MGroup();

	int32 CountItems() const;
	MView* ItemAt(int32 index) const;
	/// Adds item before the one at index (at the end when there is none);
	/// the group owns it, and its window is laid out again.
	void AddItem(MView* item, int32 index);

	/// A child view that leaves the group (RemoveChild, RemoveSelf or its
	/// deletion) stops being one of its items.
	virtual bool RemoveChild(BView* child);

protected:
	/// A group along `axis` holding `items` up to the first null.
	MGroup(orientation axis, std::initializer_list<MView*> items);

	minimax NaturalLimits() override;
	void PlaceContent() override;

private:
	// The view of each item, taken while it is whole: a child being deleted
	// can no longer be cast to its other base.
	struct Item {
		MView* item;
		BView* view;
	};

	orientation fAxis;
	std::vector<Item> fItems;
};

#endif
