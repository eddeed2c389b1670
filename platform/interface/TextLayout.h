// SPDX-License-Identifier: MIT
// One text measured in one font as a line: the x of every byte offset.
// Made once per change of a field's text and never changed after, so that
// the window's thread and the accessibility bridge's threads share it by
// pointer and read it without a lock.
#ifndef PLATFORM_INTERFACE_TEXT_LAYOUT_H
#define PLATFORM_INTERFACE_TEXT_LAYOUT_H

#include <Font.h>

#include <string>
#include <vector>

namespace BPrivate {

class TextLayout {
public:
	/// Measures text in font, in time linear in its length. Given the
	/// layout of an earlier text in the same font that runs left to right,
	/// only the words around where the two texts differ are shaped; the rest
	/// is that layout's, moved by the change in width.
	TextLayout(const BFont& font, std::string text, const TextLayout* earlier = nullptr);

	/// Whether this is the layout of text in font.
	bool Fits(const BFont& font, const std::string& text) const;
	/// The x of a byte offset of the text, which is clamped to it.
	double WidthTo(int32 offset) const;
	/// The character boundary whose x is nearest to x.
	int32 NearestOffset(double x) const;

	/// For tests: observer is called on the measuring thread as each
	/// measuring begins; NULL for none.
	static void SetMeasuringObserver(void (*observer)());

private:
	bool MeasureChangeFrom(const TextLayout& earlier);

	BFont fFont;
	std::string fText;
	std::vector<double> fPositions;
	bool fLeftToRight = false;	// all of the text runs left to right
};

}	// namespace BPrivate

#endif
