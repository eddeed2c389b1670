// SPDX-License-Identifier: MIT
// The foreground program runner: pipes for all three standard streams, one
// poll loop that feeds the input and drains both outputs until the program
// ends, the time runs out or the output limit is reached.
#include "Program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

extern char** environ;

std::vector<std::string>
EnvironmentWith(const Environment& changes)
{
	// The map keeps one entry per name, so a later change overrides an earlier one, and the result
	// is sorted by name. Splitting at the first "=" turns "A=b=c" into A and "b=c"; entries
	// without "=" are dropped.
	std::map<std::string, std::string> variables;
	for (char** entry = environ; *entry != NULL; entry++) {
		const char* equals = strchr(*entry, '=');
		if (equals != NULL)
			variables[std::string(*entry, equals - *entry)] = equals + 1;
	}
	for (const auto& [name, value] : changes) {
		// Only this marker removes a variable; an empty value sets it to the empty string.
		if (value == "\x01")
			variables.erase(name);
		else
			variables[name] = value;
	}
	std::vector<std::string> entries;
	for (const auto& [name, value] : variables)
		entries.push_back(name + "=" + value);
	return entries;
}

ProgramRun
RunProgram(const std::vector<std::string>& arguments, const std::string& input, double seconds,
	size_t outputLimit, const std::vector<std::string>* environment)
{
	int inputPipe[2], outputPipe[2], errorPipe[2];
	// O_CLOEXEC keeps the parent's pipe ends out of the child. With a copy of its own input's
	// write end, the child would never see end of file.
	if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0
		|| pipe2(errorPipe, O_CLOEXEC) != 0)
		throw std::runtime_error("cannot create pipes");

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
	posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
	posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
	// This process ignores SIGPIPE so that a child that stops reading cannot
	// kill it; the child itself starts with the default, as from a shell.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t defaults;
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	posix_spawnattr_setsigdefault(&attributes, &defaults);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

	std::vector<std::string> argumentCopy = arguments;
	std::vector<char*> argv;
	for (std::string& argument : argumentCopy)
		argv.push_back(argument.data());
	argv.push_back(NULL);
	std::vector<std::string> environmentCopy;
	std::vector<char*> envp;
	if (environment != NULL) {
		environmentCopy = *environment;
		for (std::string& entry : environmentCopy)
			envp.push_back(entry.data());
		envp.push_back(NULL);
	}

	pid_t child;
	int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(),
		environment != NULL ? envp.data() : environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	// With the child's ends closed here, the outputs end as soon as the last process holding them
	// lets go.
	close(inputPipe[0]);
	close(outputPipe[1]);
	close(errorPipe[1]);
	// posix_spawnp returns the error number itself, so errno is not consulted.
	if (error != 0)
		throw std::runtime_error("cannot run " + arguments[0] + ": " + strerror(error));

	ProgramRun run;
	// Stays in force for the whole process after the return. A write to a program that stopped
	// reading then fails with an error, which ends the feeding below.
	signal(SIGPIPE, SIG_IGN);
	size_t written = 0;
	int inputFd = inputPipe[1];
	// With nothing to send, closing at once gives the program end of file on its first read.
	if (input.empty()) {
		close(inputFd);
		inputFd = -1;
	}
	fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
	fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
	double deadline = MonotonicSeconds() + seconds;
	bool outputOpen = true, errorOpen = true, killed = false;
	while (outputOpen || errorOpen) {
		double left = deadline - MonotonicSeconds();
		if (left <= 0) {
			run.timedOut = true;
			break;
		}
		// Rebuilt each round: poll skips a descriptor of -1, and revents starts at 0, so a round
		// interrupted by a signal reads nothing and goes back to the deadline check.
		struct pollfd fds[3] = {
			{outputOpen ? outputPipe[0] : -1, POLLIN, 0},
			{errorOpen ? errorPipe[0] : -1, POLLIN, 0},
			{inputFd, POLLOUT, 0}
		};
		// The extra millisecond rounds up. With 0.0004 s left the product is cut to 0, and without
		// the 1 poll would return at once and the loop would spin.
		if (poll(fds, 3, (int)(left * 1000) + 1) < 0 && errno != EINTR)
			break;
		char buffer[65536];
		if (fds[0].revents != 0) {
			ssize_t count = read(outputPipe[0], buffer, sizeof(buffer));
			if (count > 0)
				run.output.append(buffer, count);
			else if (count == 0 || errno != EAGAIN)
				outputOpen = false;
		}
		if (fds[1].revents != 0) {
			ssize_t count = read(errorPipe[0], buffer, sizeof(buffer));
			if (count > 0)
				run.errorOutput.append(buffer, count);
			else if (count == 0 || errno != EAGAIN)
				errorOpen = false;
		}
		if (inputFd >= 0 && fds[2].revents != 0) {
			ssize_t count = write(inputFd, input.data() + written, input.size() - written);
			if (count > 0)
				written += count;
			// Closing tells the program that its input is complete. After a write error the rest
			// is dropped, but the outputs are still drained.
			if (count < 0 || written == input.size()) {
				close(inputFd);
				inputFd = -1;
			}
		}
		// Only standard output counts. One read may overshoot, so the text is cut to the limit:
		// with a limit of 100, a first read of 4096 bytes leaves 100.
		if (outputLimit > 0 && run.output.size() >= outputLimit) {
			run.output.resize(outputLimit);
			killed = true;
			break;
		}
	}
	if (inputFd >= 0)
		close(inputFd);
	// Must come before waitpid, which would otherwise wait on a program that may never end.
	if (run.timedOut || killed)
		kill(child, SIGKILL);
	close(outputPipe[0]);
	close(errorPipe[0]);
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	// Death by signal 11 gives 128 + 11 = 139; a program killed here keeps -1.
	if (!run.timedOut && !killed)
		run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return run;
}

std::string
MountNamespaceRefusal()
{
	// Tries the real thing with a harmless command, since being root does not settle it. If
	// unshare itself cannot be started, RunProgram throws.
	ProgramRun probe = RunProgram({"unshare", "--mount", "--propagation", "private", "true"});
	if (probe.exitStatus == 0)
		return "";
	// Root is refused too where the kernel keeps namespaces from it, in a
	// chroot or a container.
	std::string who = geteuid() == 0 ? "root is refused here, as in a chroot or a container"
		: "it needs root";
	return "unshare --mount failed (" + who + "): " + probe.errorOutput;
}

double
MonotonicSeconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// The zero point is arbitrary, so only differences between two calls mean anything. Setting
	// the system clock does not disturb them.
	return now.tv_sec + now.tv_nsec / 1e9;
}

void
Pause(double seconds)
{
	// 1.5 becomes 1 s and 500000000 ns. nanosleep writes the time still left back into pause, so a
	// signal does not restart the full sleep.
	timespec pause = {time_t(seconds), long((seconds - time_t(seconds)) * 1e9)};
	while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
	}
}
