// SPDX-License-Identifier: MIT
// The warnings tapesmith-build prints for brackets that match nothing.

#include "BracketWarnings.h"

#include <BracketReport.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

// Builds the text of bracket warnings as one string and leaves printing to the caller. The
// constructor overrides the default colours once, from the entries it accepts; Format then
// assembles three lines per shown bracket, plus closing notes. Every coloured piece passes through
// Painted, which returns its text unchanged when colour is off, so plain and coloured output share
// one layout. ColourFor is static because its answer is wanted before an object exists.
CBracketWarnings::CBracketWarnings(bool colour, const char* gccColors)
	:
	fColour(colour)
{
	// "name=SGR:name=SGR...", as gcc reads it; a value that is not a plain
	// SGR sequence of digits and semicolons is ignored.
	std::string entries = gccColors != NULL ? gccColors : "";
	for (size_t start = 0; start < entries.size(); ) {
		// Without a further ':' find gives npos, which min turns into the string's end; start then
		// passes the end and the loop stops.
		size_t end = std::min(entries.find(':', start), entries.size());
		std::string entry = entries.substr(start, end - start);
		start = end + 1;
		size_t equals = entry.find('=');
		if (equals == std::string::npos)
			continue;
		std::string name = entry.substr(0, equals);
		std::string value = entry.substr(equals + 1);
		if (value.find_first_not_of("0123456789;") != std::string::npos)
			continue;
		// Unknown names match nothing and are dropped; of two entries with one name the later
		// wins. An empty value, as in "note=", is kept and leaves that part unpainted.
		for (auto [known, colourOf] : {std::pair{"warning", &fWarning}, {"note", &fNote},
				{"locus", &fLocus}, {"quote", &fQuote}}) {
			if (name == known)
				*colourOf = value;
		}
	}
}

bool
CBracketWarnings::ColourFor(int descriptor)
{
	const char* term = getenv("TERM");
	const char* noColour = getenv("NO_COLOR");
	const char* gccColors = getenv("GCC_COLORS");
	return isatty(descriptor) && (term == NULL || strcmp(term, "dumb") != 0)
		&& (noColour == NULL || noColour[0] == '\0')
		&& (gccColors == NULL || gccColors[0] != '\0');
}

std::string
CBracketWarnings::Painted(const std::string& text, const std::string& colour) const
{
	if (!fColour || colour.empty())
		return text;
	return "\033[" + colour + "m\033[K" + text + "\033[m\033[K";
}

std::string
CBracketWarnings::Quoted(char bracket) const
{
	return "\u2018" + Painted(std::string(1, bracket), fQuote) + "\u2019";
}

std::string
CBracketWarnings::Format(const std::string& file, const BracketReport& report) const
{
	std::string text;
	for (const UnmatchedBracket& bracket : report.Shown()) {
		std::string message = bracket.bracket == ']'
			? "this " + Quoted(']') + " closes no " + Quoted('[')
			: "this " + Quoted('[') + " is never closed";
		text += Painted(file + ":" + std::to_string(bracket.line) + ":"
			+ std::to_string(bracket.column) + ":", fLocus) + " " + Painted("warning:", fWarning)
			+ " " + message + "\n";
		// The line number in a margin of at least five, as gcc sets it.
		std::string number = std::to_string(bracket.line);
		std::string margin(std::max<size_t>(5, number.size()), ' ');
		// Right-aligns the number: 42 becomes three spaces and "42", while 123456 widens the
		// margin to six.
		margin.replace(margin.size() - number.size(), number.size(), number);
		const std::string& line = bracket.excerpt;
		// substr throws when its start lies past the end, so the offset is held to the excerpt's
		// length.
		size_t at = std::min(bracket.at, line.size());
		text += margin + " | " + line.substr(0, at)
			+ Painted(line.substr(at, 1), fWarning) + line.substr(std::min(at + 1, line.size()))
			+ "\n";
		// The caret under the bracket: a tab under each tab, a space under
		// each other character.
		std::string indent;
		for (size_t index = 0; index < at; index++) {
			unsigned char byte = line[index];
			// Skips UTF-8 continuation bytes, so a two-byte "é" moves the caret one column, not
			// two.
			if ((byte & 0xc0) != 0x80)
				indent += byte == '\t' ? '\t' : ' ';
		}
		text += std::string(margin.size(), ' ') + " | " + indent + Painted("^", fWarning) + "\n";
	}
	auto note = [&](int64_t more, const std::string& what) {
		if (more > 0) {
			text += Painted(file + ":", fLocus) + " " + Painted("note:", fNote) + " "
				+ std::to_string(more) + " more " + what + "\n";
		}
	};
	// Total less listed: 12 strays with 10 listed leave 2 for the note, and 0 prints none.
	int64_t moreStrays = report.strayCount - (int64_t)report.strays.size();
	int64_t moreUnclosed = report.unclosedCount - (int64_t)report.unclosed.size();
	note(moreStrays, Quoted(']') + (moreStrays == 1 ? " closes no " : " close no ") + Quoted('['));
	note(moreUnclosed, Quoted('[') + (moreUnclosed == 1 ? " is never closed"
		: " are never closed"));
	return text;
}
