// SPDX-License-Identifier: MIT
// Fonts: family, style and size, measured through the backend.
#include <Font.h>

#include <Drawing.h>

#include <string.h>

namespace {

// Defines the shared plain, bold and fixed fonts and passes measuring on to the text backend, with
// NULL arguments caught here first.
constexpr BFont kPlainFont(B_FONT_SANS, B_REGULAR_FACE, 12.0f);
constexpr BFont kBoldFont(B_FONT_SANS, B_BOLD_FACE, 12.0f);
constexpr BFont kFixedFont(B_FONT_MONOSPACE, B_REGULAR_FACE, 12.0f);

}	// namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

// Falls back to kPlainFont itself, so pointing be_plain_font elsewhere does not change what a NULL
// font gives.
BFont::BFont(const BFont* font)
	:
	BFont(font != NULL ? *font : kPlainFont)
{
}

float
BFont::StringWidth(const char* text) const
{
	return text != NULL ? BPrivate::MeasureText(*this, text, (int32)strlen(text)) : 0;
}

float
BFont::StringWidth(const char* text, int32 length) const
{
	return text != NULL ? BPrivate::MeasureText(*this, text, length) : 0;
}

void
BFont::GetHeight(font_height* height) const
{
	if (height != NULL)
		BPrivate::MeasureFont(*this, height);
}

bool
BFont::operator==(const BFont& other) const
{
	// Sizes compare exactly, so 12.0 and 12.01 make different fonts.
	return fFamily == other.fFamily && fFace == other.fFace && fSize == other.fSize;
}
