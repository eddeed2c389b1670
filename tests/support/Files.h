// SPDX-License-Identifier: MIT
#ifndef FILES_H
#define FILES_H

// Whole-file reads and writes, and where the build and source trees are.

#include <string>
#include <vector>

/// The file's bytes; throws naming the file when it cannot be read.
std::string ReadFile(const std::string& path);
/// Replaces the file's contents (mode 0755 when executable); throws naming
/// the file when it cannot be written.
void WriteFile(const std::string& path, const std::string& contents, bool executable = false);
/// Whether anything, a dangling link included, has this name.
bool Exists(const std::string& path);
/// Whether something has this name within seconds: a program the test
/// started writes it.
bool WaitForFile(const std::string& path, double seconds);
/// The names in folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);

/// The top of the build tree and of the source tree.
std::string BuildFolder();
std::string SourceFolder();
/// A program of the build tree (in its bin/) and a helper program (in its
/// libexec/tapesmith/), by name.
std::string BuiltProgram(const std::string& name);
std::string BuiltHelper(const std::string& name);

#endif
