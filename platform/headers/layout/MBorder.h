// SPDX-License-Identifier: MIT
#ifndef _M_BORDER_H
#define _M_BORDER_H

#include <MView.h>
#include <View.h>

/// Border styles of MBorder.
enum {
	M_NO_BORDER = 0,	   // room only, no line
	M_RAISED_BORDER = 1,   // a bevel that stands out, as round a window's content
	M_DEPRESSED_BORDER = 2, // a bevel sunk into the panel
	M_LABELED_BORDER = 3	// an etched group frame with its label in the top edge
};

/// A frame around one layout item, with `spacing` pixels of room between the
/// frame's line and the item on every side. The border owns its item.
class MBorder : public MView, public BView {
public:
	/// `style` is one of the M_..._BORDER values; `label` is shown by
	/// M_LABELED_BORDER only and may be empty.
	MBorder(unsigned long style, unsigned long spacing, const char* label, MView* child);
	virtual ~MBorder();

	/// The framed item, or NULL once it has left the border.
	MView* Child() const { return fChild; }
	/// A child view that leaves the border (RemoveChild, RemoveSelf or its
	/// deletion) stops being its item.
	virtual bool RemoveChild(BView* child);

	virtual void Draw(BRect updateRect);

protected:
	minimax NaturalLimits() override;
	void PlaceContent() override;

private:
	struct insets {
		int left;
		int top;
		int right;
		int bottom;
	};
	insets Insets() const;
	int LabelHeight() const;

	unsigned long fStyle;
	int fSpacing;
	char* fLabel;
	MView* fChild;
	BView* fChildView;	// fChild as a view, taken while it is whole, or NULL
};

#endif
