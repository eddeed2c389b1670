// SPDX-License-Identifier: MIT
#include "TextLayout.h"

#include "TextEditState.h"
#include <Drawing.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace BPrivate {

namespace {

std::atomic<void (*)()> sMeasuringObserver = nullptr;

// How far a change looks for the spaces around the word it changes; a word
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

TextLayout::TextLayout(const BFont& font, std::string text, const TextLayout* earlier)
	:
	fFont(font),
	fText(std::move(text))
{
	if (void (*observer)() = sMeasuringObserver.load())
		observer();
	if (earlier != nullptr && earlier->fLeftToRight && earlier->fFont == fFont
		&& MeasureChangeFrom(*earlier))
		return;
	fLeftToRight = MeasureOffsets(fFont, fText.c_str(), (int32)fText.size(), fPositions);
}

bool
TextLayout::MeasureChangeFrom(const TextLayout& earlier)
{
	// The two texts differ between their common start and their common end;
	// that part is measured again from the space before it to the space
	// after it.
	const std::string& old = earlier.fText;
	size_t shorter = std::min(old.size(), fText.size());
	size_t prefix = std::mismatch(old.begin(), old.begin() + shorter, fText.begin()).first
		- old.begin();
	size_t suffix = 0;
	while (suffix < shorter - prefix && old[old.size() - 1 - suffix]
		== fText[fText.size() - 1 - suffix])
		suffix++;
	int32 start = (int32)prefix;
	int32 removed = (int32)(old.size() - prefix - suffix);
	int32 inserted = (int32)(fText.size() - prefix - suffix);
	int32 first = WordStart(fText, start);
	int32 last = WordEnd(fText, start + inserted);
	int32 oldLast = last - inserted + removed;
	std::vector<double> word;
	if (!MeasureOffsets(fFont, fText.c_str() + first, last - first, word))
		return false;
	const std::vector<double>& before = earlier.fPositions;
	double origin = before[first];
	double shift = origin + word.back() - before[oldLast];
	fPositions.reserve(fText.size() + 1);
	fPositions.assign(before.begin(), before.begin() + first);
	for (size_t i = 0; i + 1 < word.size(); i++)
		fPositions.push_back(origin + word[i]);
	for (auto tail = before.begin() + oldLast; tail != before.end(); ++tail)
		fPositions.push_back(*tail + shift);
	fLeftToRight = true;
	return true;
}

bool
TextLayout::Fits(const BFont& font, const std::string& text) const
{
	return font == fFont && text == fText;
}

double
TextLayout::WidthTo(int32 offset) const
{
	return fPositions[std::clamp(offset, (int32)0, (int32)fText.size())];
}

int32
TextLayout::NearestOffset(double x) const
{
	// Right-to-left runs do not grow with the offset: every boundary is tried.
	int32 best = 0;
	int32 length = (int32)fText.size();
	for (int32 offset = 0; offset <= length; offset = NextBoundary(fText, offset)) {
		if (std::fabs(fPositions[offset] - x) < std::fabs(fPositions[best] - x))
			best = offset;
		if (offset == length)
			break;
	}
	return best;
}

void
TextLayout::SetMeasuringObserver(void (*observer)())
{
	sMeasuringObserver.store(observer);
}

}	// namespace BPrivate
