// SPDX-License-Identifier: MIT
// An open source read block by block, over its holes.

#include "SourceBlocks.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

CSourceBlocks::CSourceBlocks(int source, size_t blockSize)
	:
	fSource(source),
	fBlock(blockSize)
{
	// Only a file with fewer blocks on disk than its size can have holes; a
	// file whose size reads as 0, as in /proc, is read to its end.
	struct stat info;
	fSparse = fstat(source, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
		&& info.st_blocks * 512 < info.st_size;
	if (lseek(source, 0, SEEK_SET) != 0)
		fPosition = -1;
}

ssize_t
CSourceBlocks::Next()
{
	if (fPosition < 0)
		return -1;
	if (fSparse && fPosition >= fDataEnd) {
		off_t data = lseek(fSource, fPosition, SEEK_DATA);
		if (data < 0 && errno == ENXIO)
			return 0;
		off_t hole = data >= 0 ? lseek(fSource, data, SEEK_HOLE) : -1;
		if (hole < 0 || lseek(fSource, data, SEEK_SET) != data) {
			// A file system that cannot tell its holes is read through them.
			fSparse = false;
			if (lseek(fSource, fPosition, SEEK_SET) != fPosition)
				return -1;
		} else {
			fPosition = data;
			fDataEnd = hole;
		}
	}
	size_t wanted = fBlock.size();
	if (fSparse)
		wanted = std::min<off_t>(wanted, fDataEnd - fPosition);
	for (;;) {
		ssize_t count = read(fSource, fBlock.data(), wanted);
		if (count < 0 && errno == EINTR)
			continue;
		if (count > 0) {
			fOffset = fPosition;
			fPosition += count;
		} else if (count == 0 && fSparse) {
			// The data ended sooner than the file said: it shrank.
			fDataEnd = fPosition;
		}
		return count;
	}
}
