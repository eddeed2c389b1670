// SPDX-License-Identifier: MIT
#ifndef _FILE_H
#define _FILE_H

// Every produced program's compile reads this header (for int64), so it
// includes only SupportDefs.h and StorageDefs.h, and nothing in it is needed
// at link time unless BFile is actually used. Offsets and byte counts are
// int64 (the host's off_t and ssize_t) to spare it <sys/types.h>.

#include <StorageDefs.h>
#include <SupportDefs.h>

struct entry_ref;

/// A file opened by path, as a plain host file descriptor (close-on-exec).
class BFile {
public:
	BFile();
	/// Opens the file that ref names; openMode is B_READ_ONLY, B_WRITE_ONLY
	/// or B_READ_WRITE, optionally with B_CREATE_FILE, B_ERASE_FILE,
	/// B_FAIL_IF_EXISTS, B_OPEN_AT_END. InitCheck() tells how it went.
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const char* path, uint32 openMode);
	~BFile();

	BFile(const BFile&) = delete;
	BFile& operator=(const BFile&) = delete;

	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const char* path, uint32 openMode);
	void Unset();

	/// B_OK when open; otherwise the error of the last SetTo.
	status_t InitCheck() const;

	/// Reads up to size bytes at offset; returns the count read or a negative error.
	int64 ReadAt(int64 offset, void* buffer, size_t size) const;
	int64 Read(void* buffer, size_t size);
	int64 Write(const void* buffer, size_t size);
	status_t GetSize(int64* size) const;

	/// The open descriptor, or -1.
	int FileDescriptor() const;

private:
	int fDescriptor;
	status_t fInitStatus;
};

#endif
