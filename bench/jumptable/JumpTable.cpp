// SPDX-License-Identifier: MIT
// jumptable FILE: the yardstick for the produced programs. The same cells,
// output bytes and end of input as the runtime template, but without its
// rules: bracket pairs are looked up in a table built before the run, the
// tape is one flat array, and output is flushed after each '.' only.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: jumptable FILE\n");
		return 2;
	}
	std::ifstream input(argv[1], std::ios::binary);
	if (!input) {
		fprintf(stderr, "jumptable: cannot open %s\n", argv[1]);
		return 2;
	}
	std::string program;
	for (char byte : std::string(std::istreambuf_iterator<char>(input), {})) {
		if (std::string_view("+-<>[].,").find(byte) != std::string_view::npos)
			program.push_back(byte);
	}

	// An unmatched '[' jumps to the end, an unmatched ']' to the start.
	std::vector<size_t> partner(program.size(), program.size());
	std::vector<size_t> open;
	for (size_t at = 0; at < program.size(); at++) {
		if (program[at] == '[') {
			open.push_back(at);
		} else if (program[at] == ']') {
			if (open.empty()) {
				partner[at] = 0;
			} else {
				partner[at] = open.back();
				partner[open.back()] = at;
				open.pop_back();
			}
		}
	}

	// The head starts in the middle; the tape doubles, re-centred, at an edge.
	std::vector<int64_t> tape(1 << 16);
	size_t head = tape.size() / 2;
	for (size_t at = 0; at < program.size(); at++) {
		switch (program[at]) {
			case '<':
			case '>':
				if (program[at] == '<' ? head == 0 : head == tape.size() - 1) {
					std::vector<int64_t> wider(tape.size() * 2);
					std::copy(tape.begin(), tape.end(), wider.begin() + tape.size() / 2);
					head += tape.size() / 2;
					tape.swap(wider);
				}
				head += program[at] == '<' ? -1 : 1;
				break;
			case '+':
				tape[head]++;
				break;
			case '-':
				tape[head]--;
				break;
			case '.':
				putchar_unlocked(tape[head] >= 1 && tape[head] <= 126 ? (int)tape[head] : '#');
				fflush_unlocked(stdout);
				break;
			case ',': {
				int byte = getchar_unlocked();
				if (byte == EOF) {
					fputs("bf : no inputs - program terminated\n", stderr);
					return 1;
				}
				tape[head] = byte;
				break;
			}
			case '[':
				if (tape[head] == 0)
					at = partner[at];
				break;
			case ']':
				// One before the '[', which tests the cell again (from 0 the
				// index wraps, and the next step is the first character).
				at = partner[at] - 1;
				break;
		}
	}
	return 0;
}
