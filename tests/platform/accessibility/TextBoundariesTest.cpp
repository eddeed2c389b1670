// SPDX-License-Identifier: MIT
// The ranges of a one-line text that assistive tools read by: characters,
// words and the line, around an offset, before it and after it.
#include "TextBoundaries.h"

#include <gtest/gtest.h>

using namespace BPrivate;

namespace {

TEST(TextBoundaries, OffsetsCountCharactersNotBytes)
{
	// The characters take 1, 2, 3 and 1 bytes, so they start at bytes 0, 1, 3 and 6 of 7.
	// Character 2 is thus at byte 3, and byte 6 is character 3. Offset 9 lies past the end and is
	// held to the size, an end of -1 means the rest of the text, and the character at the end is
	// 0.
	const std::string text = "a\u00e9\u2713b";
	EXPECT_EQ(CharacterCount(text), 4);
	EXPECT_EQ(ByteOffsetOf(text, 2), 3);
	EXPECT_EQ(ByteOffsetOf(text, 9), (int32)text.size());
	EXPECT_EQ(CharacterOffsetOf(text, 6), 3);
	EXPECT_EQ(CharacterSubstring(text, 1, 3), "\u00e9\u2713");
	EXPECT_EQ(CharacterSubstring(text, 2, -1), "\u2713b");
	EXPECT_EQ(CharacterAt(text, 2), 0x2713u);
	EXPECT_EQ(CharacterAt(text, 4), 0u);
}

TEST(TextBoundaries, RangesAroundBeforeAndAfterAnOffset)
{
	// Fifteen characters, with words starting at 1, 5, 8 and 13 and ending at 4, 7, 12 and 15.
	const std::string text = "/tmp/my file.bf";
	struct Case {
		TextBoundary boundary;
		int32 offset;
		int where;
		TextRange range;
	};
	// where is -1 for the range before, 0 for the one around and 1 for the one after; {0, 0} means
	// there is none. Offset 7 is the space: by word starts it lies in {5, 8}, with {1, 5} before
	// and {8, 13} after. By word ends it opens {7, 12}. Text ahead of the first word start forms
	// the range {0, 1}.
	const Case kCases[] = {
		{kBoundaryCharacter, 0, 0, {0, 1}},
		{kBoundaryCharacter, 0, -1, {0, 0}},
		{kBoundaryCharacter, 14, 1, {0, 0}},
		{kBoundaryCharacter, 15, 0, {0, 0}},
		// Word starts: from one word's start to the next one's.
		{kBoundaryWordStart, 0, 0, {0, 1}},
		{kBoundaryWordStart, 2, 0, {1, 5}},
		{kBoundaryWordStart, 7, 0, {5, 8}},
		{kBoundaryWordStart, 7, -1, {1, 5}},
		{kBoundaryWordStart, 7, 1, {8, 13}},
		{kBoundaryWordStart, 14, 0, {13, 15}},
		{kBoundaryWordStart, 14, 1, {0, 0}},
		{kBoundaryWordStart, 1, -1, {0, 1}},
		// Word ends: from one word's end to the next one's.
		{kBoundaryWordEnd, 6, 0, {4, 7}},
		{kBoundaryWordEnd, 7, 0, {7, 12}},
		{kBoundaryWordEnd, 2, 0, {0, 4}},
		{kBoundaryWordEnd, 2, -1, {0, 0}},
		{kBoundaryLineStart, 9, 0, {0, 15}},
		{kBoundaryLineEnd, 9, 1, {0, 0}},
		{kBoundarySentenceStart, 3, 0, {0, 15}},
	};
	for (const Case& test : kCases) {
		// The cases share the same two checks, so the trace tells which one failed.
		SCOPED_TRACE("boundary " + std::to_string(test.boundary) + " at " + std::to_string(
			test.offset) + ", where " + std::to_string(test.where));
		TextRange range = RangeAtOffset(text, test.offset, test.boundary, test.where);
		EXPECT_EQ(range.start, test.range.start);
		EXPECT_EQ(range.end, test.range.end);
	}
	EXPECT_EQ(RangeAtOffset("", 0, kBoundaryWordStart, 0), (TextRange{0, 0}));
}

TEST(TextBoundaries, AWordIsTheOneAtTheOffsetOrTheOneBeforeIt)
{
	// The words cover 2 to 5 and 7 to 10. Offsets 5 and 6 are spaces and fall back to the first
	// word, 11 is the end and falls back to the second, and 0 has no word before it and gives {0,
	// 0}.
	const std::string text = "  one  tw\u00f6 ";
	struct Case {
		int32 offset;
		TextRange range;
	};
	const Case kCases[] = {{0, {0, 0}}, {2, {2, 5}}, {4, {2, 5}}, {5, {2, 5}}, {6, {2, 5}},
		{7, {7, 10}}, {11, {7, 10}}};
	for (const Case& test : kCases) {
		SCOPED_TRACE("offset " + std::to_string(test.offset));
		EXPECT_EQ(RangeOfGranularity(text, test.offset, kGranularityWord), test.range);
	}
	EXPECT_EQ(RangeOfGranularity(text, 3, kGranularityCharacter), (TextRange{3, 4}));
	// The line ends at 11 characters, although the text has 12 bytes.
	EXPECT_EQ(RangeOfGranularity(text, 3, kGranularityLine), (TextRange{0, 11}));
}

}	// namespace
