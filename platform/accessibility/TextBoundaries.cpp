// SPDX-License-Identifier: MIT
// Character, word and line ranges of a one-line text; see TextBoundaries.h.
#include "TextBoundaries.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace BPrivate {

namespace {

std::vector<gunichar>
Characters(const std::string& text)
{
	std::vector<gunichar> characters;
	// Decoding once makes an index into the vector a character offset: "aé" is three bytes but two
	// entries. The walk trusts each lead byte for the length, so the text has to be valid UTF-8.
	for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p))
		characters.push_back(g_utf8_get_char(p));
	return characters;
}

bool
IsWordCharacter(gunichar character)
{
	return g_unichar_isalnum(character) || character == '_';
}

// Word starts and ends as offsets between characters: a start precedes the
// first character of a word, an end follows its last.
bool
IsWordStart(const std::vector<gunichar>& characters, int32 offset)
{
	// The test against count comes first and guards the read of characters[offset]; the end of the
	// text is never a start. In "ab cd" the starts are 0 and 3.
	int32 count = (int32)characters.size();
	return offset < count && IsWordCharacter(characters[offset])
		&& (offset == 0 || !IsWordCharacter(characters[offset - 1]));
}

bool
IsWordEnd(const std::vector<gunichar>& characters, int32 offset)
{
	// The mirror image: offset 0 is never an end, and the text's end is one if a word reaches it.
	// In "ab cd" the ends are 2 and 5.
	int32 count = (int32)characters.size();
	return offset > 0 && IsWordCharacter(characters[offset - 1])
		&& (offset == count || !IsWordCharacter(characters[offset]));
}

// The boundary at or before offset (0 when there is none), and the first
// one after it (the text's end when there is none).
int32
BoundaryAtOrBefore(const std::vector<gunichar>& characters, int32 offset,
	bool (*isBoundary)(const std::vector<gunichar>&, int32))
{
	while (offset > 0 && !isBoundary(characters, offset))
		offset--;
	return offset;
}

int32
BoundaryAfter(const std::vector<gunichar>& characters, int32 offset,
	bool (*isBoundary)(const std::vector<gunichar>&, int32))
{
	int32 count = (int32)characters.size();
	// Steps off the current boundary first, so the result lies after it. From the text's end this
	// overshoots by one, which the min below takes back.
	offset++;
	while (offset < count && !isBoundary(characters, offset))
		offset++;
	return std::min(offset, count);
}

}	// namespace


int32
CharacterCount(const std::string& text)
{
	return (int32)g_utf8_strlen(text.c_str(), (gssize)text.size());
}

int32
ByteOffsetOf(const std::string& text, int32 characterOffset)
{
	const char* p = text.c_str();
	// A negative offset runs no step and gives 0; one past the end stops at the terminator and
	// gives the byte length.
	for (int32 i = 0; i < characterOffset && *p != '\0'; i++)
		p = g_utf8_next_char(p);
	return (int32)(p - text.c_str());
}

int32
CharacterOffsetOf(const std::string& text, int32 byteOffset)
{
	byteOffset = std::clamp(byteOffset, (int32)0, (int32)text.size());
	return (int32)g_utf8_strlen(text.c_str(), byteOffset);
}

std::string
CharacterSubstring(const std::string& text, int32 start, int32 end)
{
	int32 from = ByteOffsetOf(text, std::max(start, (int32)0));
	int32 to = end < 0 ? (int32)text.size() : ByteOffsetOf(text, end);
	// An empty or reversed range gives an empty string instead of a negative length for substr.
	return to > from ? text.substr(from, to - from) : std::string();
}

uint32
CharacterAt(const std::string& text, int32 offset)
{
	if (offset < 0)
		return 0;
	int32 byte = ByteOffsetOf(text, offset);
	return byte < (int32)text.size() ? g_utf8_get_char(text.c_str() + byte) : 0;
}

TextRange
RangeAtOffset(const std::string& text, int32 offset, TextBoundary boundary, int where)
{
	std::vector<gunichar> characters = Characters(text);
	int32 count = (int32)characters.size();
	offset = std::clamp(offset, (int32)0, count);
	switch (boundary) {
		case kBoundaryCharacter:
		{
			// At the text's end, -1 still finds the last character, while 0 and 1 find none.
			int32 start = offset + where;
			if (start < 0 || start >= count)
				return {};
			return {start, start + 1};
		}
		case kBoundaryWordStart:
		case kBoundaryWordEnd:
		{
			auto isBoundary = boundary == kBoundaryWordStart ? IsWordStart : IsWordEnd;
			// Ranges run from boundary to boundary and so include the gaps. In "ab cd", offset 1
			// by word starts gives 0 to 3, "ab "; offset 3 by word ends gives 2 to 5, " cd".
			TextRange range = {BoundaryAtOrBefore(characters, offset, isBoundary), 0};
			range.end = BoundaryAfter(characters, range.start, isBoundary);
			if (where < 0) {
				if (range.start == 0)
					return {};
				// Searching from one before the start gets past the current boundary: for the
				// range 3 to 5 it starts at 2 and gives 0 to 3.
				return {BoundaryAtOrBefore(characters, range.start - 1, isBoundary),
					range.start};
			}
			if (where > 0) {
				if (range.end >= count)
					return {};
				return {range.end, BoundaryAfter(characters, range.end, isBoundary)};
			}
			return range;
		}
		default:
			// One line, one sentence: the whole text, with nothing around it.
			if (where != 0)
				return {};
			return {0, count};
	}
}

TextRange
RangeOfGranularity(const std::string& text, int32 offset, TextGranularity granularity)
{
	std::vector<gunichar> characters = Characters(text);
	int32 count = (int32)characters.size();
	offset = std::clamp(offset, (int32)0, count);
	switch (granularity) {
		case kGranularityCharacter:
			return offset < count ? TextRange{offset, offset + 1} : TextRange{};
		case kGranularityWord:
		{
			// Inside a word that word; between words the one before.
			int32 end = offset;
			// Only the end is sought from offset; the start is then found from the end. In "ab
			// cd", offset 1 moves to 2, and offset 2, on the space, is itself a word end, so both
			// give 0 to 2.
			while (end < count && IsWordCharacter(characters[end]))
				end++;
			if (end == offset)
				end = BoundaryAtOrBefore(characters, offset, IsWordEnd);
			// Starts on the word's last character, because at end itself a search could not tell
			// this word from what follows. With no word before offset, end is 0 and the range
			// comes out empty.
			int32 start = BoundaryAtOrBefore(characters, end > 0 ? end - 1 : 0, IsWordStart);
			if (end <= start)
				return {};
			return {start, end};
		}
		default:
			// Sentence, line and paragraph are all the whole text, whatever the offset.
			return {0, count};
	}
}

}	// namespace BPrivate
