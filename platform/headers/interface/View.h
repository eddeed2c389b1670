// SPDX-License-Identifier: MIT
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;
namespace BPrivate { class Painter; struct AccessibleNode; }

/// A rectangle of a window that draws itself and takes mouse and key events.
/// Views form a tree; a view's frame is in its parent's coordinates and its
/// bounds start at (0, 0). A parent owns its children and deletes them.
///
/// Drawing calls work inside Draw; elsewhere use Invalidate to have the view
/// drawn again. Once the view is in a shown window, change it from another
/// thread only between LockLooper and UnlockLooper.
class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();

	virtual void AddChild(BView* child, BView* before = NULL);
	virtual bool RemoveChild(BView* child);
	bool RemoveSelf();
	BView* Parent() const;
	BWindow* Window() const;
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	/// The view of that name in this subtree (this view included), or NULL.
	BView* FindView(const char* name) const;

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(float x, float y);
	void MoveTo(BPoint where) { MoveTo(where.x, where.y); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	uint32 ResizingMode() const;
	void SetResizingMode(uint32 mode);
	uint32 Flags() const;
	void SetFlags(uint32 flags);

	void Hide();
	void Show();
	bool IsHidden() const;

	BPoint ConvertToParent(BPoint point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	/// Into the window's coordinates (its content's top-left is 0, 0).
	BPoint ConvertToWindow(BPoint point) const;
	BRect ConvertToWindow(BRect rect) const;

	/// The natural size: content plus the view's chrome, from font metrics
	/// alone (no display needed). The default is the current bounds' size.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void MessageReceived(BMessage* message);

	/// Gives or takes the keyboard focus of the window.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;
	/// Whether Tab stops here: B_NAVIGABLE and not hidden. Controls also
	/// need to be enabled.
	virtual bool IsNavigable() const;

	/// What the view is to assistive tools: its role, name, states, action
	/// and text, filled into node, where the kit has put the states every
	/// view has (enabled, showing, focused); the kit adds where the view is
	/// and what holds it. False, as here, for a view that only arranges
	/// others: its children then count as its parent's.
	virtual bool DescribeAccessible(BPrivate::AccessibleNode* node) const;
	/// Carries out the action that DescribeAccessible names, as a click
	/// would, in the window's thread; false when it cannot be done now.
	virtual bool DoAccessibleAction();

	void Invalidate();
	void Invalidate(BRect rect);

	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;

	/// Copies the parts of font named by mask (B_FONT_ALL: everything).
	virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;
	void GetFontHeight(font_height* height) const;

	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	BPoint PenLocation() const;

	void FillRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
	void StrokeRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, const pattern& fill = B_SOLID_HIGH);
	void StrokeLine(BPoint end, const pattern& fill = B_SOLID_HIGH);
	void FillEllipse(BRect rect, const pattern& fill = B_SOLID_HIGH);
	void StrokeEllipse(BRect rect, const pattern& fill = B_SOLID_HIGH);
	void FillPolygon(const BPoint* points, int32 count, const pattern& fill = B_SOLID_HIGH);
	/// Draws UTF-8 text with its baseline's left end at where; the pen moves
	/// to the text's end.
	void DrawString(const char* text, BPoint where);
	void DrawString(const char* text);
	void DrawString(const char* text, int32 length, BPoint where);

private:
	friend class BWindow;
	void SetWindowRecursive(BWindow* window);
	void DrawTree(BPrivate::Painter& painter, BRect dirty);
	rgb_color PatternColor(const pattern& fill) const;

	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	BView* fFirstChild;
	BView* fNextSibling;
	BView* fPreviousSibling;
	BWindow* fWindow;
	bool fHidden;
	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	BFont fFont;
	float fPenSize;
	BPoint fPenLocation;
	BPrivate::Painter* fPainter;
};

#endif
