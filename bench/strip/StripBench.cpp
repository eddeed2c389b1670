// SPDX-License-Identifier: MIT
// Prints how long the "Stripping BF Source" stage of a build takes on 10 MB
// of BF source as people write it (lines of commands between lines of
// comment), from the start of the build to the stage's report, and the same
// for an empty source, which is what the build costs before the stage. The
// build is stopped at the compiler, which is not run.
//
//   bench_strip [RUNS]

#include <Application.h>
#include <BuildPipeline.h>
#include <CommandRunner.h>
#include <Files.h>
#include <Program.h>
#include <RuntimeTemplate.h>
#include <ScratchFolder.h>
#include <SourceFile.h>
#include <SystemCommandRunner.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs every tool but the compiler, which it fails at once, so a build ends
// after its first stages.
class CUpToCompilerRunner : public CCommandRunner {
public:
	CommandResult Run(const CommandDescription& command) override
	{
		if (command.arguments[0] == "gcc")
			return {1, "the benchmark stops here"};
		return fReal.Run(command);
	}

private:
	CSystemCommandRunner fReal;
};

// Notes when the first stage is reported.
class CStripTimer : public CBuildReceiver {
public:
	void StageDone(BuildStage stage, bool ok) override
	{
		if (stage == kStageStripSource && ok)
			stripped = MonotonicSeconds();
	}

	void BuildFinished(const BuildResult&) override {}

	double stripped = 0;
};

// Seconds from the start of a build of path to its first stage's report.
double
TimeStrip(const std::string& path, const RuntimeTemplate& runtimeTemplate,
	CCommandRunner& runner)
{
	CompileSettings settings{path, path + ".out", false, false};
	CSourceFile source(path);
	CStripTimer timer;
	double start = MonotonicSeconds();
	RunBuild({settings, source, runtimeTemplate, kBuilderWorkFolder}, timer, runner);
	if (timer.stripped == 0) {
		fprintf(stderr, "bench_strip: the source %s was not stripped\n", path.c_str());
		exit(1);
	}
	return timer.stripped - start;
}

double
Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

}	// namespace


int
main(int argc, char** argv)
{
	const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 31;
	ScratchFolder scratch;
	setenv("TAPESMITH_BOOT", (scratch / "boot").c_str(), 1);
	BApplication application("application/x-vnd.ordwin-tapesmith");
	RuntimeTemplate runtimeTemplate = LoadRuntimeTemplate();

	const std::string lines = "a line of comment text about the loop below\n"
		"++++++++[>++++[>++>+++>+++>+<<<<-]>+>+>->>+[<]<-]>>.>---.+++++++..+++.\n"
		"  [-]>[-]<<[->+>+<<]>>[-<<+>>]<\n";
	const size_t size = 10 << 20;
	std::string text;
	while (text.size() + lines.size() <= size)
		text += lines;
	text.append(size - text.size(), ' ');
	const std::string large = scratch / "large.bf";
	const std::string empty = scratch / "empty.bf";
	WriteFile(large, text);
	WriteFile(empty, "");

	CUpToCompilerRunner runner;
	std::vector<double> largeTimes, emptyTimes;
	TimeStrip(large, runtimeTemplate, runner);
	for (int run = 0; run < runs; run++) {
		largeTimes.push_back(TimeStrip(large, runtimeTemplate, runner));
		emptyTimes.push_back(TimeStrip(empty, runtimeTemplate, runner));
	}
	double largeTime = Median(largeTimes), emptyTime = Median(emptyTimes);
	printf("Stripping BF Source, median of %d: 10 MB %.2f ms, empty %.2f ms, "
		"the 10 MB alone %.2f ms\n", runs, largeTime * 1e3, emptyTime * 1e3,
		(largeTime - emptyTime) * 1e3);
	return 0;
}
