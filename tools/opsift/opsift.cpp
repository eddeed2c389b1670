// SPDX-License-Identifier: MIT
// opsift FILE: rewrites FILE in place so that it holds only the BF command
// characters +-<>[]., in their order, on one line with no line feed. The new
// contents go to a temporary file beside FILE, which then replaces it, so a
// failure leaves FILE as it was. The file is read, sifted and written in
// large blocks, so sources of many megabytes take milliseconds.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <string>
#include <vector>

namespace {

int
fail(const char* action, const std::string& path)
{
	fprintf(stderr, "opsift: cannot %s %s: %s\n", action, path.c_str(), strerror(errno));
	return 1;
}

// 1 for the bytes that are BF commands, 0 for the rest.
struct CommandTable {
	unsigned char keep[256] = {};

	constexpr CommandTable()
	{
		for (unsigned char byte : {'+', '-', '<', '>', '[', ']', '.', ','})
			keep[byte] = 1;
	}
};

constexpr CommandTable kCommands;

#ifdef __SSE2__
// One bit per byte of the 16 at data, set for the BF commands.
unsigned
CommandBits(const char* data)
{
	const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
	auto is = [&](char command) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(command)); };
	// + , - . are the bytes 0x2b to 0x2e; bytes from 0x80 on compare as negative.
	const __m128i punctuation = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('+' - 1)),
		_mm_cmplt_epi8(bytes, _mm_set1_epi8('.' + 1)));
	const __m128i brackets = _mm_or_si128(_mm_or_si128(is('<'), is('>')),
		_mm_or_si128(is('['), is(']')));
	return _mm_movemask_epi8(_mm_or_si128(punctuation, brackets));
}
#endif

// Moves the commands among the count bytes of block to its front, in their
// order, and returns how many there are. Sixteen bytes at a time: a stretch
// of commands moves whole, one of comment text is passed over, and a mixed
// one costs a step per command. The bytes left over go through the table,
// where the output position advances only past a command.
size_t
sift(char* block, size_t count)
{
	size_t kept = 0;
	size_t index = 0;
#ifdef __SSE2__
	for (; count - index >= 16; index += 16) {
		unsigned bits = CommandBits(block + index);
		if (bits == 0xffff) {
			memmove(block + kept, block + index, 16);
			kept += 16;
			continue;
		}
		for (; bits != 0; bits &= bits - 1)
			block[kept++] = block[index + __builtin_ctz(bits)];
	}
#endif
	for (; index < count; index++) {
		block[kept] = block[index];
		kept += kCommands.keep[(unsigned char)block[index]];
	}
	return kept;
}

bool
WriteAll(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t count = write(fd, data, size);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return false;
		data += count;
		size -= count;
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
	const std::string path = argv[1];

	int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (input < 0)
		return fail("open", path);
	struct stat info;
	if (fstat(input, &info) != 0)
		return fail("examine", path);
	if (!S_ISREG(info.st_mode)) {
		fprintf(stderr, "opsift: %s is not a regular file\n", path.c_str());
		return 1;
	}

	std::string temporary = path + ".XXXXXX";
	int output = mkostemp(temporary.data(), O_CLOEXEC);
	if (output < 0)
		return fail("create a file beside", path);
	// fail() reports errno, which the removal of the temporary must not change.
	auto discard = [&](const char* action, const std::string& file) {
		int error = errno;
		unlink(temporary.c_str());
		errno = error;
		return fail(action, file);
	};

	std::vector<char> block(1 << 20);
	for (;;) {
		ssize_t count = read(input, block.data(), block.size());
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return discard("read", path);
		if (count == 0)
			break;
		if (!WriteAll(output, block.data(), sift(block.data(), count)))
			return discard("write", temporary);
	}
	close(input);

	if (fchmod(output, info.st_mode & 07777) != 0 || close(output) != 0
		|| rename(temporary.c_str(), path.c_str()) != 0)
		return discard("replace", path);
	return 0;
}
