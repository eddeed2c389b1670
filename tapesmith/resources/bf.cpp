// SPDX-License-Identifier: MIT
// The interpreter inside every program tapesmith builds. bf.h, written beside
// this file by the build, holds the program text as PROG; BFEngine runs it one
// character per step over a tape of 64-bit cells that grows in chunks.
//
// It links against the C library alone: stdio, calloc and exit, and no
// destructors, exceptions or operator new. calloc and exit are reached as gcc
// builtins and the few stdio calls are declared below, which spares every
// build the parsing of <stdlib.h> and <stdio.h>.
#include "bf.h"
#include <File.h>

extern "C" {
struct FILE;
extern FILE* stdout;
extern FILE* stderr;
int fputs(const char* text, FILE* stream);
int putchar_unlocked(int byte);
int getchar_unlocked();
int fflush_unlocked(FILE* stream);
}
#define EOF (-1)

#define CHUNK_SIZE 128

class chunk {
public:
	int64 dat[CHUNK_SIZE];
	chunk* prev;
	chunk* next;
};

static void
Terminate(const char* message)
{
	fputs(message, stderr);
	__builtin_exit(1);
}

static chunk*
NewChunk()
{
	chunk* created = (chunk*)__builtin_calloc(1, sizeof(chunk));
	if (created == NULL)
		Terminate("bf : out of memory - program terminated\n");
	return created;
}

// One byte of a bracket scan that looks for wanted ('[' or ']'): true when it
// is the match, otherwise the nesting count follows the bracket.
static inline bool
Matches(char byte, char wanted, int32* nlvl)
{
	if (byte == wanted) {
		if (*nlvl == 0)
			return true;
		(*nlvl)--;
	} else if (byte == '[' + ']' - wanted) {
		(*nlvl)++;
	}
	return false;
}

// The scans 16 bytes at a time are for optimized builds; an unoptimized
// build, which is asked for a quick compile, goes byte by byte.
#if defined(__SSE2__) && defined(__OPTIMIZE__)
#define WIDE_SCANS
#endif

#ifdef WIDE_SCANS
typedef char Bytes16 __attribute__((vector_size(16)));
typedef char UnalignedBytes16 __attribute__((vector_size(16), aligned(1), may_alias));

// One bit per byte of the 16 at text, set for the bytes that are a or b.
static inline unsigned
MatchBits(const char* text, char a, char b)
{
	Bytes16 bytes = *(const UnalignedBytes16*)text;
	return __builtin_ia32_pmovmskb128((bytes == a) | (bytes == b));
}
#endif

// The scans look at the text a few bytes one by one (loop bodies and runs
// are often that short), then 16 bytes at a time, which the bracket scans
// count nesting in only at the bracket bytes.
enum { kShortScan = 16 };

// The scans past their first few bytes stay out of line, and gcc's loop
// optimizations, value range propagation, redundancy elimination and second
// scheduling pass, which make these plain loops no faster, are left out:
// both keep an optimized compile of the template cheap.
#define OUT_OF_LINE __attribute__((noinline, optimize("no-tree-loop-optimize", \
	"no-tree-vrp", "no-tree-pre", "no-gcse", "no-schedule-insns2")))

// The rest of a bracket scan: 16 bytes at a time, counting nesting only at
// the bracket bytes, then byte by byte.
OUT_OF_LINE static int32
SkipForwardFar(const char* text, int32 at, int32 size, int32 nlvl)
{
#ifdef WIDE_SCANS
	for (; size - at >= 16; at += 16) {
		for (unsigned bits = MatchBits(text + at, '[', ']'); bits != 0; bits &= bits - 1) {
			int32 index = at + __builtin_ctz(bits);
			if (Matches(text[index], ']', &nlvl))
				return index;
		}
	}
#endif
	for (; at < size; at++) {
		if (Matches(text[at], ']', &nlvl))
			return at;
	}
	return size;
}

OUT_OF_LINE static int32
JumpBackFar(const char* text, int32 at, int32 nlvl)
{
#ifdef WIDE_SCANS
	for (; at >= 15; at -= 16) {
		for (unsigned bits = MatchBits(text + at - 15, '[', ']'); bits != 0;) {
			int32 bit = 31 - __builtin_clz(bits);
			if (Matches(text[at - 15 + bit], '[', &nlvl))
				return at - 15 + bit;
			bits &= ~(1u << bit);
		}
	}
#endif
	for (; at >= 0; at--) {
		if (Matches(text[at], '[', &nlvl))
			return at;
	}
	return -1;
}

// The index of the ']' that closes the loop whose body starts at at, or size
// when there is none.
static inline int32
SkipForward(const char* text, int32 at, int32 size)
{
	int32 nlvl = 0;
	for (int32 stop = size - at < kShortScan ? size : at + kShortScan; at < stop; at++) {
		if (Matches(text[at], ']', &nlvl))
			return at;
	}
	return at < size ? SkipForwardFar(text, at, size, nlvl) : size;
}

// The index of the '[' that opens the loop whose body ends at at, or -1 when
// there is none.
static inline int32
JumpBack(const char* text, int32 at)
{
	int32 nlvl = 0;
	for (int32 stop = at < kShortScan ? -1 : at - kShortScan; at > stop; at--) {
		if (Matches(text[at], '[', &nlvl))
			return at;
	}
	return at >= 0 ? JumpBackFar(text, at, nlvl) : -1;
}

// How many times text[at] repeats from at on, within the size bytes of text.
// Run tells a run of one, the common case, itself.
OUT_OF_LINE static int32
RunLength(const char* text, int32 at, int32 size)
{
	const char byte = text[at];
	int32 end = at + 1;
	for (int32 stop = size - end < kShortScan ? size : end + kShortScan; end < stop; end++) {
		if (text[end] != byte)
			return end - at;
	}
#ifdef WIDE_SCANS
	for (; size - end >= 16; end += 16) {
		unsigned others = ~MatchBits(text + end, byte, byte) & 0xffff;
		if (others != 0)
			return end + __builtin_ctz(others) - at;
	}
#endif
	while (end < size && text[end] == byte)
		end++;
	return end - at;
}

class BFEngine {
public:
	BFEngine(char* program, int32 size)
		: prog(program), psize(size), pc(0), cc(NewChunk()), cd(0)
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
// A run of one of + - < > is carried out at once, as the steps one by one
// would leave it: they write nothing, and moves cross the tape chunk by
// chunk, creating the same chunks in the same order.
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
	int32 steps;

#define DISPATCH goto *dispatch[(unsigned char)text[at]]
#define NEXT_STEP goto *dispatch[(unsigned char)text[++at]]

	DISPATCH;

left:
	steps = text[at + 1] != text[at] ? 1 : RunLength(text, at, size);
	at += steps;
	for (int32 room = (int32)(cell - current->dat); steps > room; room = CHUNK_SIZE - 1) {
		steps -= room + 1;
		if (current->prev == NULL) {
			current->prev = NewChunk();
			current->prev->next = current;
		}
		current = current->prev;
		cell = current->dat + CHUNK_SIZE - 1;
	}
	cell -= steps;
	DISPATCH;

right:
	steps = text[at + 1] != text[at] ? 1 : RunLength(text, at, size);
	at += steps;
	for (int32 room = (int32)(current->dat + CHUNK_SIZE - 1 - cell); steps > room; room = CHUNK_SIZE - 1) {
		steps -= room + 1;
		if (current->next == NULL) {
			current->next = NewChunk();
			current->next->prev = current;
		}
		current = current->next;
		cell = current->dat;
	}
	cell += steps;
	DISPATCH;

plus:
	steps = text[at + 1] != text[at] ? 1 : RunLength(text, at, size);
	at += steps;
	*cell += steps;
	DISPATCH;

minus:
	steps = text[at + 1] != text[at] ? 1 : RunLength(text, at, size);
	at += steps;
	*cell -= steps;
	DISPATCH;

dot:
	if (putchar_unlocked(*cell >= 1 && *cell <= 126 ? (int)*cell : '#') == EOF
		|| fflush_unlocked(stdout) != 0)
		Terminate("bf : output error - program terminated\n");
	NEXT_STEP;

comma:
	{
		int byte = getchar_unlocked();
		if (byte == EOF)
			Terminate("bf : no inputs - program terminated\n");
		*cell = byte;
	}
	NEXT_STEP;

open:
	if (*cell == 0) {
		at = SkipForward(text, at + 1, size);
		if (at >= size)
			goto end;
	}
	NEXT_STEP;

close:
	// One before the '[' (or before the start), so the next step is the '['
	// itself, which tests the cell again, or else the first character.
	at = JumpBack(text, at - 1);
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
#undef DISPATCH
}

int
main()
{
	BFEngine engine(PROG, sizeof(PROG));
	engine.Run();
	return 0;
}
