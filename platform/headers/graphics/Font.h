// SPDX-License-Identifier: MIT
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

// Which parts of a font BView::SetFont copies.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_ALL = 0x000000ff
};

enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040
};

/// Vertical metrics in pixels: a line is ascent + descent + leading high.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

enum font_family_kind {
	B_FONT_SANS,
	B_FONT_MONOSPACE
};

/// A font: an installed sans-serif or monospace family, a face and a size
/// in pixels. Measuring needs no display.
class BFont {
public:
	constexpr BFont() : fFamily(B_FONT_SANS), fFace(B_REGULAR_FACE), fSize(12.0f) {}
	constexpr BFont(font_family_kind family, uint16 face, float size)
		: fFamily(family), fFace(face), fSize(size) {}
	BFont(const BFont* font);

	void SetSize(float size) { fSize = size; }
	float Size() const { return fSize; }
	void SetFace(uint16 face) { fFace = face; }
	uint16 Face() const { return fFace; }
	void SetFamily(font_family_kind family) { fFamily = family; }
	font_family_kind Family() const { return fFamily; }

	/// Width of the UTF-8 text in pixels, as DrawString would lay it out.
	float StringWidth(const char* text) const;
	float StringWidth(const char* text, int32 length) const;
	void GetHeight(font_height* height) const;

	bool operator==(const BFont& other) const;
	bool operator!=(const BFont& other) const { return !(*this == other); }

private:
	font_family_kind fFamily;
	uint16 fFace;
	float fSize;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
