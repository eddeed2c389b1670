// SPDX-License-Identifier: MIT
// Files: opening, reading, writing and seeking, with host errors turned into
// status codes.
#include <File.h>

#include <Entry.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps one host descriptor and keeps a status beside it: SetTo closes the old file, opens the new
// one and records the outcome, and Unset goes back to descriptor -1 and B_NO_INIT. Reading,
// writing and GetSize need an open descriptor and turn a failing errno into a status code. Read
// and Write move the file position, while ReadAt leaves it alone.
status_t
StatusFromErrno(int error)
{
	switch (error) {
		case ENOENT:
		case ENOTDIR:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
			return B_NOT_ALLOWED;
		case ENOMEM:
			return B_NO_MEMORY;
		case EINVAL:
			return B_BAD_VALUE;
		default:
			return B_IO_ERROR;
	}
}

int
HostFlags(uint32 openMode)
{
	int flags = O_CLOEXEC;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_WRITE_ONLY:
			flags |= O_WRONLY;
			break;
		case B_READ_WRITE:
			flags |= O_RDWR;
			break;
		default:
			flags |= O_RDONLY;
			break;
	}
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	if (openMode & B_FAIL_IF_EXISTS)
		flags |= O_EXCL;
	if (openMode & B_ERASE_FILE)
		flags |= O_TRUNC;
	// O_APPEND moves to the end before each write, not just once at opening.
	if (openMode & B_OPEN_AT_END)
		flags |= O_APPEND;
	return flags;
}

}	// namespace


BFile::BFile()
	:
	fDescriptor(-1),
	fInitStatus(B_NO_INIT)
{
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
	:
	BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const char* path, uint32 openMode)
	:
	BFile()
{
	SetTo(path, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t
BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	return SetTo(ref != NULL ? ref->path : NULL, openMode);
}

status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	// Closing first means that a failed SetTo leaves no file open, not the previous one.
	Unset();
	if (path == NULL) {
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}
	int descriptor;
	do {
		descriptor = open(path, HostFlags(openMode), 0666);
	} while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0) {
		fInitStatus = StatusFromErrno(errno);
		return fInitStatus;
	}
	fDescriptor = descriptor;
	fInitStatus = B_OK;
	return B_OK;
}

void
BFile::Unset()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fInitStatus = B_NO_INIT;
}

status_t
BFile::InitCheck() const
{
	return fInitStatus;
}

int64
BFile::ReadAt(int64 offset, void* buffer, size_t size) const
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	// One pread may return less than asked, so this loops until the buffer is full or the file
	// ends. Asking for 100 bytes at offset 950 of a 1000-byte file returns 50.
	size_t done = 0;
	while (done < size) {
		ssize_t count = pread(fDescriptor, static_cast<char*>(buffer) + done,
			size - done, offset + done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return StatusFromErrno(errno);
		if (count == 0)
			break;
		done += count;
	}
	return done;
}

int64
BFile::Read(void* buffer, size_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	// Unlike ReadAt, this makes one successful read, so the count may be short before the end of
	// the file; 0 means the end.
	ssize_t count;
	do {
		count = read(fDescriptor, buffer, size);
	} while (count < 0 && errno == EINTR);
	return count < 0 ? StatusFromErrno(errno) : count;
}

int64
BFile::Write(const void* buffer, size_t size)
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	size_t done = 0;
	while (done < size) {
		ssize_t count = write(fDescriptor, static_cast<const char*>(buffer) + done,
			size - done);
		if (count < 0 && errno == EINTR)
			continue;
		// An error after a partial write returns the status, not the bytes already written.
		if (count < 0)
			return StatusFromErrno(errno);
		done += count;
	}
	return done;
}

status_t
BFile::GetSize(int64* size) const
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return StatusFromErrno(errno);
	*size = info.st_size;
	return B_OK;
}

// The descriptor stays owned by this object: it is closed by Unset, SetTo or the destructor, and
// is -1 when no file is open.
int
BFile::FileDescriptor() const
{
	return fDescriptor;
}
