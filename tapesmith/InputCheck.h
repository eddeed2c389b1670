// SPDX-License-Identifier: MIT
#ifndef INPUT_CHECK_H
#define INPUT_CHECK_H

#include <string>

struct CompileSettings;

/// The check that comes before any build, shared by the setup window's OK and
/// by tapesmith-build: the sentence that tells the user why
/// settings cannot be built, or NULL when they may be tried. Refused are an
/// empty input or output, an input that IsBuildableSource refuses, and an
/// output that would replace the source itself.
const char* InputProblem(const CompileSettings& settings);

/// Why path is not a BF source a build can read, as a sentence naming it and
/// the reason ("cannot open x.bf: No such file or directory"), or "" when it
/// is one: a regular file (links followed) that opens for reading. A named
/// pipe, device, socket or folder could hang the build or never end its
/// copy; none of them is opened in a way that waits.
std::string SourceProblem(const std::string& path);

/// Whether SourceProblem finds nothing wrong with path.
bool IsBuildableSource(const std::string& path);

/// The entry a build's executable replaces for outputPath: MyBFApp inside a
/// folder (or a link to one), else outputPath itself, a link not followed.
std::string OutputEntry(const std::string& outputPath);

/// Whether the executable would land in place of the BF source.
bool OutputReplacesSource(const CompileSettings& settings);

#endif
