// SPDX-License-Identifier: MIT
// Generated programs, run by the runtime template and by the plain build of
// the same rules in bench/plain, must agree byte for byte: output, standard
// error and exit status. Each side is compiled once, with a header that takes
// the program text from the environment, so hundreds of programs cost three
// compiles.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

namespace {

const int kProgramCount = 400;
const size_t kProgramArraySize = 4096;
const long kStepLimit = 30000;

// bf.h for both sides. The text is placed at the end of PROG, right before
// its final NUL, so a scan forward meets the true end of the array; the NULs
// before it are steps with no effect, and an unmatched ']' that restarts at
// index 0 passes over them to the program's first character.
const std::string kHeader = R"(#include <stdlib.h>
#include <string.h>
char PROG[)" + std::to_string(kProgramArraySize) + R"(];
static const int kLoaded = [] {
	const char* text = getenv("BF_PROGRAM");
	size_t length = strlen(text);
	memcpy(PROG + sizeof(PROG) - 1 - length, text, length);
	return 0;
}();
)";

class ProgramGenerator {
public:
	explicit ProgramGenerator(uint32_t seed) : fRandom(seed) {}

	std::string Program()
	{
		std::string text;
		Sequence(&text, 0);
		return text.substr(0, kProgramArraySize - 1);
	}

	std::string Input()
	{
		std::string input;
		for (int count = Pick(0, 12); count > 0; count--)
			input.push_back((char)Pick(0, 255));
		return input;
	}

private:
	int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(fRandom); }

	// Mostly short runs, now and then one past a chunk's 128 cells or a
	// cell's 8 bits.
	int RunLength(int longest) { return Pick(0, 7) == 0 ? Pick(100, longest) : Pick(1, 4); }

	void Sequence(std::string* text, int depth)
	{
		for (int count = Pick(1, depth == 0 ? 30 : 8); count > 0; count--) {
			int kind = Pick(0, 99);
			if (kind < 25) {
				text->append(RunLength(300), Pick(0, 2) ? '+' : '-');
			} else if (kind < 45) {
				text->append(RunLength(400), Pick(0, 1) ? '>' : '<');
			} else if (kind < 50) {
				// Far out and nearly back: cells past 8 bits or below 0 and
				// chunk edges, and then a value or a cell that '.' can tell.
				const char* pair = Pick(0, 1) ? (Pick(0, 1) ? "+-" : "-+") : (Pick(0, 1) ? "<>" : "><");
				int length = Pick(100, 400);
				text->append(length, pair[0]);
				text->append(length - Pick(-3, 100), pair[1]);
			} else if (kind < 55) {
				// Runs that change direction: each part stands for itself.
				const char* pair = Pick(0, 1) ? "+-" : "<>";
				for (int length = Pick(2, 8); length > 0; length--)
					text->push_back(pair[Pick(0, 1)]);
			} else if (kind < 65) {
				text->push_back('.');
			} else if (kind < 70) {
				text->push_back(',');
			} else if (kind < 88 && depth < 3) {
				text->push_back('[');
				if (Pick(0, 1))
					text->push_back('-');
				Sequence(text, depth + 1);
				text->append(Pick(0, 1) ? "-]" : "]");
			} else if (kind < 92) {
				text->push_back(Pick(0, 1) ? '[' : ']');
			} else {
				// Any other byte but NUL, those above 127 included.
				char byte;
				do
					byte = (char)Pick(1, 255);
				while (std::string_view("+-<>[].,").find(byte) != std::string_view::npos);
				text->push_back(byte);
			}
		}
	}

	std::mt19937 fRandom;
};

// Whether text with input ends within kStepLimit steps; only such programs
// are compared. Bracket pairs come from a table here: this only decides which
// programs to keep.
bool
EndsSoon(const std::string& text, const std::string& input)
{
	std::vector<long> partner(text.size(), (long)text.size());
	std::vector<long> open;
	for (long at = 0; at < (long)text.size(); at++) {
		if (text[at] == '[') {
			open.push_back(at);
		} else if (text[at] == ']') {
			partner[at] = open.empty() ? 0 : open.back();
			if (!open.empty()) {
				partner[open.back()] = at;
				open.pop_back();
			}
		}
	}
	std::map<long, int64_t> tape;
	long head = 0;
	size_t read = 0;
	long steps = 0;
	// An unmatched ']' leaves at at -1: the next step is the first character.
	for (long at = 0; at < (long)text.size(); at++) {
		if (++steps > kStepLimit)
			return false;
		switch (text[at]) {
			case '<': head--; break;
			case '>': head++; break;
			case '+': tape[head]++; break;
			case '-': tape[head]--; break;
			case ',':
				if (read == input.size())
					return true;
				tape[head] = (unsigned char)input[read++];
				break;
			case '[':
				if (tape[head] == 0)
					at = partner[at];
				break;
			case ']':
				at = partner[at] - 1;
				break;
		}
	}
	return true;
}

std::string
Printable(const std::string& bytes)
{
	std::string text;
	for (unsigned char byte : bytes) {
		char escape[8];
		snprintf(escape, sizeof(escape), byte >= 32 && byte < 127 ? "%c" : "\\x%02x", byte);
		text += escape;
	}
	return text;
}

class RuntimeEqualityTest : public testing::Test {
protected:
	/// Compiles source beside the test header as name at level; empty when
	/// gcc fails, which the test reports.
	std::string Compile(const std::string& source, const std::string& name,
		const std::string& level, std::string* errors)
	{
		std::string folder = fScratch / name;
		mkdir(folder.c_str(), 0700);
		WriteFile(folder + "/bf.h", kHeader);
		WriteFile(folder + "/bf.cpp", ReadFile(source));
		std::string executable = folder + "/program";
		ProgramRun run = RunProgram({"gcc", level, "-I" + BuildFolder() + "/" INSTALL_INCLUDEDIR,
			folder + "/bf.cpp", "-o", executable}, "", 60);
		*errors = run.errorOutput;
		return run.exitStatus == 0 ? executable : "";
	}

	ScratchFolder fScratch;
};

TEST_F(RuntimeEqualityTest, TemplateAgreesWithThePlainBuildOnGeneratedPrograms)
{
	struct Side {
		const char* name;
		std::string source;
		const char* level;
		std::string executable = "";
		std::string errors = "";
	};
	std::vector<Side> sides = {
		{"plain", SourceFolder() + "/bench/plain/bf.cpp", "-O0"},
		{"template-O3", SourceFolder() + "/tapesmith/resources/bf.cpp", "-O3"},
		{"template-O0", SourceFolder() + "/tapesmith/resources/bf.cpp", "-O0"},
	};
	std::vector<std::thread> compiles;
	for (Side& side : sides) {
		compiles.emplace_back([&] {
			side.executable = Compile(side.source, side.name, side.level, &side.errors);
		});
	}
	for (std::thread& compile : compiles)
		compile.join();
	for (const Side& side : sides)
		ASSERT_FALSE(side.executable.empty()) << side.name << " does not compile:\n" << side.errors;

	ProgramGenerator generator(13);
	std::map<int, int> exitStatuses;
	int compared = 0;
	while (compared < kProgramCount) {
		std::string program = generator.Program();
		std::string input = generator.Input();
		if (!EndsSoon(program, input))
			continue;
		compared++;
		SCOPED_TRACE("program \"" + Printable(program) + "\" with input \"" + Printable(input)
			+ "\"");
		const std::vector<std::string> environment = {"BF_PROGRAM=" + program};
		std::vector<ProgramRun> runs(sides.size());
		std::vector<std::thread> threads;
		for (size_t index = 0; index < sides.size(); index++) {
			threads.emplace_back([&, index] {
				runs[index] = RunProgram({sides[index].executable}, input, 10, 0, &environment);
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		const ProgramRun& expected = runs[0];
		ASSERT_FALSE(expected.timedOut) << "the plain build did not end";
		exitStatuses[expected.exitStatus]++;
		for (size_t index = 1; index < sides.size(); index++) {
			SCOPED_TRACE(sides[index].name);
			ASSERT_FALSE(runs[index].timedOut) << "the program did not end";
			ASSERT_EQ(Printable(runs[index].output), Printable(expected.output));
			ASSERT_EQ(runs[index].errorOutput, expected.errorOutput);
			ASSERT_EQ(runs[index].exitStatus, expected.exitStatus);
		}
	}
	// Both ways to end came up, many times each.
	EXPECT_GT(exitStatuses[0], kProgramCount / 10);
	EXPECT_GT(exitStatuses[1], kProgramCount / 10);
}

}	// namespace
