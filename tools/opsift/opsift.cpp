// SPDX-License-Identifier: MIT
// opsift FILE: rewrites FILE in place so that it holds only the BF command
// characters +-<>[]., in their order, on one line with no line feed. The file
// is read, sifted and written back over itself in large blocks, then cut to
// the commands' length, so sources of many megabytes take milliseconds: the
// sifted text of a block is never longer than the block, so writing it never
// reaches bytes not yet read, and commands already in their place are not
// written again. FILE must be a regular file that may be written;
// a failure to write can leave it partly sifted.

#include "CommandSifter.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int
Fail(const char* action, const char* path)
{
	fprintf(stderr, "opsift: cannot %s %s: %s\n", action, path, strerror(errno));
	return 1;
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
	CCommandSifter sifter;
	off_t kept = 0;
	off_t read = 0;
	for (;;) {
		ssize_t count = ::read(input, block, sizeof(block));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return Fail("read", path);
		if (count == 0)
			break;
		// Commands that nothing was dropped before are already where they
		// belong, so a source sifted once before is only read.
		size_t inPlace = kept == read ? CCommandSifter::CommandRun(block, count) : 0;
		size_t commands = inPlace + sifter.Sift(block + inPlace, count - inPlace);
		if (!WriteAll(output, block + inPlace, commands - inPlace, kept + inPlace))
			return Fail("write", path);
		kept += commands;
		read += count;
	}
	if (ftruncate(output, kept) != 0 || close(output) != 0)
		return Fail("write", path);
	return 0;
}
