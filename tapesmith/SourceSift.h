// SPDX-License-Identifier: MIT
#ifndef SOURCE_SIFT_H
#define SOURCE_SIFT_H

#include "BracketReport.h"

#include <sys/types.h>

#include <string>

/// How many times a source that changes while it is read is read again.
const int kSourceReadings = 5;

/// What one sifting of a source gave.
struct SourceSift {
	/// The source's length as read, holes included.
	off_t size = 0;
	/// Its brackets that match nothing.
	BracketReport brackets;
};

/// Reads the open source from its start and writes its BF commands alone,
/// in their order, to the open, empty file to: so a build needs room for
/// the commands only, whatever the source's comments and holes. The source
/// must not change while it is read (its size, modification and change
/// times, and the writes to it, are watched): one that does is read again,
/// up to kSourceReadings times, so that what is written is one whole version
/// of it. Returns the problem as a sentence naming the file, or "".
std::string SiftSource(int source, const std::string& sourcePath, int to,
	const std::string& toPath, SourceSift* result);

#endif
