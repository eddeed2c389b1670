// SPDX-License-Identifier: MIT
// The sifting of BF source, 16 bytes at a time on processors with SSSE3.

#include "CommandSifter.h"

#include <algorithm>

#ifdef __SSE2__
#include <tmmintrin.h>
#endif

namespace {

// For each byte: whether it is a BF command, and what it does to the
// bracket level.
struct CommandTable {
	unsigned char keep[256] = {};
	signed char level[256] = {};

	constexpr CommandTable()
	{
		for (const char* command = "+-<>[].,"; *command != '\0'; command++)
			keep[(unsigned char)*command] = 1;
		level[(unsigned char)'['] = 1;
		level[(unsigned char)']'] = -1;
	}
};

constexpr CommandTable kCommands;

#ifdef __SSE2__
// One bit per byte of the 16, set for the BF commands.
inline unsigned
CommandBits(__m128i bytes)
{
	auto is = [&](char command) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(command)); };
	// + , - . are the bytes 0x2b to 0x2e; bytes from 0x80 on compare as negative.
	const __m128i punctuation = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('+' - 1)),
		_mm_cmplt_epi8(bytes, _mm_set1_epi8('.' + 1)));
	const __m128i others = _mm_or_si128(_mm_or_si128(is('<'), is('>')),
		_mm_or_si128(is('['), is(']')));
	return _mm_movemask_epi8(_mm_or_si128(punctuation, others));
}

// For each pattern of 8 bits, the shuffle that gathers the bytes whose bits
// are set to the front, in their order (0x80 clears a byte), and their count.
struct GatherTable {
	unsigned char shuffle[256][8] = {};
	unsigned char count[256] = {};

	constexpr GatherTable()
	{
		for (int bits = 0; bits < 256; bits++) {
			int kept = 0;
			for (int byte = 0; byte < 8; byte++) {
				if (bits & (1 << byte))
					shuffle[bits][kept++] = byte;
			}
			count[bits] = kept;
			while (kept < 8)
				shuffle[bits][kept++] = 0x80;
		}
	}
};

constexpr GatherTable kGather;

// Moves the commands among the count bytes of block to its front, 16 bytes at
// a time with one shuffle per half, and returns how many there are and, in
// *done, how many bytes were sifted. Each store writes 8 bytes at the output
// position, which never passes the half being read. *level and *dipped
// follow the brackets as CCommandSifter's members do.
__attribute__((target("ssse3"))) size_t
GatherCommands(char* block, size_t count, size_t* done, int64_t* level, bool* dipped)
{
	size_t kept = 0;
	size_t index = 0;
	int64_t at = *level;
	unsigned dips = 0;
	for (; count - index >= 16; index += 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + index));
		const unsigned bits = CommandBits(bytes);

		// The bracket level after each byte, counted from the chunk's start:
		// +1 at each ‘[’, -1 at each ‘]’, summed in four steps. Added to the
		// level before the chunk (a level of 16 or more cannot fall below
		// zero in 16 bytes), a lane's sign says the level dipped there.
		__m128i steps = _mm_sub_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(']')),
			_mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')));
		steps = _mm_add_epi8(steps, _mm_slli_si128(steps, 1));
		steps = _mm_add_epi8(steps, _mm_slli_si128(steps, 2));
		steps = _mm_add_epi8(steps, _mm_slli_si128(steps, 4));
		steps = _mm_add_epi8(steps, _mm_slli_si128(steps, 8));
		const char start = (char)std::clamp<int64_t>(at, -16, 16);
		dips |= _mm_movemask_epi8(_mm_add_epi8(steps, _mm_set1_epi8(start)));
		at += (signed char)(_mm_extract_epi16(steps, 7) >> 8);

		const unsigned low = bits & 0xff;
		const unsigned high = bits >> 8;
		const __m128i lowShuffle = _mm_loadl_epi64(
			reinterpret_cast<const __m128i*>(kGather.shuffle[low]));
		// The high half's indices are 8 on; a cleared byte stays cleared.
		const __m128i highShuffle = _mm_add_epi8(_mm_loadl_epi64(
			reinterpret_cast<const __m128i*>(kGather.shuffle[high])), _mm_set1_epi8(8));
		_mm_storel_epi64(reinterpret_cast<__m128i*>(block + kept),
			_mm_shuffle_epi8(bytes, lowShuffle));
		kept += kGather.count[low];
		_mm_storel_epi64(reinterpret_cast<__m128i*>(block + kept),
			_mm_shuffle_epi8(bytes, highShuffle));
		kept += kGather.count[high];
	}
	*done = index;
	*level = at;
	*dipped = *dipped || dips != 0;
	return kept;
}
#endif

}	// namespace


size_t
CCommandSifter::CommandRun(const char* block, size_t count)
{
	size_t index = 0;
#ifdef __SSE2__
	for (; count - index >= 16; index += 16) {
		unsigned others = ~CommandBits(_mm_loadu_si128(
			reinterpret_cast<const __m128i*>(block + index))) & 0xffff;
		if (others != 0)
			return index + __builtin_ctz(others);
	}
#endif
	while (index < count && kCommands.keep[(unsigned char)block[index]])
		index++;
	return index;
}


// Processors with SSSE3 gather the commands 16 bytes at a time; the rest,
// and the bytes left over, go through the table, where the output position
// advances only past a command.
size_t
CCommandSifter::Sift(char* block, size_t count)
{
	size_t kept = 0;
	size_t index = 0;
#ifdef __SSE2__
	if (__builtin_cpu_supports("ssse3"))
		kept = GatherCommands(block, count, &index, &fLevel, &fDipped);
#endif
	for (; index < count; index++) {
		const unsigned char byte = block[index];
		block[kept] = byte;
		kept += kCommands.keep[byte];
		fLevel += kCommands.level[byte];
		fDipped = fDipped || fLevel < 0;
	}
	return kept;
}
