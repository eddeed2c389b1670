// SPDX-License-Identifier: MIT
// The one way the pipeline runs an outside tool: an argument vector that no
// shell reads, in the folder and with the descriptor the command names, under
// a keeper (tools/toolkeeper) that ends every process the tool starts, and
// standard error captured. A runner starts one keeper and asks it for each
// of its tools in turn. A run is steps of CToolProcess: Prepare finds the
// program, Start asks the keeper to start it, ReadErrorOutput collects what
// the tool says until every process of it is gone, Finish takes the keeper's
// answer and makes the result.

#include "SystemCommandRunner.h"

#include "KeeperRequest.h"
#include "ToolEnvironment.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <spawn.h>
#include <string.h>
#include <sys/socket.h>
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
// this process blocks or ignores signals (a GUI or a test harness may);
// standard input from /dev/null, the socket as descriptor 4 and nothing else
// of this process's. Returns the keeper's id, or -1 with errno set.
pid_t
SpawnKeeper(int socket)
{
	// Above the keeper's five places, so that the dup2 overwrites nothing;
	// close-on-exec, and closed here when the spawn is over.
	int copy = fcntl(socket, F_DUPFD_CLOEXEC, 5);
	if (copy < 0)
		return -1;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addclose(&actions, 3);
	posix_spawn_file_actions_adddup2(&actions, copy, 4);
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

	std::string keeper = HelperProgramFolder() + "/toolkeeper";
	char name[] = "toolkeeper";
	char* argv[] = {name, NULL};
	pid_t spawned;
	int error = posix_spawn(&spawned, keeper.c_str(), &actions, &attributes, argv, environ);
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	close(copy);
	if (error != 0) {
		errno = error;
		return -1;
	}
	return spawned;
}

// Sends all of size bytes at data on socket, without SIGPIPE; false with
// errno set when the keeper is gone.
bool
SendAll(int socket, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t count = send(socket, data, size, MSG_NOSIGNAL);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return false;
		data += count;
		size -= count;
	}
	return true;
}

// Asks the keeper on socket to run program as the command describes, with
// errorOutput as its standard error; false with errno set when the keeper
// could not be asked.
bool
SendRequest(int socket, const std::string& program, const CommandDescription& command,
	const std::vector<std::string>& environment, int errorOutput)
{
	std::string strings = program + '\0';
	for (const std::string& argument : command.arguments)
		strings += argument + '\0';
	for (const std::string& entry : environment)
		strings += entry + '\0';
	RequestHeader header = {static_cast<uint32_t>(strings.size()),
		static_cast<uint32_t>(command.arguments.size()),
		static_cast<uint32_t>(environment.size()), 0};

	int descriptors[3] = {errorOutput};
	int count = 1;
	if (command.workingFolder >= 0) {
		header.flags |= kHasFolder;
		descriptors[count++] = command.workingFolder;
	}
	if (command.heldDescriptor >= 0) {
		header.flags |= kHasHeld;
		descriptors[count++] = command.heldDescriptor;
	}
	union {
		char buffer[CMSG_SPACE(sizeof(descriptors))];
		struct cmsghdr align;
	} control = {};
	struct iovec part = {&header, sizeof(header)};
	struct msghdr message = {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	message.msg_control = control.buffer;
	message.msg_controllen = CMSG_SPACE(count * sizeof(int));
	struct cmsghdr* item = CMSG_FIRSTHDR(&message);
	item->cmsg_level = SOL_SOCKET;
	item->cmsg_type = SCM_RIGHTS;
	item->cmsg_len = CMSG_LEN(count * sizeof(int));
	memcpy(CMSG_DATA(item), descriptors, count * sizeof(int));

	ssize_t sent;
	while ((sent = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
	}
	if (sent < 0)
		return false;
	return SendAll(socket, reinterpret_cast<const char*>(&header) + sent, sizeof(header) - sent)
		&& SendAll(socket, strings.data(), strings.size());
}

// One command between its start and its end.
class CToolProcess {
public:
	~CToolProcess();

	/// Finds the program and makes its environment; false with the result
	/// filled in when it cannot run.
	bool Prepare(const CommandDescription& command, CommandResult* result);
	/// Asks the keeper on socket to start the tool; false with errno set
	/// when the keeper could not be asked.
	bool Start(const CommandDescription& command, int socket, CommandResult* result);
	/// Collects standard error until every process of the tool has ended,
	/// or the keeper on socket has.
	void ReadErrorOutput(int socket);
	/// The keeper's answer on socket made into the result; false when the
	/// keeper ended without one (the result then says so, status 1).
	bool Finish(int socket, CommandResult* result);

	const std::string& Name() const { return fName; }

private:
	std::string fName;
	std::string fProgram;
	std::vector<std::string> fEnvironment;
	int fErrorOutput = -1;
	std::string fErrors;
	size_t fCut = 0;
};

CToolProcess::~CToolProcess()
{
	if (fErrorOutput >= 0)
		close(fErrorOutput);
}

bool
CToolProcess::Prepare(const CommandDescription& command, CommandResult* result)
{
	const std::vector<std::string>& arguments = command.arguments;
	fName = arguments.empty() ? std::string("a command") : arguments[0];
	if (sAbandoned.load()) {
		result->exitStatus = 128 + SIGTERM;
		result->errorOutput = "cannot run " + fName + ": the build was abandoned.";
		return false;
	}
	fEnvironment = CommandEnvironment(command);
	fProgram = arguments.empty() ? "" : FindProgram(arguments[0], fEnvironment);
	if (fProgram.empty()) {
		result->exitStatus = 127;
		result->errorOutput = "cannot run " + fName + ": command not found";
		return false;
	}
	return true;
}

bool
CToolProcess::Start(const CommandDescription& command, int socket, CommandResult* result)
{
	int errorPipe[2];
	if (pipe2(errorPipe, O_CLOEXEC) != 0) {
		int error = errno;
		result->exitStatus = 126;
		result->errorOutput = "cannot create a pipe for " + fName + ": " + strerror(error);
		errno = error;
		return false;
	}
	bool sent = SendRequest(socket, fProgram, command, fEnvironment, errorPipe[1]);
	int error = errno;
	close(errorPipe[1]);
	if (!sent) {
		close(errorPipe[0]);
		result->exitStatus = 126;
		result->errorOutput = "cannot run " + fName + ": toolkeeper cannot be asked: "
			+ strerror(error);
		errno = error;
		return false;
	}
	fErrorOutput = errorPipe[0];
	return true;
}

void
CToolProcess::ReadErrorOutput(int socket)
{
	char buffer[4096];
	pollfd watched[2] = {{fErrorOutput, POLLIN, 0}, {socket, POLLRDHUP, 0}};
	for (;;) {
		if (poll(watched, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		// A keeper that is gone leaves nothing to end what its tool started
		// where tools run without a PID namespace of their own: what is
		// already in the pipe is read, and the run is over.
		if ((watched[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
			fcntl(fErrorOutput, F_SETFL, fcntl(fErrorOutput, F_GETFL) | O_NONBLOCK);
		else if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
			continue;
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

bool
CToolProcess::Finish(int socket, CommandResult* result)
{
	int32_t status;
	ssize_t count;
	while ((count = recv(socket, &status, sizeof(status), MSG_WAITALL)) < 0 && errno == EINTR) {
	}
	bool answered = count == sizeof(status);
	result->exitStatus = answered ? (status < 0 ? 128 - status : status) : 1;
	result->errorOutput = fErrors;
	if (answered && status < 0) {
		result->errorOutput = fName + " was stopped: toolkeeper, which ran it, was sent SIG"
			+ (sigabbrev_np(-status) != NULL ? sigabbrev_np(-status) : std::to_string(-status))
			+ ".";
	}
	if (fCut > 0) {
		result->errorOutput += "\n[" + std::to_string(fCut) + " more bytes of " + fName
			+ "'s standard error were cut]\n";
	}
	if (!answered)
		result->errorOutput = fName + " was stopped: toolkeeper, which ran it, ended.";
	if (sAbandoned.load() && !result->Succeeded())
		result->errorOutput = fName + " was stopped: the build was abandoned.";

	// A tool that succeeded may still have warned; no failure report will
	// carry that, so it goes on to this process's standard error.
	if (result->Succeeded())
		WriteAll(STDERR_FILENO, result->errorOutput);
	return answered;
}

}	// namespace


CSystemCommandRunner::CSystemCommandRunner()
{
	// Started now, the keeper gets ready while the build prepares its
	// files; Run starts it when this one could not be.
	StartKeeper();
}

CSystemCommandRunner::~CSystemCommandRunner()
{
	EndKeeper();
}

bool
CSystemCommandRunner::StartKeeper()
{
	if (sAbandoned.load())
		return false;
	int ends[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
		return false;
	pid_t keeper = SpawnKeeper(ends[1]);
	int error = errno;
	close(ends[1]);
	if (keeper < 0) {
		close(ends[0]);
		errno = error;
		return false;
	}
	fKeeper = keeper;
	fKeeperSocket = ends[0];
	fSlot = RegisterKeeper(keeper);
	if (sAbandoned.load())
		kill(keeper, SIGTERM);
	return true;
}

int
CSystemCommandRunner::EndKeeper()
{
	if (fKeeper < 0)
		return 0;
	// The slot goes before the keeper is reaped, while its id is still ours.
	if (fSlot >= 0)
		sRunningKeepers[fSlot].store(0);
	// With its socket closed, a keeper with no tool running ends at once.
	close(fKeeperSocket);
	int status = 0;
	while (waitpid(fKeeper, &status, 0) < 0 && errno == EINTR) {
	}
	fKeeper = fKeeperSocket = fSlot = -1;
	if (WIFSIGNALED(status))
		return 128 + WTERMSIG(status);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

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

bool
CSystemCommandRunner::Abandoned()
{
	return sAbandoned.load();
}

CommandResult
CSystemCommandRunner::Run(const CommandDescription& command)
{
	CToolProcess tool;
	CommandResult result;
	if (!tool.Prepare(command, &result))
		return result;
	// A keeper that is gone (ended by someone between two tools) is
	// replaced once.
	bool started = false;
	for (int attempt = 0; attempt < 2 && !started; attempt++) {
		if (attempt > 0 || fKeeper < 0) {
			EndKeeper();
			if (!StartKeeper()) {
				result.exitStatus = 126;
				result.errorOutput = "cannot run " + tool.Name() + ": cannot start "
					+ HelperProgramFolder() + "/toolkeeper: " + strerror(errno);
				return result;
			}
		}
		started = tool.Start(command, fKeeperSocket, &result);
		if (!started && errno != EPIPE && errno != ECONNRESET)
			return result;
	}
	if (!started)
		return result;
	tool.ReadErrorOutput(fKeeperSocket);
	if (!tool.Finish(fKeeperSocket, &result)) {
		int keeperStatus = EndKeeper();
		result.exitStatus = keeperStatus != 0 ? keeperStatus : 1;
		const char* signal = keeperStatus > 128 ? sigabbrev_np(keeperStatus - 128) : NULL;
		if (signal != NULL && !sAbandoned.load()) {
			result.errorOutput = tool.Name() + " was stopped: toolkeeper, which ran it, was "
				"ended by SIG" + signal + ".";
		}
	}
	return result;
}
