// SPDX-License-Identifier: MIT
#ifndef BUILD_PIPELINE_H
#define BUILD_PIPELINE_H

#include <string>

class CCommandRunner;

/// The four values of one build, captured together before it starts.
struct CompileSettings {
	std::string inputPath;	///< the BF source file
	std::string outputPath;	///< where the finished executable goes (a file or a folder)
	bool optimize = true;	///< compile with -O3 rather than -O0
	bool leaveSources = false;	///< keep bf.cpp and bf.h in the home folder
};

/// The five stages of a build, in their fixed order.
enum BuildStage {
	kStageStripSource,
	kStageGenerateSources,
	kStageCompile,
	kStageStripBinary,
	kStageMimeset,
	kStageCount	///< the number of stages; as a failed stage: after the last stage
};

/// The row label of a stage ("Stripping BF Source", ...). For kStageCount,
/// the words for the steps after the last stage ("Finishing").
const char* BuildStageLabel(BuildStage stage);

/// Receives a build's progress, on the thread that runs the build.
///
/// RunBuild calls StageDone once for each of the five stages, in order, then
/// BuildFinished once; nothing comes after BuildFinished. The first failure
/// stops the build: that stage and every later one are reported with ok false
/// (their work is not done), and BuildFinished(false) ends the run. From the
/// first report with ok false on (or at BuildFinished(false) when the failure
/// came after the last stage, e.g. the move to the output path),
/// FailedStage() and FailureMessage() tell what went wrong.
class CBuildReceiver {
public:
	virtual ~CBuildReceiver() = default;

	/// stage has been carried out (ok) or could not be (!ok).
	virtual void StageDone(BuildStage stage, bool ok) = 0;
	/// The run is over; ok means the executable is at the output path.
	virtual void BuildFinished(bool ok) = 0;

	/// The stage that failed, or kStageCount for a failure after the stages.
	BuildStage FailedStage() const { return fFailedStage; }
	/// The failing tool's standard error, or a sentence for a step that is
	/// not a command; empty while nothing has failed.
	const std::string& FailureMessage() const { return fFailureMessage; }

private:
	friend class CBuildRun;

	BuildStage fFailedStage = kStageCount;
	std::string fFailureMessage;
};

/// Builds the executable for settings: copies and strips the BF source,
/// writes the runtime template (the running executable's 'CSTR' "bf.cpp"
/// resource, through be_app) and the program header into the work folder
/// ("/boot/var/tmp"), compiles, strips and types the result, moves it to the
/// output path, keeps the sources in "/boot/home" when asked, and removes the
/// work files. Runs on the calling thread and reports to receiver. Only one
/// build runs per work folder at a time, across processes too; a second one
/// fails at once with "A build is already running." Returns whether the
/// executable was built and moved into place.
bool RunBuild(const CompileSettings& settings, CBuildReceiver& receiver);

/// The same, with the outside commands run through runner.
bool RunBuild(const CompileSettings& settings, CBuildReceiver& receiver,
	CCommandRunner& runner);

/// The program header for text: `char PROG[] = "<text>";` with no line feed.
/// Bytes that cannot stand raw in a string literal (quote, backslash, control
/// bytes, bytes above 126, and '?', which could start a trigraph) are written
/// as three-digit octal escapes, so PROG holds exactly text.
std::string ProgramHeader(const std::string& text);

#endif
