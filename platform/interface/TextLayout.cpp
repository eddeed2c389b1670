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

}	// namespace

TextLayout::TextLayout(const BFont& font, std::string text)
	:
	fFont(font),
	fText(std::move(text))
{
	if (void (*observer)() = sMeasuringObserver.load())
		observer();
	MeasureOffsets(fFont, fText.c_str(), (int32)fText.size(), fPositions);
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
