// SPDX-License-Identifier: MIT
// A view's frame: moving and resizing it, children following the edges of
// their parent as it resizes, its preferred size, and converting points and
// rects between the view, its parent, the window and the screen.
#include <View.h>
#include <Window.h>

// Keeps a view's rectangle in its parent's coordinates and derives the rest from it. MoveBy ends
// in MoveTo, and ResizeBy and ResizeToPreferred end in ResizeTo, so invalidating, laying out
// children and calling the frame hooks happen in those two places. Resizing recurses: a child
// whose size changes lays out its own children in turn. Conversions add or subtract frame corners
// along the parent chain, and the window supplies the last step to the screen.
BRect
BView::Frame() const
{
	return fFrame;
}

BRect
BView::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void
BView::MoveTo(float x, float y)
{
	if (x == fFrame.left && y == fFrame.top)
		return;
	// Invalidated before and after the move, so that both the area left behind and the area now
	// covered are redrawn.
	Invalidate();
	fFrame.OffsetTo(x, y);
	Invalidate();
	if (fFlags & B_FRAME_EVENTS)
		FrameMoved(fFrame.LeftTop());
}

void
BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void
BView::ResizeTo(float width, float height)
{
	float dx = width - fFrame.Width();
	float dy = height - fFrame.Height();
	// An unchanged size stops here, which ends the recursion at children that keep their size.
	if (dx == 0 && dy == 0)
		return;
	Invalidate();
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;

	// Children keep their distance to the edges they follow.
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling) {
		BRect frame = child->fFrame;
		uint32 mode = child->fResizingMode;
		float left = frame.left, right = frame.right, top = frame.top, bottom = frame.bottom;
		// Both edges are tested first and as a whole mask, since following one edge alone must not
		// stretch the child. With dx = 40, a child from 10 to 50 becomes 10 to 90 here, 50 to 90
		// when it follows the right and 30 to 70 when centred. With none of these modes it stays
		// put.
		if ((mode & B_FOLLOW_LEFT_RIGHT) == B_FOLLOW_LEFT_RIGHT)
			right += dx;
		else if (mode & B_FOLLOW_RIGHT) {
			left += dx;
			right += dx;
		} else if (mode & B_FOLLOW_H_CENTER) {
			left += dx / 2;
			right += dx / 2;
		}
		if ((mode & B_FOLLOW_TOP_BOTTOM) == B_FOLLOW_TOP_BOTTOM)
			bottom += dy;
		else if (mode & B_FOLLOW_BOTTOM) {
			top += dy;
			bottom += dy;
		} else if (mode & B_FOLLOW_V_CENTER) {
			top += dy / 2;
			bottom += dy / 2;
		}
		// MoveTo keeps the size and ResizeTo keeps the left top corner, so together they reach the
		// computed edges.
		child->MoveTo(left, top);
		child->ResizeTo(right - left, bottom - top);
	}
	Invalidate();
	if (fFlags & B_FRAME_EVENTS)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void
BView::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

uint32
BView::ResizingMode() const
{
	return fResizingMode;
}

void
BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

BPoint
BView::ConvertToParent(BPoint point) const
{
	return point + fFrame.LeftTop();
}

BPoint
BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop();
}

BRect
BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint
BView::ConvertToWindow(BPoint point) const
{
	// Starts with this view's own frame: (1, 1) in a view at (10, 20), whose topmost parent is at
	// (5, 5), becomes (16, 26).
	for (const BView* view = this; view != NULL; view = view->fParent)
		point += view->fFrame.LeftTop();
	return point;
}

BRect
BView::ConvertToWindow(BRect rect) const
{
	BPoint offset = ConvertToWindow(BPoint(0, 0));
	return rect.OffsetByCopy(offset.x, offset.y);
}

BPoint
BView::ConvertToScreen(BPoint point) const
{
	point = ConvertToWindow(point);
	return fWindow != NULL ? fWindow->ConvertToScreen(point) : point;
}

BPoint
BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow != NULL)
		point = fWindow->ConvertFromScreen(point);
	// Subtracts the window position of the view's own corner, which undoes ConvertToWindow.
	return point - ConvertToWindow(BPoint(0, 0));
}

BRect
BView::ConvertToScreen(BRect rect) const
{
	BPoint offset = ConvertToScreen(BPoint(0, 0));
	return rect.OffsetByCopy(offset.x, offset.y);
}

void
BView::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = fFrame.Width();
	if (height != NULL)
		*height = fFrame.Height();
}

void
BView::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}
