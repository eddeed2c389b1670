// SPDX-License-Identifier: MIT
// Where the unmatched brackets of a source stand: one reading of the whole
// source that follows lines, columns and brackets byte by byte, then a short
// read of each reported bracket's line. A build calls it only for a source
// whose sifting found brackets that do not match.

#include "BracketReport.h"

#include "SourceBlocks.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace {

// How far on each side of a bracket its excerpt reaches, in bytes.
const off_t kExcerptReach = 120;

// A bracket's place while the source is read; its excerpt comes later.
struct Place {
	off_t offset;
	off_t lineStart;
	int64_t line;
	int64_t column;
	bool characters;
};

// Follows lines and columns byte by byte. A line is valid UTF-8 as long as
// each sequence has its right continuation bytes (no overlong forms, no
// surrogates, nothing above U+10FFFF).
class CLinePosition {
public:
	void Byte(unsigned char byte, off_t offset)
	{
		if (byte == '\n') {
			fLine++;
			fLineStart = offset + 1;
			fCharacters = 0;
			fValid = true;
			fNeeded = 0;
			return;
		}
		if (fNeeded > 0) {
			if (byte < fLow || byte > fHigh) {
				fValid = false;
				fNeeded = 0;
			} else {
				fNeeded--;
				fLow = 0x80;
				fHigh = 0xbf;
				return;
			}
		}
		fCharacters++;
		if (byte < 0x80)
			return;
		fLow = 0x80;
		fHigh = 0xbf;
		if (byte >= 0xc2 && byte <= 0xdf) {
			fNeeded = 1;
		} else if (byte >= 0xe0 && byte <= 0xef) {
			fNeeded = 2;
			fLow = byte == 0xe0 ? 0xa0 : 0x80;
			fHigh = byte == 0xed ? 0x9f : 0xbf;
		} else if (byte >= 0xf0 && byte <= 0xf4) {
			fNeeded = 3;
			fLow = byte == 0xf0 ? 0x90 : 0x80;
			fHigh = byte == 0xf4 ? 0x8f : 0xbf;
		} else {
			fValid = false;
		}
	}

	/// count zero bytes that were not read: a hole of the file.
	void Zeros(off_t count)
	{
		if (fNeeded > 0) {
			fValid = false;
			fNeeded = 0;
		}
		fCharacters += count;
	}

	Place At(off_t offset) const
	{
		bool characters = fValid && fNeeded == 0;
		return {offset, fLineStart, fLine,
			characters ? fCharacters + 1 : offset - fLineStart + 1, characters};
	}

private:
	int64_t fLine = 1;
	off_t fLineStart = 0;
	int64_t fCharacters = 0;
	bool fValid = true;
	int fNeeded = 0;
	unsigned char fLow = 0x80;
	unsigned char fHigh = 0xbf;
};

// The length of the valid UTF-8 sequence that starts at text[at], or 0.
size_t
ValidSequence(const std::string& text, size_t at)
{
	unsigned char lead = text[at];
	size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
	if (at + length > text.size())
		return 0;
	CLinePosition position;
	for (size_t index = 0; index < length; index++)
		position.Byte(text[at + index], index);
	return position.At(length).characters ? length : 0;
}

// Makes line printable, as UnmatchedBracket::excerpt says; *at follows the
// byte it names.
std::string
Printable(const std::string& line, bool characters, size_t* at)
{
	std::string shown;
	size_t bracket = *at;
	for (size_t index = 0; index < line.size(); ) {
		if (index == bracket)
			*at = shown.size();
		unsigned char byte = line[index];
		size_t length = byte < 0x80 || !characters ? 1 : ValidSequence(line, index);
		bool control = byte < 0x20 && byte != '\t';
		bool c1 = byte == 0xc2 && length == 2 && (unsigned char)line[index + 1] < 0xa0;
		if (length == 0 || control || byte == 0x7f || c1 || (byte >= 0x80 && !characters)) {
			shown += '?';
			index += length == 0 ? 1 : length;
		} else {
			shown.append(line, index, length);
			index += length;
		}
	}
	return shown;
}

// The part of the bracket's line around it, read from source.
bool
Excerpt(int source, const Place& place, UnmatchedBracket* bracket)
{
	off_t start = std::max(place.lineStart, place.offset - kExcerptReach);
	std::string text(place.offset + kExcerptReach + 1 - start, '\0');
	size_t got = 0;
	while (got < text.size()) {
		ssize_t count = pread(source, text.data() + got, text.size() - got, start + got);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return false;
		if (count == 0)
			break;
		got += count;
	}
	text.resize(got);
	// A source that changed since it was read may have less here; the build
	// finds the change and reads it again.
	size_t at = place.offset - start;
	if (at >= text.size())
		return true;
	size_t end = text.find('\n', at);
	bool cutEnd = end == std::string::npos && got == text.size()
		&& text.size() == (size_t)(place.offset + kExcerptReach + 1 - start);
	text.resize(end == std::string::npos ? text.size() : end);
	if (!text.empty() && text.back() == '\r')
		text.pop_back();
	// A line cut short starts and ends on whole characters, marked "...".
	size_t from = 0;
	if (start > place.lineStart) {
		while (place.characters && from < at && ((unsigned char)text[from] & 0xc0) == 0x80)
			from++;
	}
	std::string line = text.substr(from);
	at -= from;
	if (cutEnd && place.characters) {
		while (line.size() > at + 1 && ((unsigned char)line.back() & 0xc0) == 0x80)
			line.pop_back();
		if (line.size() > at + 1 && (unsigned char)line.back() >= 0xc0)
			line.pop_back();
	}
	bracket->excerpt = Printable(line, place.characters, &at);
	bracket->at = at;
	if (start > place.lineStart) {
		bracket->excerpt.insert(0, "...");
		bracket->at += 3;
	}
	if (cutEnd)
		bracket->excerpt += "...";
	return true;
}

}	// namespace


std::string
UnmatchedBracket::Message() const
{
	return bracket == ']' ? "this \u2018]\u2019 closes no \u2018[\u2019"
		: "this \u2018[\u2019 is never closed";
}

std::vector<UnmatchedBracket>
BracketReport::Shown() const
{
	std::vector<UnmatchedBracket> shown = strays;
	shown.insert(shown.end(), unclosed.begin(), unclosed.end());
	std::sort(shown.begin(), shown.end(), [](const UnmatchedBracket& one,
		const UnmatchedBracket& other) { return one.offset < other.offset; });
	return shown;
}

std::string
FindUnmatchedBrackets(int source, const std::string& path, BracketReport* report)
{
	*report = BracketReport();
	CSourceBlocks blocks(source, 256 * 1024);
	CLinePosition position;
	// The places of the strays shown, and of the open ‘[’ at the levels below
	// kShownBrackets: those still open at the end are the first never closed.
	std::vector<Place> strays;
	Place open[kShownBrackets];
	int64_t level = 0;
	off_t end = 0;
	for (;;) {
		ssize_t count = blocks.Next();
		if (count < 0)
			return "cannot read " + path + ": " + strerror(errno);
		if (count == 0)
			break;
		position.Zeros(blocks.Offset() - end);
		const char* data = blocks.Data();
		for (ssize_t index = 0; index < count; index++) {
			off_t offset = blocks.Offset() + index;
			if (data[index] == '[') {
				if (level < kShownBrackets)
					open[level] = position.At(offset);
				level++;
			} else if (data[index] == ']') {
				if (level > 0) {
					level--;
				} else if (report->strayCount++ < kShownBrackets) {
					strays.push_back(position.At(offset));
				}
			}
			position.Byte(data[index], offset);
		}
		end = blocks.End();
	}
	report->unclosedCount = level;
	auto describe = [&](char bracket, const Place& place, std::vector<UnmatchedBracket>* into) {
		UnmatchedBracket found;
		found.bracket = bracket;
		found.offset = place.offset;
		found.line = place.line;
		found.column = place.column;
		bool read = Excerpt(source, place, &found);
		into->push_back(found);
		return read;
	};
	for (const Place& place : strays) {
		if (!describe(']', place, &report->strays))
			return "cannot read " + path + ": " + strerror(errno);
	}
	for (int64_t index = 0; index < std::min<int64_t>(level, kShownBrackets); index++) {
		if (!describe('[', open[index], &report->unclosed))
			return "cannot read " + path + ": " + strerror(errno);
	}
	return "";
}
