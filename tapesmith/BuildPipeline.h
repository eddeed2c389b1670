// SPDX-License-Identifier: MIT
#ifndef BUILD_PIPELINE_H
#define BUILD_PIPELINE_H

#include "BracketReport.h"
#include "BuildStage.h"
#include "WorkFolder.h"

#include <string>

class CCommandRunner;
class CSourceFile;
struct RuntimeTemplate;

/// The four values of one build, captured together before it starts.
struct CompileSettings {
	std::string inputPath;	///< the BF source file
	std::string outputPath;	///< where the finished executable goes (a file or a folder)
	bool optimize = true;	///< compile with -O3 rather than -O0
	bool leaveSources = false;	///< keep bf.cpp and bf.h in the home folder
};

/// Everything one build is given.
struct BuildRequest {
	const CompileSettings& settings;
	/// settings.inputPath, opened; the build reads the source from here alone.
	const CSourceFile& source;
	/// The text written out as bf.cpp; its problem, if any, fails the build
	/// at "Generating C++ Sources".
	const RuntimeTemplate& runtimeTemplate;
	WorkFolderKind workFolder = kAppWorkFolder;
};

/// How a build ended.
struct BuildResult {
	/// The executable is at the output path.
	bool built = false;
	/// The stage that failed, or kStageCount for a failure after the stages.
	BuildStage failedStage = kStageCount;
	/// The failing tool's standard error, or a sentence for a step that is
	/// not a command; for a build that was made, "" or what went wrong after
	/// its program was in place (the work folder could not be emptied).
	std::string message;
	/// The source's brackets that match nothing, found while it was stripped:
	/// warnings, which change nothing in the build.
	BracketReport brackets = {};
};

/// Receives a build's progress, on the thread that runs the build.
///
/// RunBuild calls StageDone once for each stage, in order, then
/// BuildFinished once; nothing comes after BuildFinished. The first failure
/// stops the build: that stage and every later one are reported with ok false
/// (their work is not done), and BuildFinished ends the run with the result
/// that RunBuild then returns.
class CBuildReceiver {
public:
	virtual ~CBuildReceiver() = default;

	/// stage has been carried out (ok) or could not be (!ok).
	virtual void StageDone(BuildStage stage, bool ok) = 0;
	/// The run is over and its work folder empty; result.built means the
	/// executable is at the output path.
	virtual void BuildFinished(const BuildResult& result) = 0;
};

/// Builds the executable for the request: copies the BF source's commands
/// into the work folder (from one whole version of it) and strips them
/// there, writes the runtime template and the program header, compiles,
/// strips and types the result, leaves the sources in "/boot/home" when
/// asked, moves the program to the output path (the last thing it changes,
/// and not once the build was abandoned), and empties the work folder. Every
/// tool runs inside the work folder, on relative names. Runs on the calling
/// thread and reports to receiver. Each build makes a work folder of its
/// own, so builds run side by side.
BuildResult RunBuild(const BuildRequest& request, CBuildReceiver& receiver);

/// The same, with the outside commands run through runner.
BuildResult RunBuild(const BuildRequest& request, CBuildReceiver& receiver,
	CCommandRunner& runner);

/// The program header for text: `char PROG[] = "<text>";` with no line feed.
/// Bytes that cannot stand raw in a string literal (quote, backslash, control
/// bytes, bytes above 126, and '?', which could start a trigraph) are written
/// as three-digit octal escapes, so PROG holds exactly text.
std::string ProgramHeader(const std::string& text);

#endif
