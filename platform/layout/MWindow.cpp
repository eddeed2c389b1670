// SPDX-License-Identifier: MIT
// A window that lays its content out and sizes itself to it.
#include <MWindow.h>
#include <MView.h>
#include <View.h>

#include <algorithm>

MWindow::MWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspace)
	: BWindow(frame, title, type, flags, workspace),
	  fLayoutRoot(nullptr),
	  fGivenWidth(frame.IntegerWidth() + 1)
{
}

MWindow::~MWindow() = default;

void MWindow::AddChild(BView* child, BView* before)
{
	BWindow::AddChild(child, before);
	if (MView* item = dynamic_cast<MView*>(child)) {
		fLayoutRoot = item;
		Relayout();
	}
}

bool MWindow::RemoveChild(BView* child)
{
	if (fLayoutRoot != nullptr && dynamic_cast<MView*>(child) == fLayoutRoot)
		fLayoutRoot = nullptr;
	return BWindow::RemoveChild(child);
}

MView* MWindow::LayoutRoot() const
{
	// The root may also leave by RemoveSelf or by being deleted, which the
	// window is not told of; it counts only while it is still a child.
	for (int32 i = 0; BView* child = ChildAt(i); i++) {
		if (dynamic_cast<MView*>(child) == fLayoutRoot)
			return fLayoutRoot;
	}
	return nullptr;
}

void MWindow::Relayout()
{
	MView* root = LayoutRoot();
	if (root == nullptr)
		return;
	const minimax limits = root->Limits();
	const int width = std::max(fGivenWidth, limits.minWidth);
	const int height = std::max(1, limits.minHeight);
	const BRect bounds = Bounds();
	if (bounds.IntegerWidth() + 1 != width || bounds.IntegerHeight() + 1 != height)
		ResizeTo(width - 1, height - 1);
	PlaceTree();
}

void MWindow::FrameResized(float newWidth, float newHeight)
{
	BWindow::FrameResized(newWidth, newHeight);
	PlaceTree();
}

void MWindow::PlaceTree()
{
	MView* root = LayoutRoot();
	if (root == nullptr)
		return;
	const BRect bounds = Bounds();
	root->Place({0, 0, bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1});
}
