// SPDX-License-Identifier: MIT
#ifndef BRACKET_WARNINGS_H
#define BRACKET_WARNINGS_H

#include <string>

struct BracketReport;

/// Words a source's unmatched brackets as gcc words its warnings, so that
/// editors and terminals find the places: "FILE:LINE:COLUMN: warning: ...",
/// the source line after the line number and a caret under the bracket,
/// then a note for each kind with more than were shown.
class CBracketWarnings {
public:
	/// Coloured when colour is set, with gcc's colours or those that
	/// gccColors (GCC_COLORS, NULL when unset) names.
	CBracketWarnings(bool colour, const char* gccColors);

	/// Whether warnings written to the descriptor are coloured, as gcc
	/// decides: it is a terminal, TERM is not "dumb", NO_COLOR is unset or
	/// empty, and GCC_COLORS is unset or not empty.
	static bool ColourFor(int descriptor);

	/// The warnings for file's report; "" when nothing is unmatched.
	std::string Format(const std::string& file, const BracketReport& report) const;

private:
	std::string Painted(const std::string& text, const std::string& colour) const;
	std::string Quoted(char bracket) const;

	bool fColour;
	std::string fWarning = "01;35";
	std::string fNote = "01;36";
	std::string fLocus = "01";
	std::string fQuote = "01";
};

#endif
