// SPDX-License-Identifier: MIT
// Where the text field's characters stand: the x of every byte offset,
// measured in one pass and after an edit again only around the changed
// word, the offset nearest to a point, and scrolling the field so that the
// caret stays in view.
#include <TextControl.h>

#include "AccessibleViews.h"
#include "TextEditState.h"
#include <Drawing.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using BPrivate::IsContinuationByte;
using BPrivate::kFieldPadding;
using BPrivate::NextBoundary;

namespace {

// How far an edit looks for the spaces around the word it changes; a word
// that long is measured again from that far on.
constexpr int32 kWordSearch = 64;

// The start of the word around offset: just after a space.
int32
WordStart(const std::string& text, int32 offset)
{
	int32 limit = std::max(0, offset - kWordSearch);
	while (offset > limit && text[offset - 1] != ' ')
		offset--;
	while (offset > 0 && IsContinuationByte(text[offset]))
		offset--;
	return offset;
}

// The end of the word around offset: at a space or the text's end.
int32
WordEnd(const std::string& text, int32 offset)
{
	int32 length = (int32)text.size();
	int32 limit = std::min(length, offset + kWordSearch);
	while (offset < limit && text[offset] != ' ')
		offset++;
	while (offset < length && IsContinuationByte(text[offset]))
		offset++;
	return offset;
}

}	// namespace

double
BTextControl::TextWidthTo(int32 offset) const
{
	if (fEdit->positions.size() != fEdit->text.size() + 1) {
		BFont font;
		GetFont(&font);
		fEdit->leftToRight = BPrivate::MeasureOffsets(font, fEdit->text.c_str(),
			(int32)fEdit->text.size(), fEdit->positions);
	}
	return fEdit->positions[std::clamp(offset, (int32)0, (int32)fEdit->text.size())];
}

void
BTextControl::MeasureChange(int32 start, int32 removed, int32 inserted)
{
	// Text that runs left to right is measured again only around the change,
	// from the space before it to the space after it; the rest moves by the
	// change in width. Anything else is measured anew when next needed.
	std::vector<double>& positions = fEdit->positions;
	const std::string& text = fEdit->text;
	if (!fEdit->leftToRight || positions.size() != text.size() + removed - inserted + 1) {
		positions.clear();
		return;
	}
	int32 first = WordStart(text, start);
	int32 last = WordEnd(text, start + inserted);
	int32 oldLast = last - inserted + removed;
	BFont font;
	GetFont(&font);
	std::vector<double> word;
	if (!BPrivate::MeasureOffsets(font, text.c_str() + first, last - first, word)) {
		positions.clear();
		return;
	}
	double origin = positions[first];
	double shift = origin + word.back() - positions[oldLast];
	for (double& x : word)
		x += origin;
	word.pop_back();
	positions.erase(positions.begin() + first, positions.begin() + oldLast);
	for (auto tail = positions.begin() + first; tail != positions.end(); ++tail)
		*tail += shift;
	positions.insert(positions.begin() + first, word.begin(), word.end());
}

double
BTextControl::TextOrigin() const
{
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
	// The boundary nearest to x.
	const std::string& text = fEdit->text;
	double target = x - TextOrigin();
	int32 best = 0;
	for (int32 offset = 0; offset <= (int32)text.size(); offset = NextBoundary(text, offset)) {
		if (std::fabs(TextWidthTo(offset) - target) < std::fabs(TextWidthTo(best) - target))
			best = offset;
		if (offset == (int32)text.size())
			break;
	}
	return best;
}

void
BTextControl::ScrollToCursor()
{
	BRect field = TextRect().InsetByCopy(kFieldPadding + 1, 0);
	double visible = std::max(1.0f, field.Width());
	double caret = TextWidthTo(fEdit->caret);
	if (caret - fEdit->scroll > visible)
		fEdit->scroll = caret - visible;
	if (caret < fEdit->scroll)
		fEdit->scroll = caret;
	double total = TextWidthTo((int32)fEdit->text.size());
	fEdit->scroll = std::max(0.0, std::min(fEdit->scroll, std::max(0.0, total - visible)));
	// Every change of the caret or the selection ends here.
	BPrivate::AccessibleViews::CaretMayHaveMoved(this, fEdit->text, fEdit->anchor, fEdit->caret);
}
