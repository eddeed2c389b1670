// SPDX-License-Identifier: MIT
#ifndef BRACKET_REPORT_H
#define BRACKET_REPORT_H

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

/// How many brackets of each kind a report shows; the rest are counted.
const int kShownBrackets = 3;

/// A bracket that matches nothing, and where it stands in the source.
struct UnmatchedBracket {
	/// ']' for one that closes no '[', '[' for one that is never closed.
	char bracket = 0;
	/// Its byte offset in the source.
	off_t offset = 0;
	/// Its line, from 1 (lines end with a line feed).
	int64_t line = 0;
	/// Its column, from 1: in characters when its line is valid UTF-8 up to
	/// it, else in bytes.
	int64_t column = 0;
	/// Its line, or the part of a long line around it, made printable:
	/// control characters and (when the column counts bytes) every byte
	/// above 127 are shown as '?'.
	std::string excerpt;
	/// The bracket's byte index in excerpt.
	size_t at = 0;

	/// "this ‘]’ closes no ‘[’" or "this ‘[’ is never closed".
	std::string Message() const;
};

/// The brackets of a source that match nothing, as a build reports them:
/// ‘[’ and ‘]’ matched as the program runs them, each ‘]’ with the nearest
/// open ‘[’ before it.
struct BracketReport {
	/// The first kShownBrackets ‘]’ that close no ‘[’, and how many there are.
	std::vector<UnmatchedBracket> strays;
	int64_t strayCount = 0;
	/// The first kShownBrackets ‘[’ that are never closed, and how many.
	std::vector<UnmatchedBracket> unclosed;
	int64_t unclosedCount = 0;

	int64_t Count() const { return strayCount + unclosedCount; }
	/// The shown brackets of both kinds, in the order of the source.
	std::vector<UnmatchedBracket> Shown() const;
};

/// Reads the open source from its start and finds its unmatched brackets;
/// the problem, as a sentence naming path, when it cannot be read, else "".
std::string FindUnmatchedBrackets(int source, const std::string& path, BracketReport* report);

#endif
