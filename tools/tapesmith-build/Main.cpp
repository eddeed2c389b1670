// SPDX-License-Identifier: MIT
// tapesmith-build: builds a BF program into an executable from the command
// line, through the same pipeline as the window app. Start at main(); the
// progress display is CTerminalProgress.

#include "AppSignature.h"

#include <Application.h>
#include <BuildPipeline.h>
#include <SystemCommandRunner.h>
#include <InputCheck.h>

#include <errno.h>
#include <getopt.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const char* const kUsage =
	"usage: tapesmith-build [--no-optimize] [--leave-sources] INPUT OUTPUT\n";
const char* const kTryHelp = "Try 'tapesmith-build --help' for more information.\n";

const char* const kHelp =
	"Builds the BF program INPUT into the executable OUTPUT (a file, or a folder\n"
	"to put MyBFApp in).\n"
	"\n"
	"  --no-optimize    compile with -O0 instead of -O3\n"
	"  --leave-sources  keep the generated bf.cpp and bf.h in your home folder\n"
	"  -h, --help       show this text\n"
	"  -V, --version    show the version\n"
	"\n"
	"Exit status: 0 built, 1 the build failed, 2 bad usage or input,\n"
	"128 + the signal's number when a signal stopped the build.\n";

const char* const kVersion =
	"tapesmith-build (tapesmith) " TAPESMITH_VERSION "\n"
	"Copyright (C) 2026 the tapesmith authors.\n"
	"License: MIT <https://opensource.org/licenses/MIT>.\n"
	"This is free software: you are free to change and redistribute it.\n"
	"There is NO WARRANTY, to the extent permitted by law.\n";

// Prints the help or the version text, and whether all of it was written: a
// full disk or a closed output is an error, not a text shown.
int
PrintText(const char* text, const char* what)
{
	if (fputs(text, stdout) != EOF && fflush(stdout) == 0)
		return 0;
	fprintf(stderr, "tapesmith-build: cannot write the %s: %s\n", what, strerror(errno));
	return 1;
}

// Shows each stage as it finishes: on a terminal the running stage's line is
// rewritten in place when it ends; otherwise one plain line per stage.
class CTerminalProgress : public CBuildReceiver {
public:
	CTerminalProgress()
		: fLive(isatty(STDOUT_FILENO))
	{
		ShowRunning(kStageStripSource);
	}

	void StageDone(BuildStage stage, bool ok) override
	{
		const char* mark = ok ? "done" : (stage == FailedStage() ? "FAILED" : "skipped");
		if (fLive)
			printf("\r\033[K");
		printf("%-24s %s\n", BuildStageLabel(stage), mark);
		if (stage + 1 < kStageCount && ok)
			ShowRunning(static_cast<BuildStage>(stage + 1));
		fflush(stdout);
	}

	void BuildFinished(bool ok) override
	{
		if (ok)
			return;
		fprintf(stderr, "tapesmith-build: the build failed at \"%s\":\n%s\n",
			BuildStageLabel(FailedStage()), FailureMessage().c_str());
	}

private:
	void ShowRunning(BuildStage stage)
	{
		if (!fLive)
			return;
		printf("%-24s ...", BuildStageLabel(stage));
		fflush(stdout);
	}

	bool fLive;
};

volatile sig_atomic_t sStopSignal = 0;

// A stopping signal ends the build's tools; the build then fails, removes
// its work files and main exits with the signal's status.
void
StopBuild(int signal)
{
	if (sStopSignal == 0)
		sStopSignal = signal;
	CSystemCommandRunner::AbandonAll();
}

void
StopBuildOn(std::initializer_list<int> signals)
{
	struct sigaction action = {};
	action.sa_handler = StopBuild;
	sigemptyset(&action.sa_mask);
	for (int signal : signals)
		sigaction(signal, &action, NULL);
}

// What the shared input check refused, as a message that names the file and,
// for an input that cannot be read, the reason.
std::string
ProblemMessage(const CompileSettings& settings, const char* problem)
{
	if (settings.inputPath.empty() || settings.outputPath.empty()) {
		return std::string("the ") + (settings.inputPath.empty() ? "INPUT" : "OUTPUT")
			+ " file name is empty";
	}
	std::string source = SourceProblem(settings.inputPath);
	return source.empty() ? settings.outputPath + ": " + problem : source;
}

}	// namespace


int
main(int argc, char** argv)
{
	enum { kNoOptimize = 256, kLeaveSources };
	const struct option options[] = {
		{"no-optimize", no_argument, NULL, kNoOptimize},
		{"leave-sources", no_argument, NULL, kLeaveSources},
		{"help", no_argument, NULL, 'h'},
		{"version", no_argument, NULL, 'V'},
		{NULL, 0, NULL, 0},
	};
	CompileSettings settings;
	// getopt_long words its own messages ("unrecognized option '--fast'") and
	// starts them with argv[0]; every message starts with the program's name,
	// however it was started.
	static char programName[] = "tapesmith-build";
	argv[0] = programName;
	for (int option; (option = getopt_long(argc, argv, "hV", options, NULL)) != -1; ) {
		switch (option) {
			case kNoOptimize:
				settings.optimize = false;
				break;
			case kLeaveSources:
				settings.leaveSources = true;
				break;
			case 'h':
				return PrintText((std::string(kUsage) + "\n" + kHelp).c_str(), "help");
			case 'V':
				return PrintText(kVersion, "version");
			default:
				fprintf(stderr, "%s", kTryHelp);
				return 2;
		}
	}
	int count = argc - optind;
	if (count != 2) {
		const char* problem = count == 0 ? "missing the INPUT and OUTPUT files"
			: count == 1 ? "missing the OUTPUT file" : "too many arguments";
		fprintf(stderr, "tapesmith-build: %s\n%s%s", problem, kUsage, kTryHelp);
		return 2;
	}
	settings.inputPath = argv[optind];
	settings.outputPath = argv[optind + 1];

	const char* problem = InputProblem(settings);
	if (problem != NULL) {
		fprintf(stderr, "tapesmith-build: %s\n", ProblemMessage(settings, problem).c_str());
		return 2;
	}

	StopBuildOn({SIGINT, SIGTERM, SIGHUP});
	BApplication application(kAppSignature);
	CTerminalProgress progress;
	bool built = RunBuild(settings, progress);
	int signal = sStopSignal;
	if (signal != 0) {
		// The tools and the work files are gone: end as the signal would have.
		fflush(stdout);
		return 128 + signal;
	}
	return built ? 0 : 1;
}
