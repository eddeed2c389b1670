// SPDX-License-Identifier: MIT
// The program header: the exact bytes for BF text, and for any other bytes a
// literal that gcc reads back as exactly those bytes.

#include "TestSupport.h"

#include <BuildPipeline.h>

#include <gtest/gtest.h>

namespace {

TEST(ProgramHeaderTest, WritesCommandsRawAndEscapesTheRest)
{
	struct Case {
		std::string text;
		std::string header;
	} cases[] = {
		{"", "char PROG[] = \"\";"},
		{"+-<>[].,", "char PROG[] = \"+-<>[].,\";"},
		{"+.\n", "char PROG[] = \"+.\\012\";"},
		{"\"", "char PROG[] = \"\\042\";"},
		{"\\", "char PROG[] = \"\\134\";"},
		{"\r", "char PROG[] = \"\\015\";"},
		{std::string("\0" "1", 2), "char PROG[] = \"\\0001\";"},
		{"\x7f\xc8", "char PROG[] = \"\\177\\310\";"},
		{"\";}int x;//", "char PROG[] = \"\\042;}int x;//\";"},
		{"?\?/", "char PROG[] = \"\\077\\077/\";"},
		// Plain stretches are looked at 16 bytes at a time: escapes on either
		// side of a block's edge, and after whole blocks.
		{std::string(15, '+') + "\"" + std::string(16, '-') + "?" + std::string(33, '>'),
			"char PROG[] = \"" + std::string(15, '+') + "\\042" + std::string(16, '-') + "\\077"
			+ std::string(33, '>') + "\";"},
		{std::string(32, '.') + "\n", "char PROG[] = \"" + std::string(32, '.') + "\\012\";"},
	};
	for (const Case& testCase : cases)
		EXPECT_EQ(ProgramHeader(testCase.text), testCase.header);
}

// Whatever the text holds, PROG holds the same bytes and nothing else.
TEST(ProgramHeaderTest, CompilesBackToTheSameBytes)
{
	ScratchFolder scratch;
	std::string text;
	for (int byte = 0; byte < 256; byte++)
		text.push_back(static_cast<char>(byte));
	text += "\"; int injected = 1; //\n?\?=?\?/";
	WriteFile(scratch / "bf.h", ProgramHeader(text));
	WriteFile(scratch / "dump.cpp",
		"#include \"bf.h\"\n"
		"#include <stdio.h>\n"
		"int main() { fwrite(PROG, 1, sizeof(PROG), stdout); return 0; }\n");

	ProgramRun compile = RunProgram({"gcc", "-Wall", "-Werror", scratch / "dump.cpp", "-o",
		scratch / "dump"});
	ASSERT_EQ(compile.exitStatus, 0) << compile.errorOutput;
	ProgramRun dump = RunProgram({scratch / "dump"});
	EXPECT_EQ(dump.output, text + std::string(1, '\0'));
}

}	// namespace
