// SPDX-License-Identifier: MIT
// The one way the pipeline runs an outside tool: an argument vector that no
// shell reads, in the folder and with the descriptor the command names, under
// a keeper (tools/toolkeeper) that ends every process the tool starts, and
// standard error captured. A run is three steps, as CToolProcess has them:
// Start spawns the keeper, ReadErrorOutput collects what the tool
// says until every process of it is gone, Finish reaps the keeper and makes
// the result.

#include "SystemCommandRunner.h"

#include "ToolEnvironment.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>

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

// The tools' environment with the command's own entries in place of those of
// the same name.
std::vector<std::string>
CommandEnvironment(const CommandDescription& command)
{
	std::vector<std::string> environment = ToolEnvironment();
	for (const std::string& entry : command.environment) {
		std::string name = entry.substr(0, entry.find('=') + 1);
		std::erase_if(environment, [&](const std::string& present) {
			return present.compare(0, name.size(), name) == 0;
		});
		environment.push_back(entry);
	}
	return environment;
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

void
CloseBoth(int pipe[2])
{
	close(pipe[0]);
	close(pipe[1]);
}

// The keepers running now, for AbandonAll, which may run in a signal
// handler: lock-free atomics only.
std::atomic<bool> sAbandoned(false);
std::atomic<pid_t> sRunningKeepers[16];

int
RegisterKeeper(pid_t keeper)
{
	for (int slot = 0; slot < static_cast<int>(std::size(sRunningKeepers)); slot++) {
		pid_t empty = 0;
		if (sRunningKeepers[slot].compare_exchange_strong(empty, keeper))
			return slot;
	}
	return -1;
}

// Spawns the keeper (posix_spawn: the child shares this process's memory
// until its exec, so no page tables are copied, which is most of a fork's
// cost in a large process) in a process group of its own, so a terminal's
// ^C reaches the builder, which abandons the build, and not the tools behind
// its back; with default handling of every signal and an empty mask, even if
// this process blocks or ignores signals (a GUI or a test harness may); in
// the command's folder; with standard input from /dev/null, standard error
// into the pipe, the held descriptor as 3, the lifeline as 4 and nothing
// else. Returns the keeper's id, or -1 with errno set, a failed exec's error
// included.
pid_t
SpawnKeeper(const char* keeper, char* const* argv, char* const* envp, int workingFolder,
	int held, int errorOutput, int lifeline)
{
	// Every descriptor the keeper gets sits above its five places, so that
	// none is overwritten by the dup2 that fills another's place; the copies
	// are close-on-exec, and closed here when the spawn is over.
	int sources[] = {errorOutput, lifeline, held};
	int copies[] = {-1, -1, -1};
	for (int index = 0; index < 3; index++) {
		if (sources[index] >= 0 && (copies[index] = fcntl(sources[index], F_DUPFD_CLOEXEC, 5)) < 0) {
			int error = errno;
			for (int copy : copies) {
				if (copy >= 0)
					close(copy);
			}
			errno = error;
			return -1;
		}
	}

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (workingFolder >= 0)
		posix_spawn_file_actions_addfchdir_np(&actions, workingFolder);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, copies[0], STDERR_FILENO);
	if (copies[2] >= 0)
		posix_spawn_file_actions_adddup2(&actions, copies[2], 3);
	else
		posix_spawn_file_actions_addclose(&actions, 3);
	posix_spawn_file_actions_adddup2(&actions, copies[1], 4);
	posix_spawn_file_actions_addclosefrom_np(&actions, 5);

	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	posix_spawnattr_setflags(&attributes,
		POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	posix_spawnattr_setpgroup(&attributes, 0);
	sigset_t signals;
	sigfillset(&signals);
	posix_spawnattr_setsigdefault(&attributes, &signals);
	sigemptyset(&signals);
	posix_spawnattr_setsigmask(&attributes, &signals);

	pid_t spawned;
	int error = posix_spawn(&spawned, keeper, &actions, &attributes, argv, envp);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	for (int copy : copies) {
		if (copy >= 0)
			close(copy);
	}
	if (error != 0) {
		errno = error;
		return -1;
	}
	return spawned;
}

// One command between its start and its end.
class CToolProcess {
public:
	~CToolProcess();

	/// Starts the keeper and, under it, the tool; false with the result
	/// filled in when it could not start.
	bool Start(const CommandDescription& command, CommandResult* result);
	/// Collects standard error until every process of the tool has ended.
	void ReadErrorOutput();
	/// Reaps the keeper and says how the tool ended.
	CommandResult Finish();

private:
	std::string fName;
	std::string fProgram;
	pid_t fKeeper = -1;
	int fSlot = -1;
	int fErrorOutput = -1;
	int fLifeline = -1;
	std::string fErrors;
	size_t fCut = 0;
};

CToolProcess::~CToolProcess()
{
	for (int descriptor : {fErrorOutput, fLifeline}) {
		if (descriptor >= 0)
			close(descriptor);
	}
}

bool
CToolProcess::Start(const CommandDescription& command, CommandResult* result)
{
	const std::vector<std::string>& arguments = command.arguments;
	fName = arguments.empty() ? std::string("a command") : arguments[0];
	if (sAbandoned.load()) {
		result->exitStatus = 128 + SIGTERM;
		result->errorOutput = "cannot run " + fName + ": the build was abandoned.";
		return false;
	}
	std::vector<std::string> environment = CommandEnvironment(command);
	fProgram = arguments.empty() ? "" : FindProgram(arguments[0], environment);
	if (fProgram.empty()) {
		result->exitStatus = 127;
		result->errorOutput = "cannot run " + fName + ": command not found";
		return false;
	}

	int errorPipe[2], lifelinePipe[2];
	if (pipe2(errorPipe, O_CLOEXEC) != 0) {
		result->exitStatus = 126;
		result->errorOutput = "cannot create a pipe for " + fName + ": " + strerror(errno);
		return false;
	}
	if (pipe2(lifelinePipe, O_CLOEXEC) != 0) {
		result->exitStatus = 126;
		result->errorOutput = "cannot create a pipe for " + fName + ": " + strerror(errno);
		CloseBoth(errorPipe);
		return false;
	}

	std::string keeper = HelperProgramFolder() + "/toolkeeper";
	std::vector<std::string> keeperArguments = {"toolkeeper", fProgram};
	keeperArguments.insert(keeperArguments.end(), arguments.begin(), arguments.end());
	std::vector<char*> argv = PointerList(keeperArguments);
	std::vector<char*> envp = PointerList(environment);
	fKeeper = SpawnKeeper(keeper.c_str(), argv.data(), envp.data(), command.workingFolder,
		command.heldDescriptor, errorPipe[1], lifelinePipe[0]);
	int spawnError = errno;
	close(errorPipe[1]);
	close(lifelinePipe[0]);
	fErrorOutput = errorPipe[0];
	fLifeline = lifelinePipe[1];
	if (fKeeper < 0) {
		result->exitStatus = 127;
		result->errorOutput = "cannot run " + fProgram + ": " + strerror(spawnError);
		return false;
	}
	// Set here too, so the group exists before anyone may signal it.
	setpgid(fKeeper, fKeeper);
	fSlot = RegisterKeeper(fKeeper);
	if (sAbandoned.load())
		kill(fKeeper, SIGTERM);
	return true;
}

void
CToolProcess::ReadErrorOutput()
{
	char buffer[4096];
	for (;;) {
		ssize_t count = read(fErrorOutput, buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			break;
		size_t kept = std::min<size_t>(count, kErrorOutputLimit - fErrors.size());
		fErrors.append(buffer, kept);
		fCut += count - kept;
	}
}

CommandResult
CToolProcess::Finish()
{
	CommandResult result;
	// The slot goes before the keeper is reaped, while its id is still ours.
	if (fSlot >= 0)
		sRunningKeepers[fSlot].store(0);
	int status = 0;
	while (waitpid(fKeeper, &status, 0) < 0 && errno == EINTR) {
	}

	if (WIFEXITED(status))
		result.exitStatus = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.exitStatus = 128 + WTERMSIG(status);
	else
		result.exitStatus = 1;
	result.errorOutput = fErrors;
	if (fCut > 0) {
		result.errorOutput += "\n[" + std::to_string(fCut) + " more bytes of " + fName
			+ "'s standard error were cut]\n";
	}
	if (sAbandoned.load() && !result.Succeeded())
		result.errorOutput = fName + " was stopped: the build was abandoned.";

	// A tool that succeeded may still have warned; no failure report will
	// carry that, so it goes on to this process's standard error.
	if (result.Succeeded())
		WriteAll(STDERR_FILENO, result.errorOutput);
	return result;
}

}	// namespace


void
CSystemCommandRunner::AbandonAll()
{
	sAbandoned.store(true);
	for (std::atomic<pid_t>& keeper : sRunningKeepers) {
		pid_t running = keeper.load();
		if (running > 0)
			kill(running, SIGTERM);
	}
}

CommandResult
CSystemCommandRunner::Run(const CommandDescription& command)
{
	CToolProcess tool;
	CommandResult result;
	if (!tool.Start(command, &result))
		return result;
	tool.ReadErrorOutput();
	return tool.Finish();
}
