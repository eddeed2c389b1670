// SPDX-License-Identifier: MIT
// The same rules written the straightforward way, for comparison with the
// runtime template: one switch per step over the engine's fields, locked
// stdio, and fflush after every step.
#include "bf.h"
#include <File.h>

#include <stdio.h>
#include <stdlib.h>

// Interprets the program text PROG over a tape of 64-bit cells. The tape is a doubly linked list
// of chunks that grows in either direction when the cursor crosses a chunk's edge, and cc with cd
// names the current cell. Run steps pc through the text until it reaches psize, and finds a
// matching bracket by scanning the text again each time.
#define CHUNK_SIZE 128

class chunk {
public:
	int64 dat[CHUNK_SIZE];
	chunk* prev;
	chunk* next;
};

class BFEngine {
public:
	BFEngine(char* program, int32 size)
		: prog(program), psize(size), pc(0), cc((chunk*)calloc(1, sizeof(chunk))), cd(0)
	{
	}

	void Run()
	{
		do {
			switch (prog[pc]) {
				case '<':
					if (cd != 0) {
						cd--;
					} else {
						// calloc zeroes the new chunk, so its cells read 0 and its outer link is
						// NULL, which tells the next crossing to allocate.
						if (cc->prev == NULL) {
							cc->prev = (chunk*)calloc(1, sizeof(chunk));
							cc->prev->next = cc;
						}
						cc = cc->prev;
						cd = CHUNK_SIZE - 1;
					}
					break;
				case '>':
					if (cd != CHUNK_SIZE - 1) {
						cd++;
					} else {
						if (cc->next == NULL) {
							cc->next = (chunk*)calloc(1, sizeof(chunk));
							cc->next->prev = cc;
						}
						cc = cc->next;
						cd = 0;
					}
					break;
				case '+':
					cc->dat[cd]++;
					break;
				case '-':
					cc->dat[cd]--;
					break;
				case '.':
					putchar(cc->dat[cd] >= 1 && cc->dat[cd] <= 126 ? (int)cc->dat[cd] : '#');
					break;
				case ',': {
					int c = getchar();
					if (c == EOF) {
						fprintf(stderr, "bf : no inputs - program terminated\n");
						exit(1);
					}
					cc->dat[cd] = c;
					break;
				}
				case '[':
					if (cc->dat[cd] == 0) {
						// nlvl counts inner loops still open. In "[a[b]c]" the '[' at 2 raises it
						// to 1, the ']' at 4 drops it to 0, and the ']' at 6 ends the scan.
						int32 nlvl = 0;
						pc++;
						while (pc < psize) {
							if (prog[pc] == ']' && nlvl == 0)
								break;
							if (prog[pc] == '[')
								nlvl++;
							if (prog[pc] == ']')
								nlvl--;
							pc++;
						}
						if (pc >= psize)
							return;
					}
					break;
				case ']': {
					int32 nlvl = 0;
					pc--;
					while (pc >= 0) {
						if (prog[pc] == '[' && nlvl == 0)
							break;
						if (prog[pc] == ']')
							nlvl++;
						if (prog[pc] == '[')
							nlvl--;
						pc--;
					}
					// Stops one before the '[' so that pc++ below lands on it and its test decides
					// about another round.
					if (pc >= 0)
						pc--;
					break;
				}
			}
			fflush(stdout);
			pc++;
		} while (pc < psize);
	}

	char* prog;
	int32 psize;
	int32 pc;
	chunk* cc;
	int32 cd;
};

int
main()
{
	BFEngine engine(PROG, sizeof(PROG));
	engine.Run();
	return 0;
}
