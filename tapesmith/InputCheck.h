// SPDX-License-Identifier: MIT
#ifndef INPUT_CHECK_H
#define INPUT_CHECK_H

#include <string>

class CSourceFile;
struct CompileSettings;

/// Why a build may not start, worded once for each who tells the user.
struct InputRefusal {
	/// The setup window's alert; "" when the build may be tried.
	std::string alert;
	/// The same refusal as tapesmith-build words it, a sentence naming the
	/// file and the reason ("cannot open x.bf: No such file or directory").
	std::string reason;

	explicit operator bool() const { return !alert.empty(); }
};

/// The check that comes before any build, shared by the setup window's OK,
/// tapesmith-build and the pipeline itself. Refused are an empty input or
/// output, a source that CSourceFile refuses, an output that would replace
/// the source itself, an output inside a work folder, which every build
/// empties, an output that exists and is neither a regular file nor a
/// symbolic link (a named pipe, a device, a socket), and an output whose
/// folder does not exist or cannot be written. source is settings.inputPath,
/// opened.
InputRefusal CheckInput(const CompileSettings& settings, const CSourceFile& source);

/// Whether path names a BF source that a build can read.
bool IsBuildableSource(const std::string& path);

/// The entry a build's executable replaces for outputPath: MyBFApp inside a
/// folder (or a link to one), else outputPath itself, a link not followed.
std::string OutputEntry(const std::string& outputPath);

#endif
