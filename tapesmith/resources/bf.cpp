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

// An optimized build carries out a run of + - < > at once, looks at the
// first bytes of a bracket scan in line and at the rest 16 bytes at a time.
// An unoptimized build, which is asked for a quick compile, takes each step
// as it comes and scans byte by byte: less code for gcc to translate.
#if defined(__SSE2__) && defined(__OPTIMIZE__)
#define WIDE_SCANS
#endif

#ifdef WIDE_SCANS
typedef char Bytes16 __attribute__((vector_size(16)));
typedef char UnalignedBytes16 __attribute__((vector_size(16), aligned(1), may_alias));
typedef long long Words2 __attribute__((vector_size(16)));

static inline Bytes16
Load16(const char* text)
{
	return *(const UnalignedBytes16*)text;
}

// One bit per byte of bytes, set where the byte is value.
static inline unsigned
Where(Bytes16 bytes, char value)
{
	return __builtin_ia32_pmovmskb128(bytes == value);
}

// The sum of 16 bytes that are each -1, 0 or 1.
static inline int32
Sum(Bytes16 steps)
{
	Words2 halves = __builtin_ia32_psadbw128(steps + 1, (Bytes16){});
	return (int32)(halves[0] + halves[1]) - 16;
}

// Each byte of steps added to all the bytes before it (forward) or after it.
static inline Bytes16
RunningSums(Bytes16 steps, bool forward)
{
	if (forward) {
		steps += (Bytes16)__builtin_ia32_pslldqi128((Words2)steps, 8);
		steps += (Bytes16)__builtin_ia32_pslldqi128((Words2)steps, 16);
		steps += (Bytes16)__builtin_ia32_pslldqi128((Words2)steps, 32);
		return steps + (Bytes16)__builtin_ia32_pslldqi128((Words2)steps, 64);
	}
	steps += (Bytes16)__builtin_ia32_psrldqi128((Words2)steps, 8);
	steps += (Bytes16)__builtin_ia32_psrldqi128((Words2)steps, 16);
	steps += (Bytes16)__builtin_ia32_psrldqi128((Words2)steps, 32);
	return steps + (Bytes16)__builtin_ia32_psrldqi128((Words2)steps, 64);
}
#endif

// The scans look at the text a few bytes one by one (loop bodies and runs
// are often that short), then 16 bytes at a time.
enum { kShortScan = 16 };

// gcc's cost in an optimized compile grows with every loop and every pass,
// so the code past the common case stays out of line and is optimized as at
// -O1: these plain loops run no slower than with -O3's passes, for a fraction
// of the compile. A long scan or run spends nearly all its time in a loop of
// a few instructions, which runs up to a tenth slower when it happens to
// straddle two 64-byte lines of code, so those loops start on a line. An
// unoptimized compile has none of this to do.
#ifdef __OPTIMIZE__
#define OUT_OF_LINE __attribute__((noinline, optimize("O1", "align-loops=64", "align-jumps=64")))
#else
#define OUT_OF_LINE
#endif

// The rest of a bracket scan from at toward end (size going forward, -1
// going back), with the nesting nlvl of the bytes before at: the index of
// the match, or end when there is none.
//
// Sixteen bytes at a time, the bracket looked for counts -1 and the other one
// 1, and the nesting after each byte is nlvl plus the sum of those counts
// from the block's first byte in the scan's direction to it: the match is
// the first byte where that reaches -1, which a block can hold only when nlvl
// is below 16 at its start.
OUT_OF_LINE static int32
ScanFar(const char* text, int32 at, int32 end, int32 nlvl)
{
	const int32 step = end > at ? 1 : -1;
	const char wanted = step > 0 ? ']' : '[';
#ifdef WIDE_SCANS
	// A block is found by its first byte's offset, held 64 bits wide so that
	// no step widens it, and a block without brackets costs two masks.
	const int32 blockStart = step > 0 ? 0 : -15;
	int64 block = at + blockStart;
	for (int32 blocks = (step > 0 ? end - at : at + 1) / 16; blocks > 0; blocks--, block += 16 * step) {
		Bytes16 bytes = Load16(text + block);
		Bytes16 matches = bytes == wanted;
		Bytes16 others = bytes == (char)('[' + ']' - wanted);
		if ((__builtin_ia32_pmovmskb128(matches) | __builtin_ia32_pmovmskb128(others)) == 0)
			continue;
		Bytes16 counts = matches - others;
		if (nlvl >= 16) {
			nlvl += Sum(counts);
			continue;
		}
		Bytes16 sums = RunningSums(counts, step > 0);
		unsigned found = Where(sums, (char)(-1 - nlvl));
		if (found != 0)
			return (int32)block + (step > 0 ? __builtin_ctz(found) : 31 - __builtin_clz(found));
		nlvl += step > 0 ? sums[15] : sums[0];
	}
	at = (int32)block - blockStart;
#endif
	for (; at != end; at += step) {
		if (Matches(text[at], wanted, &nlvl))
			return at;
	}
	return end;
}

// The index of the ']' that closes the loop whose body starts at at, or size
// when there is none.
static inline int32
SkipForward(const char* text, int32 at, int32 size)
{
	int32 nlvl = 0;
#ifdef __OPTIMIZE__
	for (int32 stop = size - at < kShortScan ? size : at + kShortScan; at < stop; at++) {
		if (Matches(text[at], ']', &nlvl))
			return at;
	}
#endif
	return at < size ? ScanFar(text, at, size, nlvl) : size;
}

// The index of the '[' that opens the loop whose body ends at at, or -1 when
// there is none.
static inline int32
JumpBack(const char* text, int32 at)
{
	int32 nlvl = 0;
#ifdef __OPTIMIZE__
	for (int32 stop = at < kShortScan ? -1 : at - kShortScan; at > stop; at--) {
		if (Matches(text[at], '[', &nlvl))
			return at;
	}
#endif
	return at >= 0 ? ScanFar(text, at, -1, nlvl) : -1;
}

#ifdef __OPTIMIZE__
// How many times text[at], one of + - < >, repeats from at on. The run ends
// at PROG's NUL, the last of the size bytes, at the latest. Run tells a run
// of one, the common case, itself.
OUT_OF_LINE static int32
RunLength(const char* text, int32 at, int32 size)
{
	const char byte = text[at];
	int32 end = at + 1;
	for (int32 stop = end + kShortScan; end < stop; end++) {
		if (text[end] != byte)
			return end - at;
	}
#ifdef WIDE_SCANS
	// The last block read is the 16 bytes that end with the NUL. Seventeen
	// bytes of the run come before end, so that block starts inside the run
	// and those of its bytes before end are known to belong to it.
	const int32 last = size - 16;
	if (end > last)
		end = last;
	for (;;) {
		unsigned others = ~Where(Load16(text + end), byte) & 0xffff;
		if (others != 0)
			return end + __builtin_ctz(others) - at;
		// A branch taken once: as a conditional move it would hold each
		// load back until the compare before it, and long runs took half as
		// long again.
		end += 16;
		if (__builtin_expect(end > last, 0))
			end = last;
	}
#else
	while (end < size && text[end] == byte)
		end++;
	return end - at;
#endif
}

// How many steps of the command at at Run carries out at once.
#define COUNT_STEPS steps = text[at + 1] != text[at] ? 1 : RunLength(text, at, size)
#else
#define COUNT_STEPS steps = 1
#endif

// Run is the hot loop and costs the most to compile. The passes left out
// here take nearly half of its compile, and without them programs run a few
// per cent slower: a build is the longer wait for most programs. Moving loop
// invariants stays in: it is cheap, and programs run up to a tenth faster.
#ifdef __OPTIMIZE__
#define RUN_OPTIONS __attribute__((optimize("no-tree-loop-optimize", "no-tree-vrp", \
	"no-gcse", "no-schedule-insns2", "no-tree-pta", "no-tree-dominator-opts", "no-tree-fre", \
	"no-thread-jumps", "no-tree-ch", "no-tree-ccp", "no-tree-pre", \
	"no-rerun-cse-after-loop", "no-forward-propagate", "no-dse", "no-tree-slp-vectorize")))
#else
#define RUN_OPTIONS
#endif

class BFEngine {
public:
	BFEngine(char* program, int32 size)
		: prog(program), psize(size), pc(0), cc(NewChunk()), cd(0)
	{
	}

	void Run() RUN_OPTIONS;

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
// In an optimized build a run of one of + - < > is carried out at once, as
// the steps one by one would leave it: they write nothing, and moves cross
// the tape chunk by chunk, creating the same chunks in the same order.
//
// The array ends in PROG's NUL, so after any command character there is a
// next character: only the code for the other bytes checks for the end.
void
BFEngine::Run()
{
	static void* const dispatch[256] = {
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
	COUNT_STEPS;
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
	COUNT_STEPS;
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
	COUNT_STEPS;
	at += steps;
	*cell += steps;
	DISPATCH;

minus:
	COUNT_STEPS;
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
#undef COUNT_STEPS

int
main()
{
	BFEngine engine(PROG, sizeof(PROG));
	engine.Run();
	return 0;
}
