// The interpreter inside every program tapesmith builds. bf.h, written beside
// this file by the build, holds the program text as PROG; BFEngine runs it one
// character per step over a tape of 64-bit cells that grows in chunks.
//
// It links against the C library alone: stdio, calloc and exit, and no
// destructors, exceptions or operator new. calloc and exit are reached as gcc
// builtins, which spares every build the parsing of <stdlib.h>.
#include "bf.h"
#include <File.h>

#include <stdio.h>

#define CHUNK_SIZE 128

class chunk {
public:
	int64 dat[CHUNK_SIZE];
	chunk* prev;
	chunk* next;
};

static chunk*
new_chunk()
{
	chunk* created = (chunk*)__builtin_calloc(1, sizeof(chunk));
	if (created == NULL) {
		fputs("bf : out of memory - program terminated\n", stderr);
		__builtin_exit(1);
	}
	return created;
}

class BFEngine {
public:
	BFEngine(char* program, int32 size)
		: prog(program), psize(size), pc(0), cc(new_chunk()), cd(0)
	{
	}

	void Run();

	char* prog;
	int32 psize;
	int32 pc;
	chunk* cc;
	int32 cd;
};

// Each step dispatches straight to the next character's code (a computed
// goto per step keeps the branch predictor apart for every command). Output
// is flushed at the end of every step; only '.' ever leaves anything in
// stdout's buffer, so '.' is the one step whose flush has work to do.
//
// The array ends in PROG's NUL, so after any command character there is a
// next character: only the code for the other bytes checks for the end.
void
BFEngine::Run()
{
	static const void* const dispatch[256] = {
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&plus, &&comma, &&minus, &&dot, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&left, &&other, &&right, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&open, &&other, &&close, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other,
		&&other, &&other, &&other, &&other, &&other, &&other, &&other, &&other
	};

	// Working copies in locals stay in registers across the stdio calls.
	const char* const text = prog;
	const int32 size = psize;
	int32 at = pc;
	chunk* current = cc;
	int64* cell = current->dat + cd;
	int32 nlvl;

#define NEXT_STEP goto *dispatch[(unsigned char)text[++at]]

	goto *dispatch[(unsigned char)text[at]];

left:
	if (cell != current->dat) {
		cell--;
	} else {
		if (current->prev == NULL) {
			current->prev = new_chunk();
			current->prev->next = current;
		}
		current = current->prev;
		cell = current->dat + CHUNK_SIZE - 1;
	}
	NEXT_STEP;

right:
	if (cell != current->dat + CHUNK_SIZE - 1) {
		cell++;
	} else {
		if (current->next == NULL) {
			current->next = new_chunk();
			current->next->prev = current;
		}
		current = current->next;
		cell = current->dat;
	}
	NEXT_STEP;

plus:
	++*cell;
	NEXT_STEP;

minus:
	--*cell;
	NEXT_STEP;

dot:
	putchar_unlocked(*cell >= 1 && *cell <= 126 ? (int)*cell : '#');
	fflush_unlocked(stdout);
	NEXT_STEP;

comma:
	{
		int byte = getchar_unlocked();
		if (byte == EOF) {
			fputs("bf : no inputs - program terminated\n", stderr);
			__builtin_exit(1);
		}
		*cell = byte;
	}
	NEXT_STEP;

open:
	if (*cell == 0) {
		nlvl = 0;
		for (at++; at < size; at++) {
			if (text[at] == ']') {
				if (nlvl == 0)
					break;
				nlvl--;
			} else if (text[at] == '[') {
				nlvl++;
			}
		}
		if (at >= size)
			goto end;
	}
	NEXT_STEP;

close:
	nlvl = 0;
	for (at--; at >= 0; at--) {
		if (text[at] == '[') {
			if (nlvl == 0)
				break;
			nlvl--;
		} else if (text[at] == ']') {
			nlvl++;
		}
	}
	// One before the '[' (or before the start), so the next step is the '['
	// itself, which tests the cell again, or else the first character.
	if (at >= 0)
		at--;
	NEXT_STEP;

other:
	if (at + 1 < size)
		NEXT_STEP;

end:
	pc = at + 1;
	cc = current;
	cd = (int32)(cell - current->dat);
#undef NEXT_STEP
}

int
main()
{
	BFEngine engine(PROG, sizeof(PROG));
	engine.Run();
	return 0;
}
