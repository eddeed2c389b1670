// SPDX-License-Identifier: MIT
#ifndef SOURCE_SIFT_H
#define SOURCE_SIFT_H

#include "BracketReport.h"

#include <sys/types.h>

#include <string>

/// How many times a source that changes, or has just changed, is tried.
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
/// the commands only, whatever the source's comments and holes. So that
/// what is written is one whole version of the source, it is read only once
/// it has been left alone for a moment (a save in place empties it first),
/// and must not change while it is read (its size, modification and change
/// times, and the writes to it, are watched); it is tried again, up to
/// kSourceReadings times, then the build fails. Returns the problem as a
/// sentence naming the file, or "".
std::string SiftSource(int source, const std::string& sourcePath, int to,
	const std::string& toPath, SourceSift* result);

#endif
