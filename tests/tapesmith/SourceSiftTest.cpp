// SPDX-License-Identifier: MIT
// The build's copy of its source: the commands alone, from one whole version,
// and where the brackets that match nothing stand.

#include <BracketReport.h>
#include <ScratchFolder.h>
#include <Files.h>
#include <SourceSift.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The BF commands of text, in their order.
std::string
Commands(const std::string& text)
{
	std::string commands;
	for (char byte : text) {
		if (byte != '\0' && strchr("+-<>[].,", byte) != NULL)
			commands += byte;
	}
	return commands;
}

// A bracket as the table writes it: kind, line, column.
struct Where {
	char bracket;
	int64_t line;
	int64_t column;

	bool operator==(const Where&) const = default;
};

std::ostream&
operator<<(std::ostream& out, const Where& where)
{
	return out << where.bracket << " at " << where.line << ":" << where.column;
}

std::vector<Where>
Places(const std::vector<UnmatchedBracket>& brackets)
{
	std::vector<Where> places;
	for (const UnmatchedBracket& bracket : brackets)
		places.push_back({bracket.bracket, bracket.line, bracket.column});
	return places;
}

class SourceSiftTest : public testing::Test {
protected:
	// Sifts the file at path; the commands it wrote are in *commands.
	std::string Sift(const std::string& path, SourceSift* sift, std::string* commands)
	{
		int source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		std::string copyPath = fScratch / "bf-work";
		int copy = open(copyPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		EXPECT_GE(source, 0);
		EXPECT_GE(copy, 0);
		std::string problem = SiftSource(source, path, copy, copyPath, sift);
		close(source);
		close(copy);
		*commands = ReadFile(copyPath);
		return problem;
	}

	ScratchFolder fScratch;
};

std::string
Repeated(const std::string& text, int times)
{
	std::string repeated;
	for (int time = 0; time < times; time++)
		repeated += text;
	return repeated;
}

}	// namespace


// Each unmatched bracket is found at its line and column, counted in
// characters on a line of valid UTF-8 and in bytes on one that is not; the
// first few of each kind are shown and the rest counted, and the commands
// written are the source's, whatever its brackets.
TEST_F(SourceSiftTest, FindsEachUnmatchedBracketAtItsLineAndColumn)
{
	struct Case {
		const char* title;
		std::string source;
		std::vector<Where> strays;
		int64_t strayCount;
		std::vector<Where> unclosed;
		int64_t unclosedCount;
	} cases[] = {
		{"all matched", "+[->+<]>.\n[[-]]", {}, 0, {}, 0},
		{"a stray at the start", "]+.", {{']', 1, 1}}, 1, {}, 0},
		{"a stray in the middle", "+++\n++]++\n.", {{']', 2, 3}}, 1, {}, 0},
		{"after a comment in UTF-8", "h\u00e9llo w\u00f6rld \u2018x\u2019 ]", {{']', 1, 17}}, 1,
			{}, 0},
		{"after bytes that are not UTF-8", "+\n\xff\xfe\xc3 ]", {{']', 2, 5}}, 1, {}, 0},
		{"an overlong form is not UTF-8", "\xc0\xaf]", {{']', 1, 3}}, 1, {}, 0},
		{"UTF-8 again on the next line", "\xff\n\u00e9]", {{']', 2, 2}}, 1, {}, 0},
		{"an unclosed one at the end", "+.\n+[", {}, 0, {{'[', 2, 2}}, 1},
		{"deep nesting with one ] too many",
			std::string(1000, '[') + std::string(1001, ']'), {{']', 1, 2001}}, 1, {}, 0},
		{"deep nesting with one [ too many: the outermost",
			"+" + std::string(1001, '[') + std::string(1000, ']'), {}, 0, {{'[', 1, 2}}, 1},
		{"both kinds", "]\n[-]\n  [", {{']', 1, 1}}, 1, {{'[', 3, 3}}, 1},
		{"a stray after its loop closed", "[]]", {{']', 1, 3}}, 1, {}, 0},
		{"hundreds of each", Repeated("]\n", 300) + Repeated(" [", 250),
			{{']', 1, 1}, {']', 2, 1}, {']', 3, 1}}, 300,
			{{'[', 301, 2}, {'[', 301, 4}, {'[', 301, 6}}, 250},
		{"CR/LF line ends", "+\r\n+]\r\n[\r\n", {{']', 2, 2}}, 1, {{'[', 3, 1}}, 1},
		{"on a line longer than a block", std::string(300000, '+') + "]\n",
			{{']', 1, 300001}}, 1, {}, 0},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.title);
		std::string path = fScratch / "program.bf";
		WriteFile(path, testCase.source);
		SourceSift sift;
		std::string commands;
		ASSERT_EQ(Sift(path, &sift, &commands), "");
		EXPECT_TRUE(commands == Commands(testCase.source));
		EXPECT_EQ(sift.size, (off_t)testCase.source.size());
		EXPECT_EQ(Places(sift.brackets.strays), testCase.strays);
		EXPECT_EQ(sift.brackets.strayCount, testCase.strayCount);
		EXPECT_EQ(Places(sift.brackets.unclosed), testCase.unclosed);
		EXPECT_EQ(sift.brackets.unclosedCount, testCase.unclosedCount);
	}
}

// The line shown holds the bracket at its index, made safe for a terminal,
// and a long line is cut around the bracket.
TEST_F(SourceSiftTest, ShowsTheBracketsLineMadePrintable)
{
	struct Case {
		const char* title;
		std::string source;
		std::string excerpt;
		size_t at;
	} cases[] = {
		{"a plain line", "+\n  ab ] cd\n", "  ab ] cd", 5},
		{"the CR of CR/LF goes", "+]\r\n", "+]", 1},
		{"UTF-8 is kept", "\u00e9t\u00e9 ]", "\u00e9t\u00e9 ]", 6},
		{"control characters show as ?", "\033(B]\a", "?(B]?", 3},
		{"C1 controls too", "\u0085]", "?]", 1},
		{"bytes that are not UTF-8 show as ?", "\xff\u00e9]", "???]", 3},
		{"a tab stays", "\t]", "\t]", 1},
		{"a long line is cut on both sides", std::string(500, 'x') + "]" + std::string(500, 'y'),
			"..." + std::string(120, 'x') + "]" + std::string(120, 'y') + "...", 123},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.title);
		std::string path = fScratch / "program.bf";
		WriteFile(path, testCase.source);
		SourceSift sift;
		std::string commands;
		ASSERT_EQ(Sift(path, &sift, &commands), "");
		ASSERT_EQ(sift.brackets.strays.size(), 1u);
		EXPECT_EQ(sift.brackets.strays[0].excerpt, testCase.excerpt);
		EXPECT_EQ(sift.brackets.strays[0].at, testCase.at);
	}
}
