// SPDX-License-Identifier: MIT
#ifndef PIPELINE_FIXTURE_H
#define PIPELINE_FIXTURE_H

// A build environment of its own for each test: "/boot" maps to a scratch
// folder (so the work folder and the home folder are private to the test),
// and an application object makes the template resource reachable. Builds
// are handed the template from the source tree.

#include "TestSupport.h"

#include <Application.h>
#include <BuildPipeline.h>
#include <RuntimeTemplate.h>
#include <SourceFile.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

/// Every report of a build, as readable lines: "Compiling: ok",
/// "Compiling: failed", "finished: ok".
class CRecordingReceiver : public CBuildReceiver {
public:
	void StageDone(BuildStage stage, bool ok) override
	{
		events.push_back(std::string(BuildStageLabel(stage)) + (ok ? ": ok" : ": failed"));
	}

	void BuildFinished(const BuildResult& result) override
	{
		events.push_back(result.built ? "finished: ok" : "finished: failed");
	}

	std::vector<std::string> events;
};

/// The reports of a build whose stages before firstFailed succeeded and the
/// rest failed (kStageCount: all succeeded), ending with finished.
inline std::vector<std::string>
ExpectedEvents(BuildStage firstFailed, bool finishedOk)
{
	std::vector<std::string> events;
	for (int stage = 0; stage < kStageCount; stage++) {
		events.push_back(std::string(BuildStageLabel(static_cast<BuildStage>(stage)))
			+ (stage < firstFailed ? ": ok" : ": failed"));
	}
	events.push_back(finishedOk ? "finished: ok" : "finished: failed");
	return events;
}

class PipelineTest : public testing::Test {
protected:
	PipelineTest()
		: fApplication("application/x-vnd.ordwin-tapesmith")
	{
		setenv("TAPESMITH_BOOT", (fScratch / "boot").c_str(), 1);
		mkdir((fScratch / "boot").c_str(), 0700);
		mkdir(Home().c_str(), 0700);
	}

	~PipelineTest() override
	{
		unsetenv("TAPESMITH_BOOT");
	}

	std::string WorkFolder() const { return fScratch / "boot/var/tmp"; }
	std::string Home() const { return fScratch / "boot/home"; }

	/// Writes source to a file and builds it to output.
	bool Build(const std::string& source, const std::string& output, bool optimize = true,
		bool leaveSources = false)
	{
		std::string input = fScratch / "program.bf";
		WriteFile(input, source);
		return Build(CompileSettings{input, output, optimize, leaveSources});
	}

	/// Builds settings, through runner when it is not NULL; fResult is how
	/// the build ended.
	bool Build(const CompileSettings& settings, CCommandRunner* runner = NULL,
		WorkFolderKind workFolder = kAppWorkFolder)
	{
		CSourceFile source(settings.inputPath);
		return Build(settings, source, runner, workFolder);
	}

	bool Build(const CompileSettings& settings, const CSourceFile& source,
		CCommandRunner* runner = NULL, WorkFolderKind workFolder = kAppWorkFolder)
	{
		fReceiver = CRecordingReceiver();
		BuildRequest request{settings, source, fTemplate, workFolder};
		fResult = runner != NULL ? RunBuild(request, fReceiver, *runner)
			: RunBuild(request, fReceiver);
		return fResult.built;
	}

	ScratchFolder fScratch;
	BApplication fApplication;
	RuntimeTemplate fTemplate{ReadFile(SourceFolder() + "/tapesmith/resources/bf.cpp"), ""};
	CRecordingReceiver fReceiver;
	BuildResult fResult;
};

#endif
