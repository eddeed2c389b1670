// SPDX-License-Identifier: MIT
// Groups that lay their children out along one axis.
#include <MGroup.h>
#include <Space.h>

#include "GroupLayout.h"

// Lays its items out along one axis, with fItems holding them in layout order beside the view
// tree. NaturalLimits measures the items and PlaceContent then divides the frame using those
// stored measurements, so Limits() must have run before Place(). Views belong to the view tree,
// while other items, such as plain spacers, belong to the group.
MGroup::MGroup(orientation axis, std::initializer_list<MView*> items)
	: MView(minimax()),
	  BView(BRect(0, 0, 0, 0), axis == B_HORIZONTAL ? "HGroup" : "VGroup", B_FOLLOW_NONE, 0),
	  fAxis(axis)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	for (MView* item : items) {
		// A null ends the list: items after it are neither added nor owned.
		if (item == nullptr)
			break;
		BView* view = dynamic_cast<BView*>(item);
		fItems.push_back({item, view});
		if (view != nullptr)
			AddChild(view);
	}
}

MGroup::~MGroup()
{
	// Items that are views go with the view tree; the others are ours.
	for (const Item& item : fItems)
		if (item.view == nullptr)
			delete item.item;
}

int32 MGroup::CountItems() const
{
	return static_cast<int32>(fItems.size());
}

MView* MGroup::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index].item;
}

void MGroup::AddItem(MView* item, int32 index)
{
	BView* view = dynamic_cast<BView*>(item);
	const bool atEnd = index < 0 || index >= CountItems();
	BView* before = atEnd ? nullptr : fItems[index].view;
	fItems.insert(atEnd ? fItems.end() : fItems.begin() + index, {item, view});
	if (view != nullptr)
		AddChild(view, before);
	RelayoutWindow();
}

bool MGroup::RemoveChild(BView* child)
{
	if (!BView::RemoveChild(child))
		return false;
	// Without this, the layout would go on measuring and placing a view that has left the group.
	std::erase_if(fItems, [child](const Item& item) { return item.view == child; });
	return true;
}

static std::vector<group_child> Children(const MGroup& group, bool measure)
{
	std::vector<group_child> children;
	for (int32 i = 0; i < group.CountItems(); i++) {
		MView* item = group.ItemAt(i);
		// Limits() measures the item afresh, nested groups included, and stores the result;
		// MeasuredLimits() only reads what was stored.
		children.push_back({measure ? item->Limits() : item->MeasuredLimits(),
			dynamic_cast<Space*>(item) != nullptr});
	}
	return children;
}

minimax MGroup::NaturalLimits()
{
	// Two items at least 40 and 60 wide in a horizontal group need 40 + 5 + 60 = 105 pixels; a
	// Space of 10 between them makes it 110, as no gap is kept beside a Space.
	return GroupNaturalLimits(fAxis, Children(*this, true));
}

void MGroup::PlaceContent()
{
	const layout_rect frame = PlacedFrame();
	const std::vector<layout_rect> frames
		= PlaceGroupChildren(fAxis, Children(*this, false), frame.width, frame.height);
	// Frames come back one per item in the same order, so the index pairs them.
	for (size_t i = 0; i < fItems.size(); i++)
		fItems[i].item->Place(frames[i]);
}
