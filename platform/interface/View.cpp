// SPDX-License-Identifier: MIT
// A view's place in the tree and the window: adding and removing children,
// finding them, hiding, focus and invalidation, and the hooks a subclass
// overrides. Its frame, size and coordinates are in ViewFrame.cpp;
// colours, fonts and drawing in ViewDrawing.cpp.
#include <View.h>
#include <Window.h>

#include "AccessibleViews.h"
#include "WindowState.h"

#include <string.h>

// Keeps views in a tree, where a parent points to its first child and siblings form a doubly
// linked list. A view starts with no parent or window; AddChild links it in and RemoveChild takes
// it out, and both pass the window change down the whole subtree. Focus and invalidation do
// nothing while fWindow is NULL. A parent owns its children and deletes them with itself, while a
// removed child is the caller's again.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fFrame(frame),
	fResizingMode(resizingMode),
	fFlags(flags),
	fParent(NULL),
	fFirstChild(NULL),
	fNextSibling(NULL),
	fPreviousSibling(NULL),
	fWindow(NULL),
	fHidden(false),
	fViewColor(ui_color(B_PANEL_BACKGROUND_COLOR)),
	fHighColor(make_color(0, 0, 0)),
	fLowColor(ui_color(B_PANEL_BACKGROUND_COLOR)),
	fFont(*be_plain_font),
	fPenSize(1.0f),
	fPainter(NULL)
{
}

BView::~BView()
{
	BPrivate::AccessibleViews::ViewGone(this);
	// Leaving the parent detaches the whole subtree while its children are still linked. This
	// view's own DetachedFromWindow override no longer runs by now, as the subclass part is
	// already destroyed.
	if (fParent != NULL)
		fParent->RemoveChild(this);
	// RemoveChild advances fFirstChild, which ends the loop, and clears the child's fParent, so
	// its destructor does not remove it again.
	while (fFirstChild != NULL) {
		BView* child = fFirstChild;
		RemoveChild(child);
		delete child;
	}
}

void
BView::AddChild(BView* child, BView* before)
{
	// A view that already has a parent is refused, not moved: it must be removed there first.
	if (child == NULL || child->fParent != NULL || child == this)
		return;
	if (before != NULL && before->fParent != this)
		before = NULL;

	child->fParent = this;
	if (before != NULL) {
		child->fNextSibling = before;
		child->fPreviousSibling = before->fPreviousSibling;
		if (before->fPreviousSibling != NULL)
			before->fPreviousSibling->fNextSibling = child;
		else
			fFirstChild = child;
		before->fPreviousSibling = child;
	} else {
		BView* last = fFirstChild;
		while (last != NULL && last->fNextSibling != NULL)
			last = last->fNextSibling;
		child->fPreviousSibling = last;
		child->fNextSibling = NULL;
		if (last != NULL)
			last->fNextSibling = child;
		else
			fFirstChild = child;
	}
	// The links are complete before the window is set, so AttachedToWindow can already use the
	// parent and siblings.
	if (fWindow != NULL) {
		child->SetWindowRecursive(fWindow);
		child->Invalidate();
	}
}

bool
BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;
	// Invalidate needs fWindow, so the area is marked before the window is taken away. The links
	// are cut last, so DetachedFromWindow still sees the parent.
	if (fWindow != NULL) {
		child->Invalidate();
		child->SetWindowRecursive(NULL);
	}
	if (child->fPreviousSibling != NULL)
		child->fPreviousSibling->fNextSibling = child->fNextSibling;
	else
		fFirstChild = child->fNextSibling;
	if (child->fNextSibling != NULL)
		child->fNextSibling->fPreviousSibling = child->fPreviousSibling;
	child->fParent = NULL;
	child->fNextSibling = NULL;
	child->fPreviousSibling = NULL;
	return true;
}

bool
BView::RemoveSelf()
{
	return fParent != NULL && fParent->RemoveChild(this);
}

void
BView::SetWindowRecursive(BWindow* window)
{
	// Detaching runs children first and clears fWindow after the hook, which can thus still use
	// the window. Attaching runs the other way, parent before children.
	if (window == NULL && fWindow != NULL) {
		for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
			child->SetWindowRecursive(NULL);
		DetachedFromWindow();
		fWindow->ViewRemoved(this);
		fWindow = NULL;
		SetLooper(NULL);
		return;
	}
	fWindow = window;
	SetLooper(window);
	AttachedToWindow();
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->SetWindowRecursive(window);
}

BView*
BView::Parent() const
{
	// The window's root view is kept from callers, so a view directly below it reports no parent.
	if (fWindow != NULL && fParent == fWindow->fWindowState->root)
		return NULL;
	return fParent;
}

BWindow*
BView::Window() const
{
	return fWindow;
}

int32
BView::CountChildren() const
{
	int32 count = 0;
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		count++;
	return count;
}

BView*
BView::ChildAt(int32 index) const
{
	BView* child = fFirstChild;
	while (child != NULL && index-- > 0)
		child = child->fNextSibling;
	return index < 0 ? child : NULL;
}

BView*
BView::NextSibling() const
{
	return fNextSibling;
}

BView*
BView::PreviousSibling() const
{
	return fPreviousSibling;
}

BView*
BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	// The search is depth first and includes this view, so the first match in child order wins
	// over later ones.
	if (Name() != NULL && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

uint32
BView::Flags() const
{
	return fFlags;
}

void
BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

void
BView::Hide()
{
	if (fHidden)
		return;
	// Invalidate ignores a hidden view, so the area is marked before the flag is set; Show clears
	// the flag first for the same reason.
	Invalidate();
	fHidden = true;
	if (fWindow != NULL)
		fWindow->ViewRemoved(this);
}

void
BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	Invalidate();
}

bool
BView::IsHidden() const
{
	for (const BView* view = this; view != NULL; view = view->fParent) {
		if (view->fHidden)
			return true;
	}
	return false;
}

void
BView::AttachedToWindow()
{
}

void
BView::DetachedFromWindow()
{
}

void
BView::Draw(BRect)
{
}

void
BView::MouseDown(BPoint)
{
}

void
BView::MouseUp(BPoint)
{
}

void
BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void
BView::KeyDown(const char*, int32)
{
}

void
BView::KeyUp(const char*, int32)
{
}

void
BView::FrameMoved(BPoint)
{
}

void
BView::FrameResized(float, float)
{
}

void
BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void
BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	// Giving up the focus takes effect only if this view holds it, so another view's focus is left
	// alone.
	if (focus)
		fWindow->SetFocus(this);
	else if (IsFocus())
		fWindow->SetFocus(NULL);
}

bool
BView::IsFocus() const
{
	return fWindow != NULL && fWindow->CurrentFocus() == this;
}

bool
BView::IsNavigable() const
{
	return (fFlags & B_NAVIGABLE) != 0 && !IsHidden();
}

void
BView::Invalidate()
{
	Invalidate(Bounds());
}

void
BView::Invalidate(BRect rect)
{
	if (fWindow == NULL || fHidden)
		return;
	// The part outside the view is cut off before conversion: with bounds ending at 99, a rect
	// reaching 200 marks only up to 99.
	fWindow->ViewInvalidated(ConvertToWindow(rect & Bounds()));
}
