// SPDX-License-Identifier: MIT
// Where the text field's characters stand: the x of every byte offset, from
// the layout of its text, the offset nearest to a point, and scrolling the
// field so that the caret stays in view. The layout is measured once per
// change of the text, by the window outside its lock before it draws (see
// FieldMeasuring); lookups read it and never shape.
#include <TextControl.h>

#include "AccessibleViews.h"
#include "TextEditState.h"
#include "TextLayout.h"

#include <algorithm>
#include <memory>

using BPrivate::kFieldPadding;

const BPrivate::TextLayout&
BTextControl::Layout() const
{
	if (fEdit->layout == nullptr) {
		BFont font;
		GetFont(&font);
		fEdit->layout = std::make_shared<const BPrivate::TextLayout>(font, fEdit->text,
			fEdit->earlier.get());
	}
	return *fEdit->layout;
}

double
BTextControl::TextWidthTo(int32 offset) const
{
	return Layout().WidthTo(offset);
}

void
BTextControl::ForgetLayout()
{
	if (fEdit->layout != nullptr)
		fEdit->earlier = std::move(fEdit->layout);
}

double
BTextControl::TextOrigin() const
{
	if (fEdit->scrollPending)
		ScrollNow();
	return TextRect().left + kFieldPadding + 1 - fEdit->scroll;
}

float
BTextControl::PositionOf(int32 offset) const
{
	return (float)(TextOrigin() + TextWidthTo(offset));
}

int32
BTextControl::OffsetAt(float x) const
{
	double origin = TextOrigin();
	return Layout().NearestOffset(x - origin);
}

void
BTextControl::ScrollToCursor()
{
	fEdit->scrollPending = true;
	if (fEdit->layout != nullptr)
		ScrollNow();
	// Every change of the caret or the selection ends here.
	BPrivate::AccessibleViews::CaretMayHaveMoved(this, fEdit->text, fEdit->anchor, fEdit->caret);
}

void
BTextControl::ScrollNow() const
{
	fEdit->scrollPending = false;
	BRect field = TextRect().InsetByCopy(kFieldPadding + 1, 0);
	double visible = std::max(1.0f, field.Width());
	double caret = TextWidthTo(fEdit->caret);
	if (caret - fEdit->scroll > visible)
		fEdit->scroll = caret - visible;
	if (caret < fEdit->scroll)
		fEdit->scroll = caret;
	double total = TextWidthTo((int32)fEdit->text.size());
	fEdit->scroll = std::max(0.0, std::min(fEdit->scroll, std::max(0.0, total - visible)));
}
