// tapesmith-build: builds a BF program into an executable from the command
// line, through the same pipeline as the window app. Start at main(); the
// progress display is CTerminalProgress.

#include "AppSignature.h"

#include <Application.h>
#include <BuildPipeline.h>
#include <CommandRunner.h>
#include <InputCheck.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

const char* const kUsage =
	"usage: tapesmith-build [--no-optimize] [--leave-sources] INPUT OUTPUT\n";

const char* const kHelp =
	"Builds the BF program INPUT into the executable OUTPUT (a file, or a folder\n"
	"to put MyBFApp in).\n"
	"\n"
	"  --no-optimize    compile with -O0 instead of -O3\n"
	"  --leave-sources  keep the generated bf.cpp and bf.h in your home folder\n"
	"  --help           show this text\n"
	"  --version        show the version\n"
	"\n"
	"Exit status: 0 built, 1 the build failed, 2 bad usage or input,\n"
	"128 + the signal's number when a signal stopped the build.\n";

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

}	// namespace


int
main(int argc, char** argv)
{
	CompileSettings settings;
	std::vector<const char*> paths;
	bool options = true;
	for (int index = 1; index < argc; index++) {
		const char* argument = argv[index];
		if (options && strcmp(argument, "--") == 0) {
			options = false;
		} else if (options && strcmp(argument, "--no-optimize") == 0) {
			settings.optimize = false;
		} else if (options && strcmp(argument, "--leave-sources") == 0) {
			settings.leaveSources = true;
		} else if (options && strcmp(argument, "--help") == 0) {
			printf("%s\n%s", kUsage, kHelp);
			return 0;
		} else if (options && strcmp(argument, "--version") == 0) {
			printf("tapesmith-build %s\n", TAPESMITH_VERSION);
			return 0;
		} else if (options && argument[0] == '-' && argument[1] != '\0') {
			fprintf(stderr, "tapesmith-build: unknown option %s\n%s", argument, kUsage);
			return 2;
		} else {
			paths.push_back(argument);
		}
	}
	if (paths.size() > 2) {
		fprintf(stderr, "tapesmith-build: too many arguments\n%s", kUsage);
		return 2;
	}
	settings.inputPath = paths.size() > 0 ? paths[0] : "";
	settings.outputPath = paths.size() > 1 ? paths[1] : "";

	const char* problem = InputProblem(settings);
	if (problem != NULL) {
		bool missing = settings.inputPath.empty() || settings.outputPath.empty();
		fprintf(stderr, "%s\n%s", problem, missing ? kUsage : "");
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
