// SPDX-License-Identifier: MIT
// The behaviour of the programs the pipeline produces, built for real with
// both optimize settings.

#include "PipelineFixture.h"

#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

// Builds small BF programs through the pipeline, runs the results as real processes and compares
// what they write and how they end. Terminating programs sit in one table, and each row is built
// with and without optimization. Programs that run forever, or that must answer before their input
// arrives, need tests of their own, which stop the run or drive the pipes by hand. A last test
// compiles the template directly with gcc and checks which headers it reads.
std::string
Repeated(char c, int count)
{
	return std::string(count, c);
}

// Runs of + of every length from 1 to longest, each written and cleared: the
// last ones end a few bytes before the end of the text.
std::string
RunsOfEveryLength(int longest)
{
	std::string program;
	// The trailing [-] brings the cell back to zero, so each run writes its own length. Without it
	// the third run would write 1+2+3 = 6 instead of 3.
	for (int length = 1; length <= longest; length++)
		program += Repeated('+', length) + ".[-]";
	return program;
}

// Run n writes the byte n, which holds only up to 126: from 127 on a cell is written as '#'.
std::string
RunsOfEveryLengthOutput(int longest)
{
	std::string output;
	for (int length = 1; length <= longest; length++)
		output.push_back((char)length);
	return output;
}

// The title becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
struct RuntimeCase {
	const char* title;
	std::string program;
	std::string input;
	std::string output;
	int exitStatus;
	std::string errorOutput;
	/// When set, the program runs as "$0" in this bash command line, which
	/// connects its standard output.
	const char* shell = NULL;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuntimeCase.
void
PrintTo(const RuntimeCase& testCase, std::ostream* stream)
{
	*stream << testCase.title;
}

// Both messages must be defined before kCases, which copies them while it is initialised. The
// comparison is exact, newline included.
const std::string kNoInput = "bf : no inputs - program terminated\n";
const std::string kOutputError = "bf : output error - program terminated\n";
// With exec the program replaces bash, so the exit status and error output are the program's own.
// Opening /dev/full succeeds; writing to it is what fails.
const char* const kFullDevice = "exec \"$0\" >/dev/full";
const char* const kClosedOutput = "exec \"$0\" >&-";
// The reader is gone at once; with SIGPIPE ignored only the write's error is left.
const char* const kClosedPipe = "trap '' PIPE; \"$0\" | true; exit ${PIPESTATUS[0]}";

// Expected bytes follow from cell arithmetic: input 255 less 190 is 65, 'A'. In LongTapeBothWays
// the 1 lies 1000 cells left of the start and the 2 lies 1000 right; the last move returns to the
// untouched start, hence '#'. In SkipMatchesNesting the first [ must skip to the outer ], leaving
// one + to run.
const RuntimeCase kCases[] = {
	{"EmptyProgram", "", "", "", 0, ""},
	{"PlusDotWritesOne", "+.", "", "\x01", 0, ""},
	{"ZeroCellWritesHash", ".", "", "#", 0, ""},
	{"NegativeCellWritesHash", "-.", "", "#", 0, ""},
	{"TenIsLineFeed", Repeated('+', 10) + ".", "", "\n", 0, ""},
	{"TildeIsLastPrintable", Repeated('+', 126) + ".", "", "~", 0, ""},
	{"DeleteWritesHash", Repeated('+', 127) + ".", "", "#", 0, ""},
	{"NoEightBitWrap", Repeated('+', 256) + ".", "", "#", 0, ""},
	{"NoWrapBelowZero", "-" + Repeated('+', 66) + ".", "", "A", 0, ""},
	{"InputAbove126WritesHash", ",.", "\xc8", "#", 0, ""},
	{"InputEchoed", ",.,.", "Az", "Az", 0, ""},
	{"InputCellHoldsByteValue", "," + Repeated('-', 190) + ".", "\xff", "A", 0, ""},
	{"EndOfInputFails", ",", "", "", 1, kNoInput},
	{"OutputBeforeEndOfInputStays", "+.,.", "", "\x01", 1, kNoInput},
	{"LeftCreatesChunkEndingNextToStart", "+<+++>.<.", "", "\x01\x03", 0, ""},
	{"MovingBackReusesChunk", "<+><.", "", "\x01", 0, ""},
	{"RightAcrossChunkAndBack",
		"+" + Repeated('>', 128) + "++." + Repeated('<', 128) + ".", "", "\x02\x01", 0, ""},
	{"LastCellOfChunkNeighboursNext",
		Repeated('>', 127) + "+++>++<.>.", "", "\x03\x02", 0, ""},
	{"LongTapeBothWays",
		Repeated('<', 1000) + "+" + Repeated('>', 2000) + "++" + Repeated('<', 2000) + "."
			+ Repeated('>', 1000) + ".", "", "\x01#", 0, ""},
	{"RunsOfEveryLengthToTheEnd", RunsOfEveryLength(40), "", RunsOfEveryLengthOutput(40), 0, ""},
	{"LoopRunsToZero", "+[-].", "", "#", 0, ""},
	{"LoopSkippedOnZero", "[+].", "", "#", 0, ""},
	{"NestedLoops", "++[>+++[>+<-]<-]>>.", "", "\x06", 0, ""},
	{"SkipMatchesNesting", "[[]+]+.", "", "\x01", 0, ""},
	{"UnmatchedOpenOverZeroEnds", "[", "", "", 0, ""},
	{"UnmatchedOpenOverZeroSkipsRest", "[+.", "", "", 0, ""},
	{"UnmatchedOpenOverNonZeroIsNothing", "+[.", "", "\x01", 0, ""},
	{"UnmatchedCloseRestartsProgram", ",.]", "AB", "AB", 1, kNoInput},
	{"OtherCharactersDoNothing", "a+b\n.c", "", "\x01", 0, ""},
	{"WriteToFullDeviceFails", "+.+.", "", "", 1, kOutputError, kFullDevice},
	{"WriteToClosedOutputFails", "+.", "", "", 1, kOutputError, kClosedOutput},
	{"EndlessWriterStopsWhenItsReaderIsGone", "+[.]", "", "", 1, kOutputError, kClosedPipe},
	{"NoWriteToFullDeviceSucceeds", "+[-]", "", "", 0, "", kFullDevice},
	{"NoWriteToClosedOutputSucceeds", "+>+<", "", "", 0, "", kClosedOutput},
	{"EndOfInputBeforeAnyWriteToClosedOutput", ",.", "", "", 1, kNoInput, kClosedOutput},
	{"HelloWorld",
		"++++++++[>++++[>++>+++>+++>+<<<<-]>+>+>->>+[<]<-]>>.>---.+++++++..+++.>>.<-.<.+++."
		"------.--------.>>+.>++.\n", "", "Hello World!\n", 0, ""},
};

class RuntimeTest : public PipelineTest,
	public testing::WithParamInterface<std::tuple<RuntimeCase, bool>> {
};

TEST_P(RuntimeTest, BehavesAsTabled)
{
	const auto& [testCase, optimize] = GetParam();
	std::string program = fScratch / "program";
	ASSERT_TRUE(Build(testCase.program, program, optimize)) << fResult.message;

	// bash -c takes the first word after the command line as $0, which is how the program's path
	// reaches the shell snippets.
	ProgramRun run = testCase.shell == NULL ? RunProgram({program}, testCase.input)
		: RunProgram({"bash", "-c", testCase.shell, program}, testCase.input);
	ASSERT_FALSE(run.timedOut) << "the program did not end";
	EXPECT_EQ(run.output, testCase.output);
	EXPECT_EQ(run.errorOutput, testCase.errorOutput);
	EXPECT_EQ(run.exitStatus, testCase.exitStatus);
}

// The suffix keeps the two builds of one row apart, as in LoopRunsToZero_O0 and LoopRunsToZero_O3.
INSTANTIATE_TEST_SUITE_P(Programs, RuntimeTest,
	testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
	[](const testing::TestParamInfo<RuntimeTest::ParamType>& info) {
		return std::string(std::get<0>(info.param).title)
			+ (std::get<1>(info.param) ? "_O3" : "_O0");
	});

using EndlessProgramTest = PipelineTest;

// The unmatched ] restarts the program but keeps the cell, so the bytes count up 1, 2, 3 to 126,
// and the remaining four of the 130 are '#'.
TEST_F(EndlessProgramTest, UnmatchedCloseCountsUpForever)
{
	std::string program = fScratch / "program";
	ASSERT_TRUE(Build("+.]", program)) << fResult.message;

	ProgramRun run = RunProgram({program}, "", 20, 130);
	ASSERT_FALSE(run.timedOut) << "the program wrote fewer than 130 bytes";
	std::string expected;
	for (int value = 1; value <= 130; value++)
		expected.push_back(value <= 126 ? value : '#');
	EXPECT_EQ(run.output, expected);
	EXPECT_EQ(run.exitStatus, -1) << "the program ended instead of running on";
}

TEST_F(EndlessProgramTest, LeadingUnmatchedCloseRunsSilently)
{
	std::string program = fScratch / "program";
	ASSERT_TRUE(Build("]+.", program)) << fResult.message;

	// Here running out of time is the pass, so the limit is short: a passing run waits for all of
	// it.
	ProgramRun run = RunProgram({program}, "", 0.5);
	EXPECT_TRUE(run.timedOut) << "the program ended with status " << run.exitStatus;
	EXPECT_EQ(run.output, "");
}

// Output reaches a pipe as soon as '.' runs, while the program still waits
// for input.
TEST_F(EndlessProgramTest, OutputIsFlushedBeforeTheProgramEnds)
{
	std::string program = fScratch / "program";
	ASSERT_TRUE(Build("+.,.", program)) << fResult.message;

	int input[2], output[2];
	ASSERT_EQ(pipe(input), 0);
	ASSERT_EQ(pipe(output), 0);
	pid_t child = fork();
	if (child == 0) {
		dup2(input[0], 0);
		dup2(output[1], 1);
		close(input[1]);
		close(output[0]);
		execl(program.c_str(), program.c_str(), (char*)NULL);
		// _exit skips the exit handlers and buffered output copied from the test process. Status
		// 127 then fails the final check.
		_exit(127);
	}
	close(input[0]);
	// The parent must drop its copy of the write end, or the loop reading the rest would never see
	// end of file.
	close(output[1]);

	// A program that held its output back would block this read forever, since its input is sent
	// only afterwards.
	ArmWatchdog(20, "reading the first byte while the program waits for input");
	char byte = 0;
	EXPECT_EQ(read(output[0], &byte, 1), 1);
	EXPECT_EQ(byte, '\x01');

	EXPECT_EQ(write(input[1], "B", 1), 1);
	close(input[1]);
	std::string rest;
	char buffer[16];
	for (ssize_t count; (count = read(output[0], buffer, sizeof(buffer))) > 0; )
		rest.append(buffer, count);
	close(output[0]);
	int status;
	waitpid(child, &status, 0);
	EXPECT_EQ(rest, "B");
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}	// namespace

// Every build compiles the template, so the headers it reads are part of
// every build's wait: the program's own bf.h, the shipped File.h and the two
// headers it includes, and the compiler's own <stddef.h>, never the C
// library's headers. gcc -H names each header it reads, one a line.
TEST(ProgramCompile, ReadsOnlyTheShippedHeadersAndTheCompilersOwn)
{
	namespace fs = std::filesystem;
	ScratchFolder scratch;
	WriteFile(scratch / "bf.h", "char PROG[] = \"+.\";");
	WriteFile(scratch / "bf.cpp", ReadFile(SourceFolder() + "/tapesmith/resources/bf.cpp"));
	fs::path shipped = fs::canonical(BuildFolder() + "/" INSTALL_INCLUDEDIR);
	std::string compilerHeaders = RunProgram({"gcc", "-print-file-name=include"}).output;
	// gcc ends the path with a newline, which would otherwise become part of the file name.
	compilerHeaders.erase(compilerHeaders.find_last_not_of('\n') + 1);
	const std::set<fs::path> expected = {fs::canonical(scratch / "bf.h"), shipped / "File.h",
		shipped / "StorageDefs.h", shipped / "SupportDefs.h",
		fs::canonical(compilerHeaders) / "stddef.h"};
	for (const char* level : {"-O0", "-O3"}) {
		ProgramRun run = RunProgram({"gcc", level, "-H", "-fsyntax-only",
			"-I" + shipped.string(), scratch / "bf.cpp"}, "", 60);
		ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
		std::set<fs::path> read;
		std::istringstream lines(run.errorOutput);
		for (std::string line; std::getline(lines, line);) {
			// A header line is dots for the depth, a space and the path: in ".. /a/File.h" name is
			// 2 and the path starts at 3. Lines without leading dots, such as gcc's notes on
			// include guards, give 0 and are passed over.
			size_t name = line.find_first_not_of('.');
			if (name != 0 && name != std::string::npos && line[name] == ' ')
				read.insert(fs::weakly_canonical(line.substr(name + 1)));
		}
		// Comparing whole sets fails on an extra header as well as on a missing one.
		EXPECT_EQ(read, expected) << level;
	}
}
