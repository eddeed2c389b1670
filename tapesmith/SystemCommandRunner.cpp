// SPDX-License-Identifier: MIT
// The one way the pipeline runs an outside tool: an argument vector that no
// shell reads, a process group of the build's own, the work-folder lock
// inherited so it lasts as long as any tool, and standard error captured.

#include "SystemCommandRunner.h"

#include "ToolEnvironment.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>

namespace {

// The program file for name on the tools' PATH (names with a '/' are taken
// as they are), or "" when there is none.
std::string
FindProgram(const std::string& name, const std::vector<std::string>& environment)
{
	if (name.find('/') != std::string::npos)
		return name;
	std::string path;
	for (const std::string& entry : environment) {
		if (entry.compare(0, 5, "PATH=") == 0)
			path = entry.substr(5);
	}
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find(':', start);
		if (end == std::string::npos)
			end = path.size();
		std::string folder = path.substr(start, end - start);
		std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
		struct stat info;
		if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)
			&& access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}

void
WriteAll(int fd, const std::string& text)
{
	size_t written = 0;
	while (written < text.size()) {
		ssize_t count = write(fd, text.data() + written, text.size() - written);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return;
		written += count;
	}
}

std::vector<char*>
PointerList(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& text : strings)
		pointers.push_back(text.data());
	pointers.push_back(NULL);
	return pointers;
}

// How long an abandoned tool's group has between TERM and KILL.
const int kGraceMilliseconds = 2000;

// The process groups of the commands running now, for AbandonAll, which may
// run in a signal handler: lock-free atomics only.
std::atomic<bool> sAbandoned(false);
std::atomic<pid_t> sRunningGroups[16];

int
RegisterGroup(pid_t group)
{
	for (int slot = 0; slot < static_cast<int>(std::size(sRunningGroups)); slot++) {
		pid_t empty = 0;
		if (sRunningGroups[slot].compare_exchange_strong(empty, group))
			return slot;
	}
	return -1;
}

// The child's side of Run, between fork and exec: async-signal-safe calls
// only. Reports a failed exec's errno on status.
[[noreturn]] void
StartTool(const char* program, char* const* argv, char* const* envp, int errorOutput,
	int workingFolder, int held, int status, pid_t parent)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (getppid() != parent)
		_exit(127);
	setpgid(0, 0);
	if (workingFolder >= 0 && fchdir(workingFolder) != 0)
		_exit(126);

	// Default handling and an empty mask, even if this process blocks or
	// ignores signals (a GUI or a test harness may).
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	for (int signal = 1; signal < NSIG; signal++)
		sigaction(signal, &action, NULL);
	sigset_t signals;
	sigemptyset(&signals);
	sigprocmask(SIG_SETMASK, &signals, NULL);

	// The status pipe goes above descriptor 3 first, so that the held
	// descriptor can take 3; close-on-exec, it closes itself on a good exec.
	int report = fcntl(status, F_DUPFD_CLOEXEC, 4);
	int input = open("/dev/null", O_RDONLY);
	if (report < 0 || input < 0 || dup2(input, STDIN_FILENO) < 0
		|| dup2(errorOutput, STDERR_FILENO) < 0)
		_exit(126);
	if (held == 3 ? fcntl(3, F_SETFD, 0) != 0 : held >= 0 && dup2(held, 3) < 0)
		_exit(126);
	if (held < 0)
		close(3);
	close_range(4, report - 1, 0);
	close_range(report + 1, ~0U, 0);

	execve(program, argv, envp);
	int error = errno;
	ssize_t ignored = write(report, &error, sizeof(error));
	(void)ignored;
	_exit(127);
}

}	// namespace


void
CSystemCommandRunner::AbandonAll()
{
	sAbandoned.store(true);
	for (std::atomic<pid_t>& group : sRunningGroups) {
		pid_t running = group.load();
		if (running > 0)
			kill(-running, SIGTERM);
	}
}

CommandResult
CSystemCommandRunner::Run(const CommandDescription& command)
{
	const std::vector<std::string>& arguments = command.arguments;
	CommandResult result;
	std::string name = arguments.empty() ? std::string("a command") : arguments[0];
	if (sAbandoned.load()) {
		result.exitStatus = 128 + SIGTERM;
		result.errorOutput = "cannot run " + name + ": the build was abandoned.";
		return result;
	}
	std::vector<std::string> environment = ToolEnvironment();
	for (const std::string& entry : command.environment) {
		std::string name = entry.substr(0, entry.find('=') + 1);
		std::erase_if(environment, [&](const std::string& present) {
			return present.compare(0, name.size(), name) == 0;
		});
		environment.push_back(entry);
	}
	std::string program = arguments.empty() ? "" : FindProgram(arguments[0], environment);
	if (program.empty()) {
		result.exitStatus = 127;
		result.errorOutput = "cannot run " + name + ": command not found";
		return result;
	}

	int errorPipe[2], statusPipe[2];
	bool haveErrorPipe = pipe2(errorPipe, O_CLOEXEC) == 0;
	if (!haveErrorPipe || pipe2(statusPipe, O_CLOEXEC) != 0) {
		result.exitStatus = 126;
		result.errorOutput = "cannot create a pipe for " + name + ": " + strerror(errno);
		if (haveErrorPipe) {
			close(errorPipe[0]);
			close(errorPipe[1]);
		}
		return result;
	}

	std::vector<std::string> argumentCopy = arguments;
	std::vector<char*> argv = PointerList(argumentCopy);
	std::vector<char*> envp = PointerList(environment);
	pid_t parent = getpid();
	pid_t child = fork();
	if (child == 0) {
		StartTool(program.c_str(), argv.data(), envp.data(), errorPipe[1],
			command.workingFolder, command.heldDescriptor, statusPipe[1], parent);
	}
	int forkError = errno;
	close(errorPipe[1]);
	close(statusPipe[1]);
	if (child < 0) {
		close(errorPipe[0]);
		close(statusPipe[0]);
		result.exitStatus = 127;
		result.errorOutput = "cannot run " + program + ": " + strerror(forkError);
		return result;
	}
	// Set here too, so the group exists before anyone may signal it.
	setpgid(child, child);
	int slot = RegisterGroup(child);
	if (sAbandoned.load())
		kill(-child, SIGTERM);

	int execError = 0;
	bool failedToStart = false;
	while (true) {
		ssize_t count = read(statusPipe[0], &execError, sizeof(execError));
		if (count < 0 && errno == EINTR)
			continue;
		failedToStart = count == sizeof(execError);
		break;
	}
	close(statusPipe[0]);

	// Read standard error until every process holding it has ended; once the
	// build is abandoned, the group gets its grace and then KILL.
	size_t cut = 0;
	std::optional<std::chrono::steady_clock::time_point> killAt;
	char buffer[4096];
	for (;;) {
		if (!killAt && sAbandoned.load())
			killAt = std::chrono::steady_clock::now()
				+ std::chrono::milliseconds(kGraceMilliseconds);
		if (killAt && std::chrono::steady_clock::now() >= *killAt)
			kill(-child, SIGKILL);
		// A timeout, so that AbandonAll from another thread is seen even when
		// the tool ignores TERM.
		struct pollfd readable = {errorPipe[0], POLLIN, 0};
		int ready = poll(&readable, 1, 100);
		if (ready <= 0)
			continue;
		ssize_t count = read(errorPipe[0], buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			break;
		size_t kept = std::min<size_t>(count, kErrorOutputLimit - result.errorOutput.size());
		result.errorOutput.append(buffer, kept);
		cut += count - kept;
	}
	close(errorPipe[0]);
	bool abandoned = sAbandoned.load();
	// Whatever is left of an abandoned group goes before the leader is
	// reaped, while its id still names the group.
	if (abandoned)
		kill(-child, SIGKILL);
	if (slot >= 0)
		sRunningGroups[slot].store(0);

	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	if (failedToStart) {
		result.exitStatus = 127;
		result.errorOutput = "cannot run " + program + ": " + strerror(execError);
		return result;
	}
	if (WIFEXITED(status))
		result.exitStatus = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.exitStatus = 128 + WTERMSIG(status);
	else
		result.exitStatus = 1;
	if (cut > 0) {
		result.errorOutput += "\n[" + std::to_string(cut) + " more bytes of " + name
			+ "'s standard error were cut]\n";
	}
	if (abandoned && !result.Succeeded())
		result.errorOutput = name + " was stopped: the build was abandoned.";

	// A tool that succeeded may still have warned; no failure report will
	// carry that, so it goes on to this process's standard error.
	if (result.Succeeded())
		WriteAll(STDERR_FILENO, result.errorOutput);
	return result;
}
