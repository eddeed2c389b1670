// SPDX-License-Identifier: MIT
// What every laid-out view shares: limits given and natural, resolved into
// the ones the layout uses.
#include <MView.h>
#include <MWindow.h>
#include <View.h>

#include <algorithm>

minimax minimax::ResolvedBy(const minimax& natural) const
{
	minimax resolved;
	resolved.minWidth = std::max(minWidth, natural.minWidth);
	resolved.minHeight = std::max(minHeight, natural.minHeight);
	resolved.maxWidth = std::clamp(maxWidth < 0 ? natural.maxWidth : maxWidth,
		resolved.minWidth, std::max(resolved.minWidth, kLayoutUnlimited));
	resolved.maxHeight = std::clamp(maxHeight < 0 ? natural.maxHeight : maxHeight,
		resolved.minHeight, std::max(resolved.minHeight, kLayoutUnlimited));
	resolved.weight = weight < 0 ? natural.weight : weight;
	return resolved;
}

MView::MView(const minimax& limits)
	: fGivenLimits(limits), fMeasuredLimits(0, 0, 0, 0, 0), fPlacedFrame{0, 0, 0, 0}
{
}

MView::~MView() = default;

minimax MView::Limits()
{
	fMeasuredLimits = fGivenLimits.ResolvedBy(NaturalLimits());
	return fMeasuredLimits;
}

void MView::Place(layout_rect frame)
{
	fPlacedFrame = frame;
	// A view's rect includes its right and bottom edges, so it is one pixel
	// less than the frame's width and height.
	if (BView* view = dynamic_cast<BView*>(this)) {
		view->MoveTo(frame.left, frame.top);
		view->ResizeTo(frame.width - 1, frame.height - 1);
	}
	PlaceContent();
}

void MView::PlaceContent()
{
}

int MView::NaturalLabelWidth()
{
	return -1;
}

void MView::SetLabelWidth(int)
{
}

void MView::RelayoutWindow()
{
	BView* view = dynamic_cast<BView*>(this);
	if (view == nullptr)
		return;
	if (MWindow* window = dynamic_cast<MWindow*>(view->Window()))
		window->Relayout();
}
