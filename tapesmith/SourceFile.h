// SPDX-License-Identifier: MIT
#ifndef SOURCE_FILE_H
#define SOURCE_FILE_H

#include <string>

#include <sys/types.h>

/// The BF source of one build, opened once and checked on the open file, so
/// that what is checked is what is read: a file renamed over the source, or
/// the name swapped for a pipe or a device after the check, changes nothing.
class CSourceFile {
public:
	/// Opens path for reading without waiting (a named pipe cannot hold the
	/// open) and accepts only a regular file (links followed).
	explicit CSourceFile(const std::string& path);
	~CSourceFile();

	CSourceFile(const CSourceFile&) = delete;
	CSourceFile& operator=(const CSourceFile&) = delete;

	const std::string& Path() const { return fPath; }
	/// The open file, read from its start by the build; -1 when refused.
	int Descriptor() const { return fDescriptor; }
	/// Why the file cannot be built, as a sentence naming it and the reason
	/// ("cannot open x.bf: No such file or directory"); "" when it can.
	const std::string& Problem() const { return fProblem; }
	/// Whether the open file is the one with this device and inode.
	bool Is(dev_t device, ino_t inode) const;

private:
	std::string fPath;
	std::string fProblem;
	int fDescriptor = -1;
	dev_t fDevice = 0;
	ino_t fInode = 0;
};

#endif
