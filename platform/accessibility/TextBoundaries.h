// SPDX-License-Identifier: MIT
// Ranges of a one-line UTF-8 text that assistive tools ask for, in
// characters (code points): a character, a word, a line, and the ranges
// before and after one. Words are runs of letters, digits and underscores.
#ifndef PLATFORM_ACCESSIBILITY_TEXT_BOUNDARIES_H
#define PLATFORM_ACCESSIBILITY_TEXT_BOUNDARIES_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

/// The kinds of range of the Text interface's GetTextAtOffset and its
/// neighbours, numbered as AT-SPI numbers them.
enum TextBoundary : uint32 {
	kBoundaryCharacter = 0,
	kBoundaryWordStart = 1,
	kBoundaryWordEnd = 2,
	kBoundarySentenceStart = 3,
	kBoundarySentenceEnd = 4,
	kBoundaryLineStart = 5,
	kBoundaryLineEnd = 6
};

/// The granularities of GetStringAtOffset, numbered as AT-SPI numbers them.
enum TextGranularity : uint32 {
	kGranularityCharacter = 0,
	kGranularityWord = 1,
	kGranularitySentence = 2,
	kGranularityLine = 3,
	kGranularityParagraph = 4
};

struct TextRange {
	int32 start = 0;
	int32 end = 0;

	bool operator==(const TextRange&) const = default;
};

int32 CharacterCount(const std::string& text);
/// The byte offset of a character offset, clamped to the text.
int32 ByteOffsetOf(const std::string& text, int32 characterOffset);
/// The character offset of a byte offset, which lies on a character boundary.
int32 CharacterOffsetOf(const std::string& text, int32 byteOffset);
/// Characters [start, end) of text; end -1 means the text's end.
std::string CharacterSubstring(const std::string& text, int32 start, int32 end);
/// The character at a character offset, or 0 past the end.
uint32 CharacterAt(const std::string& text, int32 offset);

/// The range of that kind around a character offset; where = -1 asks for the
/// one before it, 1 for the one after it. Empty past the text's ends.
TextRange RangeAtOffset(const std::string& text, int32 offset, TextBoundary boundary, int where);
/// The range of that granularity that holds a character offset; for words,
/// the word before it when it falls between words.
TextRange RangeOfGranularity(const std::string& text, int32 offset, TextGranularity granularity);

}	// namespace BPrivate

#endif
