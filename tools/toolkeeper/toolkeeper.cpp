// SPDX-License-Identifier: MIT
// toolkeeper PROGRAM NAME [ARGUMENT...]: runs PROGRAM (a path) with NAME as
// its argv[0] and the arguments, and sees to it that no process the program
// starts outlives it or the build. The builder starts one keeper per tool,
// with descriptor 4 the read end of a pipe that only the builder may write:
// when that pipe ends, the builder is gone, however it died.
//
// The keeper is a child subreaper, so every process the tool leaves behind
// becomes its child instead of init's. It ends them all:
//   - the builder is gone: KILL to every one of them at once;
//   - TERM, INT or HUP (the build is abandoned): TERM to the tool's process
//     group and to the leftovers, KILL to whatever is left after a grace;
//   - the tool has ended: the same to anything it left running.
// It exits when it has no child left, with the tool's exit status (128 + the
// signal's number when a signal ended it), so the builder sees the tool's
// status, and the descriptors every tool inherits (the build's lock, its
// standard error) are closed by then.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

const int kLifeline = 4;
// How long abandoned tools have between TERM and KILL.
const int kGraceMilliseconds = 2000;

long long
Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Sends signal to every process whose parent is this one, zombies included,
// found in /proc: leftovers a tool moved to a group or session of its own
// are out of reach of its group's signal.
void
SignalChildren(int signal)
{
	DIR* processes = opendir("/proc");
	if (processes == NULL)
		return;
	pid_t self = getpid();
	while (struct dirent* entry = readdir(processes)) {
		char* end;
		long pid = strtol(entry->d_name, &end, 10);
		if (*end != '\0' || pid <= 0)
			continue;
		char path[64], stat[512];
		snprintf(path, sizeof(path), "/proc/%ld/stat", pid);
		int file = open(path, O_RDONLY | O_CLOEXEC);
		if (file < 0)
			continue;
		ssize_t length = read(file, stat, sizeof(stat) - 1);
		close(file);
		if (length <= 0)
			continue;
		stat[length] = '\0';
		// "pid (name) state ppid ...": the name may hold anything, even ")".
		const char* afterName = strrchr(stat, ')');
		int parent = 0;
		if (afterName != NULL && sscanf(afterName, ") %*c %d", &parent) == 1 && parent == self)
			kill((pid_t)pid, signal);
	}
	closedir(processes);
}

class CKeeper {
public:
	CKeeper(pid_t tool) : fTool(tool) {}

	void BuilderGone()
	{
		fKillAt = Now();
		Signal(SIGKILL);
	}

	void Abandon()
	{
		if (fKillAt >= 0)
			return;
		fKillAt = Now() + kGraceMilliseconds;
		Signal(SIGTERM);
	}

	// Reaps every child that has ended; the tool's status is kept. A
	// process the tool leaves behind is this one's child by the time the
	// tool can be reaped, so waitpid tells whether any is left.
	void Reap()
	{
		int status;
		pid_t ended;
		while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
			if (ended != fTool)
				continue;
			fToolStatus = status;
			fToolEnded = true;
		}
		fChildrenLeft = !(ended < 0 && errno == ECHILD);
		if (fToolEnded && fKillAt < 0 && fChildrenLeft)
			Abandon();
	}

	// Milliseconds until the leftovers get KILL, -1 for no limit.
	int Timeout()
	{
		if (fKillAt < 0)
			return -1;
		long long left = fKillAt - Now();
		if (left > 0)
			return static_cast<int>(left);
		// A process that ends meanwhile leaves its children to this one:
		// they are killed on the next turn.
		Signal(SIGKILL);
		return 10;
	}

	bool Done() const { return fToolEnded && !fChildrenLeft; }

	int ExitStatus() const
	{
		if (WIFEXITED(fToolStatus))
			return WEXITSTATUS(fToolStatus);
		return WIFSIGNALED(fToolStatus) ? 128 + WTERMSIG(fToolStatus) : 1;
	}

private:
	// The tool's group while the tool (its leader) is not reaped, so the id
	// still names it, and every child, including those a tool moved to a
	// group or session of its own.
	void Signal(int signal)
	{
		if (!fToolEnded)
			kill(-fTool, signal);
		SignalChildren(signal);
	}

	pid_t fTool;
	bool fToolEnded = false;
	bool fChildrenLeft = true;
	int fToolStatus = 0;
	long long fKillAt = -1;
};

}	// namespace


int
main(int argc, char** argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: toolkeeper PROGRAM NAME [ARGUMENT...]\n"
			"(descriptor 4: a pipe that ends when the builder does)\n");
		return 2;
	}
	if (fcntl(kLifeline, F_SETFD, FD_CLOEXEC) != 0) {
		fprintf(stderr, "toolkeeper: descriptor 4 is not open: %s\n", strerror(errno));
		return 2;
	}
	if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
		fprintf(stderr, "toolkeeper: cannot become a subreaper: %s\n", strerror(errno));
		return 126;
	}

	sigset_t watched, previous;
	sigemptyset(&watched);
	const int kWatched[] = {SIGCHLD, SIGTERM, SIGINT, SIGHUP};
	for (int signal : kWatched)
		sigaddset(&watched, signal);
	sigprocmask(SIG_BLOCK, &watched, &previous);
	int signals = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
	if (signals < 0) {
		fprintf(stderr, "toolkeeper: cannot watch signals: %s\n", strerror(errno));
		return 126;
	}

	pid_t tool = fork();
	if (tool < 0) {
		fprintf(stderr, "cannot run %s: %s", argv[2], strerror(errno));
		return 127;
	}
	if (tool == 0) {
		setpgid(0, 0);
		sigprocmask(SIG_SETMASK, &previous, NULL);
		execv(argv[1], argv + 2);
		// The builder reports the tool's standard error as its failure.
		fprintf(stderr, "cannot run %s: %s", argv[1], strerror(errno));
		_exit(127);
	}
	// Set here too, so the group exists before it may be signalled.
	setpgid(tool, tool);

	CKeeper keeper(tool);
	bool builderThere = true;
	while (!keeper.Done()) {
		struct pollfd watch[2] = {{signals, POLLIN, 0}, {kLifeline, POLLIN, 0}};
		// An interrupted or failed poll only means another turn.
		if (poll(watch, builderThere ? 2 : 1, keeper.Timeout()) <= 0)
			watch[1].revents = 0;
		if (builderThere && watch[1].revents != 0) {
			builderThere = false;
			keeper.BuilderGone();
		}
		struct signalfd_siginfo info;
		while (read(signals, &info, sizeof(info)) == sizeof(info)) {
			if (info.ssi_signo != SIGCHLD)
				keeper.Abandon();
		}
		keeper.Reap();
	}
	return keeper.ExitStatus();
}
