// SPDX-License-Identifier: MIT
// tapesmith-build: builds a BF program into an executable from the command
// line, through the same pipeline as the window app, in a work folder of its
// own. Start at main(); the progress display is CTerminalProgress, and
// --verbose's command lines come from CShowingRunner.

#include "AppSignature.h"
#include "BracketWarnings.h"

#include <Application.h>
#include <BuildPipeline.h>
#include <CommandRunner.h>
#include <InputCheck.h>
#include <RuntimeTemplate.h>
#include <SourceFile.h>
#include <SystemCommandRunner.h>
#include <ToolEnvironment.h>
#include <WorkFolder.h>

#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const char* const kUsage =
	"usage: tapesmith-build [--no-optimize] [--leave-sources] [--verbose] INPUT OUTPUT\n";
const char* const kTryHelp = "Try 'tapesmith-build --help' for more information.\n";

const char* const kHelp =
	"Builds the BF program INPUT into the executable OUTPUT (a file, or a folder\n"
	"to put MyBFApp in).\n"
	"\n"
	"  --no-optimize    compile with -O0 instead of -O3\n"
	"  --leave-sources  keep the generated bf.cpp and bf.h in your home folder\n"
	"  -v, --verbose    print each command as it starts, as a shell would run it\n"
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
// rewritten in place when it ends; otherwise one plain line per stage. At the
// end, the source's unmatched brackets and a failure go to standard error.
class CTerminalProgress : public CBuildReceiver {
public:
	explicit CTerminalProgress(const std::string& source)
		:
		fLive(isatty(STDOUT_FILENO)),
		fSource(source),
		fWarnings(CBracketWarnings::ColourFor(STDERR_FILENO), getenv("GCC_COLORS"))
	{
		ShowRunning();
	}

	void StageDone(BuildStage stage, bool ok) override
	{
		const char* mark = ok ? "done" : (fFailed ? "skipped" : "FAILED");
		fFailed = fFailed || !ok;
		ClearLive();
		printf("%-24s %s\n", BuildStageLabel(stage), mark);
		fRunning = static_cast<BuildStage>(stage + 1);
		if (ok)
			ShowRunning();
		fflush(stdout);
	}

	void BuildFinished(const BuildResult& result) override
	{
		fflush(stdout);
		fputs(fWarnings.Format(fSource, result.brackets).c_str(), stderr);
		if (!result.built) {
			fprintf(stderr, "tapesmith-build: the build failed at \"%s\":\n%s\n",
				BuildStageLabel(result.failedStage), result.message.c_str());
		}
	}

	/// Prints a command line above the running stage's line.
	void ShowCommand(const std::string& command)
	{
		ClearLive();
		printf("%s\n", command.c_str());
		ShowRunning();
		fflush(stdout);
	}

private:
	void ShowRunning()
	{
		if (fLive && fRunning < kStageCount)
			printf("%-24s ...", BuildStageLabel(fRunning));
	}

	void ClearLive()
	{
		if (fLive && fRunning < kStageCount)
			printf("\r\033[K");
	}

	bool fLive;
	std::string fSource;
	CBracketWarnings fWarnings;
	bool fFailed = false;
	BuildStage fRunning = kStageStripSource;
};

// word as the shell reads it back: as it is when nothing in it is special,
// else in single quotes.
std::string
ShellWord(const std::string& word)
{
	if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
			"0123456789@%+=:,./_-") == std::string::npos)
		return word;
	std::string quoted = "'";
	for (char byte : word)
		quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
	return quoted + "'";
}

// NAME=value with the value quoted, so that the shell sets it as it is; a
// value that adds to this process's own (PATH, say) shows that as "$NAME".
std::string
ShellAssignment(const std::string& entry)
{
	size_t equals = entry.find('=');
	std::string name = entry.substr(0, equals);
	std::string value = entry.substr(equals + 1);
	const char* own = getenv(name.c_str());
	std::string tail = own != NULL && own[0] != '\0' ? std::string(":") + own : "";
	if (!tail.empty() && value.size() > tail.size()
		&& value.compare(value.size() - tail.size(), tail.size(), tail) == 0) {
		return name + "=" + ShellWord(value.substr(0, value.size() - tail.size())) + ":\"$" + name
			+ "\"";
	}
	return name + "=" + ShellWord(value);
}

// Runs each command through runner after showing it as a line a user could
// paste into a shell: the change into its folder, the environment it gets
// beyond the user's, and its words.
class CShowingRunner : public CCommandRunner {
public:
	CShowingRunner(CCommandRunner& runner, CTerminalProgress& progress)
		: fRunner(runner), fProgress(progress) {}

	CommandResult Run(const CommandDescription& command) override
	{
		std::string line;
		char folder[PATH_MAX];
		std::string link = "/proc/self/fd/" + std::to_string(command.workingFolder);
		ssize_t length = command.workingFolder >= 0
			? readlink(link.c_str(), folder, sizeof(folder) - 1) : -1;
		if (length > 0)
			line = "cd " + ShellWord(std::string(folder, length)) + " && ";
		for (const std::string& entry : ToolEnvironmentChanges())
			line += ShellAssignment(entry) + " ";
		for (const std::string& entry : command.environment)
			line += ShellAssignment(entry) + " ";
		for (size_t word = 0; word < command.arguments.size(); word++)
			line += (word > 0 ? " " : "") + ShellWord(command.arguments[word]);
		fProgress.ShowCommand(line);
		return fRunner.Run(command);
	}

private:
	CCommandRunner& fRunner;
	CTerminalProgress& fProgress;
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
	enum { kNoOptimize = 256, kLeaveSources };
	const struct option options[] = {
		{"no-optimize", no_argument, NULL, kNoOptimize},
		{"leave-sources", no_argument, NULL, kLeaveSources},
		{"verbose", no_argument, NULL, 'v'},
		{"help", no_argument, NULL, 'h'},
		{"version", no_argument, NULL, 'V'},
		{NULL, 0, NULL, 0},
	};
	CompileSettings settings;
	bool verbose = false;
	// getopt_long words its own messages ("unrecognized option '--fast'") and
	// starts them with argv[0]; every message starts with the program's name,
	// however it was started.
	static char programName[] = "tapesmith-build";
	argv[0] = programName;
	for (int option; (option = getopt_long(argc, argv, "hvV", options, NULL)) != -1; ) {
		switch (option) {
			case kNoOptimize:
				settings.optimize = false;
				break;
			case kLeaveSources:
				settings.leaveSources = true;
				break;
			case 'v':
				verbose = true;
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

	// A reader of the progress that goes away (tapesmith-build ... | head)
	// does not stop the build: its lines are lost, the program is not.
	signal(SIGPIPE, SIG_IGN);
	CSourceFile source(settings.inputPath);
	InputRefusal refusal = CheckInput(settings, source);
	std::string refused = refusal ? refusal.reason : CWorkFolder::CheckLocation(kBuilderWorkFolder);
	if (!refused.empty()) {
		fprintf(stderr, "tapesmith-build: %s\n", refused.c_str());
		return 2;
	}

	StopBuildOn({SIGINT, SIGTERM, SIGHUP});
	BApplication application(kAppSignature);
	RuntimeTemplate runtimeTemplate = LoadRuntimeTemplate();
	CTerminalProgress progress(settings.inputPath);
	CSystemCommandRunner systemRunner;
	CShowingRunner showingRunner(systemRunner, progress);
	CCommandRunner& runner = verbose ? static_cast<CCommandRunner&>(showingRunner) : systemRunner;
	// A work folder of its own, so that builds from the command line (a
	// parallel make, say) run side by side.
	BuildResult result = RunBuild({settings, source, runtimeTemplate, kBuilderWorkFolder}, progress,
		runner);
	fflush(stdout);
	int signal = sStopSignal;
	if (result.built) {
		// Once the program is in place the build is done, whatever came after.
		if (!result.message.empty())
			fprintf(stderr, "tapesmith-build: warning: %s\n", result.message.c_str());
		if (signal != 0) {
			fprintf(stderr, "tapesmith-build: SIG%s came after the program was put in place "
				"as %s; the build is complete.\n", sigabbrev_np(signal),
				settings.outputPath.c_str());
		}
		return 0;
	}
	// The tools and the work files are gone: end as the signal would have.
	return signal != 0 ? 128 + signal : 1;
}
