// SPDX-License-Identifier: MIT
// The BF source, opened once and checked through its descriptor.

#include "SourceFile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

CSourceFile::CSourceFile(const std::string& path)
	:
	fPath(path)
{
	// The name is looked at first so that no device is opened on a guess;
	// the open file's own type is what counts.
	struct stat info;
	if (stat(path.c_str(), &info) != 0) {
		fProblem = "cannot open " + path + ": " + strerror(errno);
		return;
	}
	if (S_ISDIR(info.st_mode)) {
		fProblem = "cannot read " + path + ": it is a folder, not a BF program";
		return;
	}
	if (!S_ISREG(info.st_mode)) {
		fProblem = "cannot read " + path + ": it is not a regular file";
		return;
	}
	int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (file < 0) {
		fProblem = "cannot open " + path + ": " + strerror(errno);
		return;
	}
	if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
		fProblem = S_ISDIR(info.st_mode)
			? "cannot read " + path + ": it is a folder, not a BF program"
			: "cannot read " + path + ": it is not a regular file";
		close(file);
		return;
	}
	// Reads of a regular file never wait anyway; the flag goes so that no
	// read of it can ever return EAGAIN.
	fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
	fDescriptor = file;
	fDevice = info.st_dev;
	fInode = info.st_ino;
}

CSourceFile::~CSourceFile()
{
	if (fDescriptor >= 0)
		close(fDescriptor);
}

bool
CSourceFile::Is(dev_t device, ino_t inode) const
{
	return fDescriptor >= 0 && fDevice == device && fInode == inode;
}
