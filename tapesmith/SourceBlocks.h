// SPDX-License-Identifier: MIT
#ifndef SOURCE_BLOCKS_H
#define SOURCE_BLOCKS_H

#include <stddef.h>
#include <sys/types.h>

#include <vector>

/// Reads an open source from its start, a block at a time, through its
/// descriptor alone. The holes of a sparse file are stepped over, not read:
/// they hold only zero bytes, which no reader of BF source needs to see, so
/// a block's offset can lie past the end of the one before.
class CSourceBlocks {
public:
	/// Starts at the beginning of source, in blocks of up to blockSize bytes.
	CSourceBlocks(int source, size_t blockSize);

	/// Reads the next block into Data(); its size, 0 at the end, or -1 with
	/// errno set when reading fails.
	ssize_t Next();
	char* Data() { return fBlock.data(); }
	/// The file offset of the block that Next read.
	off_t Offset() const { return fOffset; }
	/// The offset just past the last byte read, holes included.
	off_t End() const { return fPosition; }

private:
	int fSource;
	std::vector<char> fBlock;
	off_t fOffset = 0;
	off_t fPosition = 0;
	/// Whether holes are looked for, and where the data being read ends.
	bool fSparse = false;
	off_t fDataEnd = 0;
};

#endif
