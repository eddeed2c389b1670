// SPDX-License-Identifier: MIT
// opsift FILE: rewrites FILE in place so that it holds only the BF command
// characters +-<>[]., in their order, on one line with no line feed. The file
// is read, sifted and written back over itself in large blocks, then cut to
// the commands' length, so sources of many megabytes take milliseconds: the
// sifted text of a block is never longer than the block, so writing it never
// reaches bytes not yet read. FILE must be a regular file that may be written;
// a failure to write can leave it partly sifted.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <tmmintrin.h>
#endif

namespace {

int
Fail(const char* action, const char* path)
{
	fprintf(stderr, "opsift: cannot %s %s: %s\n", action, path, strerror(errno));
	return 1;
}

// 1 for the bytes that are BF commands, 0 for the rest.
struct CommandTable {
	unsigned char keep[256] = {};

	constexpr CommandTable()
	{
		for (const char* command = "+-<>[].,"; *command != '\0'; command++)
			keep[(unsigned char)*command] = 1;
	}
};

constexpr CommandTable kCommands;

#ifdef __SSE2__
// One bit per byte of the 16 at data, set for the BF commands.
unsigned
CommandBits(__m128i bytes)
{
	auto is = [&](char command) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(command)); };
	// + , - . are the bytes 0x2b to 0x2e; bytes from 0x80 on compare as negative.
	const __m128i punctuation = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('+' - 1)),
		_mm_cmplt_epi8(bytes, _mm_set1_epi8('.' + 1)));
	const __m128i brackets = _mm_or_si128(_mm_or_si128(is('<'), is('>')),
		_mm_or_si128(is('['), is(']')));
	return _mm_movemask_epi8(_mm_or_si128(punctuation, brackets));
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
// position, which never passes the half being read.
__attribute__((target("ssse3"))) size_t
GatherCommands(char* block, size_t count, size_t* done)
{
	size_t kept = 0;
	size_t index = 0;
	for (; count - index >= 16; index += 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + index));
		const unsigned bits = CommandBits(bytes);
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
	return kept;
}
#endif

// Moves the commands among the count bytes of block to its front, in their
// order, and returns how many there are. Processors with SSSE3 gather them 16
// bytes at a time; the rest, and the bytes left over, go through the table,
// where the output position advances only past a command.
size_t
Sift(char* block, size_t count)
{
	size_t kept = 0;
	size_t index = 0;
#ifdef __SSE2__
	if (__builtin_cpu_supports("ssse3"))
		kept = GatherCommands(block, count, &index);
#endif
	for (; index < count; index++) {
		block[kept] = block[index];
		kept += kCommands.keep[(unsigned char)block[index]];
	}
	return kept;
}

bool
WriteAll(int fd, const char* data, size_t size, off_t offset)
{
	while (size > 0) {
		ssize_t count = pwrite(fd, data, size, offset);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return false;
		data += count;
		size -= count;
		offset += count;
	}
	return true;
}

}	// namespace


int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: opsift FILE\n");
		return 1;
	}
	const char* path = argv[1];

	// Opened for reading first, so that neither a folder nor a device or a
	// pipe is ever opened for writing; the second open must reach the same
	// file.
	int input = open(path, O_RDONLY | O_CLOEXEC);
	if (input < 0)
		return Fail("open", path);
	struct stat info;
	if (fstat(input, &info) != 0)
		return Fail("examine", path);
	if (!S_ISREG(info.st_mode)) {
		fprintf(stderr, "opsift: %s is not a regular file\n", path);
		return 1;
	}
	int output = open(path, O_WRONLY | O_CLOEXEC);
	struct stat written;
	if (output < 0 || fstat(output, &written) != 0)
		return Fail("open for writing", path);
	if (written.st_dev != info.st_dev || written.st_ino != info.st_ino) {
		fprintf(stderr, "opsift: %s was replaced while it was opened\n", path);
		return 1;
	}

	static char block[1 << 20];
	off_t kept = 0;
	for (;;) {
		ssize_t count = read(input, block, sizeof(block));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return Fail("read", path);
		if (count == 0)
			break;
		size_t commands = Sift(block, count);
		if (!WriteAll(output, block, commands, kept))
			return Fail("write", path);
		kept += commands;
	}
	if (ftruncate(output, kept) != 0 || close(output) != 0)
		return Fail("write", path);
	return 0;
}
