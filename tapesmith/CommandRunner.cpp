/*
 * Runs an outside command to its end and hands back its exit status with what it wrote to standard
 * error. The program is looked up on the PATH of the environment the tool itself will get, then
 * spawned with a pipe as its standard error. That pipe is read until it closes, and only then is
 * the child reaped. A command that cannot be started comes back in the same form, as status 126 or
 * 127 with a sentence.
 */
#include "CommandRunner.h"

#include <BootPath.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program file for name on the tools' PATH (names with a '/' are taken
// as they are), or "" when there is none.
std::string
find_program(const std::string& name, const std::vector<std::string>& environment)
{
	if (name.find('/') != std::string::npos)
		return name;
	std::string path;
	// The last PATH entry wins; with none, path stays empty and the loop below tries the current
	// folder alone.
	for (const std::string& entry : environment) {
		if (entry.compare(0, 5, "PATH=") == 0)
			path = entry.substr(5);
	}
	size_t start = 0;
	// The test is <= so that an empty last entry counts: in "/bin:", of size 5, start becomes 5
	// after "/bin" and one more round tries ".".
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

// Short writes are continued; any error but EINTR drops the rest silently.
void
write_all(int fd, const std::string& text)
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

// The pointers borrow the strings' own buffers, so strings must outlive the list and stay
// unchanged while it is in use. The closing NULL marks the end for posix_spawn.
std::vector<char*>
pointer_list(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& text : strings)
		pointers.push_back(text.data());
	pointers.push_back(NULL);
	return pointers;
}

}	// namespace


CommandResult
CSystemCommandRunner::Run(const std::vector<std::string>& arguments)
{
	CommandResult result;
	std::vector<std::string> environment = tool_environment();
	std::string program = arguments.empty() ? "" : find_program(arguments[0], environment);
	if (program.empty()) {
		result.exitStatus = 127;
		result.errorOutput = "cannot run " + (arguments.empty() ? std::string("a command")
			: arguments[0]) + ": command not found";
		return result;
	}

	int errorPipe[2];
	if (pipe2(errorPipe, O_CLOEXEC) != 0) {
		result.exitStatus = 126;
		result.errorOutput = std::string("cannot create a pipe for ") + arguments[0]
			+ ": " + strerror(errno);
		return result;
	}

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	// The duplicate does not inherit close-on-exec, so it stays open in the tool.
	posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
	posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

	// The child starts with default signal handling and an empty mask, even if
	// this process blocks or ignores signals (a GUI or a test harness may).
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t signals;
	sigemptyset(&signals);
	posix_spawnattr_setsigmask(&attributes, &signals);
	sigfillset(&signals);
	posix_spawnattr_setsigdefault(&attributes, &signals);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

	std::vector<std::string> argumentCopy = arguments;
	std::vector<char*> argv = pointer_list(argumentCopy);
	std::vector<char*> envp = pointer_list(environment);
	pid_t child;
	int spawnError = posix_spawn(&child, program.c_str(), &actions, &attributes,
		argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	// While this process held a write end, the read loop below would never see end of file.
	close(errorPipe[1]);

	// posix_spawn returns its error number, so errno is not consulted here.
	if (spawnError != 0) {
		close(errorPipe[0]);
		result.exitStatus = 127;
		result.errorOutput = "cannot run " + program + ": " + strerror(spawnError);
		return result;
	}

	char buffer[4096];
	// Reading comes before waitpid because a tool that filled the pipe would block and never exit.
	for (;;) {
		ssize_t count = read(errorPipe[0], buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			break;
		result.errorOutput.append(buffer, count);
	}
	close(errorPipe[0]);

	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	// A tool ended by signal 9, for example, gives 128 + 9 = 137.
	if (WIFEXITED(status))
		result.exitStatus = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		result.exitStatus = 128 + WTERMSIG(status);
	else
		result.exitStatus = 1;

	// A tool that succeeded may still have warned; no failure report will
	// carry that, so it goes on to this process's standard error.
	if (result.Succeeded())
		write_all(STDERR_FILENO, result.errorOutput);
	return result;
}
