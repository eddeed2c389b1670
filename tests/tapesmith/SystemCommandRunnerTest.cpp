// SPDX-License-Identifier: MIT
// The real command runner: what a tool inherits from the build, and how its
// end and its standard error come back.

#include "Process.h"
#include "TestSupport.h"

#include <SystemCommandRunner.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <sstream>
#include <thread>

namespace {

// The keepers this thread has started and that have not been reaped, with
// whether each has ended (a zombie).
std::vector<std::pair<int, bool>>
Keepers()
{
	std::vector<std::pair<int, bool>> keepers;
	std::istringstream children(ReadFile("/proc/self/task/" + std::to_string(gettid()) + "/children"));
	for (int child; children >> child;) {
		std::string stat = ReadFile("/proc/" + std::to_string(child) + "/stat");
		size_t name = stat.find('(');
		if (stat.compare(name, 12, "(toolkeeper)") == 0)
			keepers.emplace_back(child, stat[stat.rfind(')') + 2] == 'Z');
	}
	return keepers;
}

TEST(SystemCommandRunnerTest, ReportsStatusSignalsAndMissingPrograms)
{
	CSystemCommandRunner runner;
	const struct {
		std::vector<std::string> command;
		int exitStatus;
		std::string errorOutput;
	} cases[] = {
		{{"sh", "-c", "echo to standard error >&2; exit 3"}, 3, "to standard error\n"},
		{{"sh", "-c", "kill -9 $$"}, 128 + 9, ""},
		{{"no-such-tool-anywhere"}, 127, "cannot run no-such-tool-anywhere: command not found"},
		{{"/no/such/folder/tool"}, 127, "cannot run /no/such/folder/tool: No such file or directory"},
	};
	for (const auto& test : cases) {
		CommandResult result = runner.Run({test.command});
		EXPECT_EQ(result.exitStatus, test.exitStatus) << test.command.back();
		EXPECT_EQ(result.errorOutput, test.errorOutput) << test.command.back();
	}
}

// Standard input is /dev/null, and a descriptor this process left open for
// executables (as a library might) does not reach the tool.
TEST(SystemCommandRunnerTest, ToolsGetNullInputAndNoOtherDescriptor)
{
	int leaked = open("/dev/null", O_RDONLY);
	ASSERT_GE(leaked, 3);
	CSystemCommandRunner runner;
	CommandResult input = runner.Run({{"sh", "-c", "readlink /proc/self/fd/0 >&2"}});
	CommandResult inherited = runner.Run({{"sh", "-c",
		"test -e /proc/self/fd/" + std::to_string(leaked)}});
	close(leaked);
	EXPECT_EQ(input.errorOutput, "/dev/null\n");
	EXPECT_EQ(inherited.exitStatus, 1) << "descriptor " << leaked << " was inherited";
}

// The tool runs in the given folder with the given descriptor as its
// descriptor 3 and the extra environment entries in place of the ones it
// had, and leads a process group of its own, so that a stopped build can end
// all of it. Nothing of that carries over to the next command.
TEST(SystemCommandRunnerTest, ToolsGetTheirFolderDescriptorAndEnvironmentInAGroupOfTheirOwn)
{
	ScratchFolder scratch;
	ScratchFolder held;
	int folder = open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	int lock = open(held.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(folder, 0);
	ASSERT_GE(lock, 0);
	CSystemCommandRunner runner;
	CommandResult described = runner.Run({{"sh", "-c",
		"pwd -P >&2; readlink /proc/self/fd/3 >&2; echo \"$TMPDIR\" >&2;"
		" test \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$"},
		folder, lock, {"TMPDIR=" + scratch.Path() + "/tmp"}});
	// Descriptor 3 may be open in the next command for a reason of its own (a
	// preloaded library's), but never on the held folder.
	CommandResult plain = runner.Run({{"sh", "-c",
		"test \"$(readlink /proc/self/fd/3)\" != \"$3\" && test \"$(pwd -P)\" != \"$1\""
		" && test \"$TMPDIR\" != \"$2\"",
		"sh", scratch.Path(), scratch.Path() + "/tmp", held.Path()}});
	close(folder);
	close(lock);
	EXPECT_EQ(described.exitStatus, 0) << "the tool is not the leader of its group";
	EXPECT_EQ(described.errorOutput,
		scratch.Path() + "\n" + held.Path() + "\n" + scratch.Path() + "/tmp\n");
	EXPECT_EQ(plain.exitStatus, 0) << "the folder, descriptor or environment carried over";
}

// Whether the runner's tools run in a PID namespace of their own: the first
// process there after its init is number 2.
bool
ToolsRunContained(CSystemCommandRunner& runner)
{
	return runner.Run({{"sh", "-c", "echo $$ >&2"}}).errorOutput == "2\n";
}

// A script that starts a copy of itself and ends, for ever: a process that
// forks and exits in a loop, never the same process for long.
std::string
ForkLoop(const ScratchFolder& scratch)
{
	std::string loop = scratch / "fork-loop";
	WriteFile(loop, "sh \"$0\" &\n");
	return loop;
}

// Whatever a tool leaves running when it ends is ended with it, even a
// process that left the tool's group or session, ignores TERM or forks and
// exits in a loop, so the run is over only when all of it is, and nothing of
// it is left a second later.
TEST(SystemCommandRunnerTest, NothingAToolLeavesRunningOutlivesIt)
{
	ScratchFolder scratch;
	CSystemCommandRunner runner;
	bool contained = ToolsRunContained(runner);
	// A word no other process has, for the leftovers.
	std::string sleep = "sleep 30." + std::to_string(getpid());
	std::string token = "30." + std::to_string(getpid());
	std::string loop = ForkLoop(scratch);
	const struct {
		const char* name;
		std::string start;
		std::string word;
		bool needsNamespace;
	} cases[] = {
		{"in the tool's group", sleep, token, false},
		{"in a session of its own", "setsid " + sleep, token, false},
		{"ignoring TERM", "sh -c 'trap \"\" TERM; " + sleep + "; :'", token, false},
		{"a setsid double fork", "setsid sh -c '" + sleep + " & exit'", token, false},
		{"a fork loop", "sh " + loop, loop, true},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		if (test.needsNamespace && !contained)
			continue;
		double start = MonotonicSeconds();
		CommandResult result = runner.Run({{"sh", "-c",
			test.start + " >/dev/null 2>&1 & sleep 0.2"}});
		double seconds = MonotonicSeconds() - start;
		ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
		EXPECT_EQ(ProcessesWithArgumentLeftAfter(test.word, 1).size(), 0u)
			<< "the tool's leftover still runs";
		// Well before the leftover would have ended by itself.
		EXPECT_LT(seconds, 10) << "the run waited for the leftover";
	}
	if (!contained)
		GTEST_SKIP() << "the other cases passed; tools run without a PID namespace here, so the "
			"fork loop was not tried";
}

// One keeper runs every tool of a runner. One that is gone, killed between
// two tools, is replaced; one stopped while its tool runs takes everything
// of the tool with it, within a second, and the tool fails with a sentence
// that names what happened to the keeper, never with success.
TEST(SystemCommandRunnerTest, OneKeeperRunsTheToolsAndOneThatEndsIsReplaced)
{
	CSystemCommandRunner runner;
	ASSERT_EQ(runner.Run({{"true"}}).exitStatus, 0);
	std::vector<std::pair<int, bool>> first = Keepers();
	ASSERT_EQ(first.size(), 1u);
	ASSERT_EQ(runner.Run({{"true"}}).exitStatus, 0);
	EXPECT_EQ(Keepers(), first) << "a tool got a keeper of its own";

	kill(first[0].first, SIGKILL);
	for (double start = MonotonicSeconds(); !Keepers()[0].second && MonotonicSeconds() - start < 10;)
		usleep(1000);
	CommandResult afterKill = runner.Run({{"sh", "-c", "echo ran >&2"}});
	EXPECT_EQ(afterKill.exitStatus, 0);
	EXPECT_EQ(afterKill.errorOutput, "ran\n");

	ScratchFolder scratch;
	bool contained = ToolsRunContained(runner);
	std::string token = "30." + std::to_string(getpid());
	std::string loop = ForkLoop(scratch);
	const struct {
		int signal;
		std::string message;
	} cases[] = {
		{SIGTERM, "sh was stopped: toolkeeper, which ran it, was sent SIGTERM."},
		{SIGKILL, "sh was stopped: toolkeeper, which ran it, was ended by SIGKILL."},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(strsignal(test.signal));
		ASSERT_EQ(runner.Run({{"true"}}).exitStatus, 0);
		int keeper = 0;
		for (const auto& [pid, ended] : Keepers())
			keeper = ended ? keeper : pid;
		ASSERT_NE(keeper, 0);
		std::thread stopper([&] {
			for (double start = MonotonicSeconds(); ProcessesWithArgument(token).empty()
					&& MonotonicSeconds() - start < 10;)
				usleep(1000);
			kill(keeper, test.signal);
		});
		double start = MonotonicSeconds();
		// Without a PID namespace nothing could end a fork loop whose keeper
		// is gone: it is started only where the tools are contained.
		CommandResult stopped = runner.Run({{"sh", "-c",
			"setsid sh -c 'trap \"\" TERM; sleep " + token + "; :' >/dev/null 2>&1 & "
			+ std::string(contained ? "sh \"$1\" & " : "") + "sleep 30", "sh", loop}});
		stopper.join();
		EXPECT_EQ(stopped.exitStatus, 128 + test.signal);
		EXPECT_EQ(stopped.errorOutput, test.message);
		EXPECT_LT(MonotonicSeconds() - start, 5) << "the run waited for the tool";
		if (contained) {
			EXPECT_EQ(ProcessesWithArgumentLeftAfter(token, 1).size(), 0u)
				<< "the TERM-ignoring daemon outlived its keeper";
			EXPECT_EQ(ProcessesWithArgumentLeftAfter(loop, 1).size(), 0u)
				<< "the fork loop outlived its keeper";
		}
	}
	EXPECT_EQ(runner.Run({{"true"}}).exitStatus, 0);
	std::vector<std::pair<int, bool>> last = Keepers();
	ASSERT_EQ(last.size(), 1u);
	EXPECT_NE(last[0].first, first[0].first);
	if (!contained)
		GTEST_SKIP() << "the other checks passed; tools run without a PID namespace here, so "
			"what a killed keeper's tool leaves was not looked for";
}

// The keeper lets go of every descriptor a tool got (its folder, its
// standard error, the build's lock) once the tool has ended, so a build's
// lock is free when it ends, however many tools it ran.
TEST(SystemCommandRunnerTest, TheKeeperLetsGoOfEachToolsDescriptors)
{
	ScratchFolder scratch;
	std::string path = scratch / "lock";
	WriteFile(path, "");
	int folder = open(scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	ASSERT_GE(folder, 0);
	CSystemCommandRunner runner;
	ASSERT_EQ(runner.Run({{"true"}}).exitStatus, 0);
	ASSERT_EQ(Keepers().size(), 1u);
	std::string descriptors = "/proc/" + std::to_string(Keepers()[0].first) + "/fd";
	size_t own = FolderEntries(descriptors).size();
	for (int run = 0; run < 20; run++) {
		int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
		ASSERT_EQ(runner.Run({{"true"}, folder, held}).exitStatus, 0);
		close(held);
		int later = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		EXPECT_EQ(flock(later, LOCK_EX | LOCK_NB), 0) << "the lock is still held after run " << run;
		close(later);
	}
	close(folder);
	EXPECT_EQ(FolderEntries(descriptors).size(), own);
}

// A flood of errors is cut to its first part, with a line that says so.
TEST(SystemCommandRunnerTest, KeepsOnlyTheStartOfAFloodOfErrors)
{
	CSystemCommandRunner runner;
	CommandResult result = runner.Run({{"sh", "-c",
		"head -c 1000000 /dev/zero | tr '\\0' x >&2; exit 1"}});
	EXPECT_EQ(result.exitStatus, 1);
	std::string cut = "\n[" + std::to_string(1000000 - kErrorOutputLimit)
		+ " more bytes of sh's standard error were cut]\n";
	EXPECT_EQ(result.errorOutput, std::string(kErrorOutputLimit, 'x') + cut);
}

}	// namespace

namespace {

// A successful tool's warnings still reach the user on standard error; a
// failing tool's message is left to the failure report, so it is not shown
// twice.
TEST(SystemCommandRunnerTest, PassesOnTheWarningsOfToolsThatSucceed)
{
	ScratchFolder scratch;
	std::string shown = scratch / "stderr";
	int savedError = dup(STDERR_FILENO);
	int file = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(file, 0);
	dup2(file, STDERR_FILENO);
	close(file);

	CSystemCommandRunner runner;
	CommandResult warned = runner.Run({{"sh", "-c", "echo a warning >&2"}});
	CommandResult failed = runner.Run({{"sh", "-c", "echo an error >&2; exit 1"}});

	dup2(savedError, STDERR_FILENO);
	close(savedError);
	EXPECT_EQ(warned.errorOutput, "a warning\n");
	EXPECT_EQ(failed.errorOutput, "an error\n");
	EXPECT_EQ(ReadFile(shown), "a warning\n");
}

}	// namespace
