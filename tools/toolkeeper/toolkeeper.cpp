// SPDX-License-Identifier: MIT
// toolkeeper: runs a build's tools, one at a time, as the builder asks, and
// sees to it that no process a tool starts outlives the tool or the build.
// The builder starts one keeper per build with descriptor 4 a stream socket
// that only the builder holds the other end of: when that socket ends, the
// builder is gone, however it died.
//
// A request is a RequestHeader (KeeperRequest.h) and what follows it. The
// answer is the tool's exit status, 128 + the signal's number when a signal
// ended it, or the negated number of the signal that stopped the keeper
// and with it the tool.
//
// Where the kernel allows it, each tool runs in a PID namespace of its own
// (inside a user namespace of its own when the keeper is not root, as an
// unprivileged sandbox does), under a small init, the warden: when the
// warden ends, the kernel kills every process of the namespace at once, and
// the warden dies with the keeper (a parent-death signal). So a tool's end,
// the builder's and the keeper's own, however it dies, leave nothing, and no
// fork loop can outrun it. The warden has a /proc of its namespace mounted
// where it can, so that the tools' process ids are their own there.
//
// Where no namespace can be made, the keeper is a child subreaper, so every
// process a tool leaves behind becomes its child instead of init's, and the
// tool dies with the keeper. Either way it ends them all:
//   - the builder is gone: KILL to every one of them at once;
//   - TERM, INT or HUP (the build is abandoned): TERM to the tool's process
//     group and to the leftovers (the warden passes it to every process of
//     its namespace), KILL to whatever is left after a grace; the keeper
//     answers, as the negated signal's number, and exits then;
//   - the tool has ended: the same to anything it left running (in a
//     namespace, its end is the warden's, so KILL at once).
// The descriptor handed on as 3 (the build's lock) is closed only when the
// last of them is reaped, and the tool's standard error is held by nothing
// but the tool's processes, so its end tells the builder they are gone.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "KeeperRequest.h"

namespace {

const int kBuilder = 4;
// How long abandoned tools have between TERM and KILL.
const int kGraceMilliseconds = 2000;

// No request's strings come near this; a larger size is a broken request.
const uint32_t kLargestRequest = 64u << 20;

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

// One tool and everything it starts, from its fork until the last of them
// is reaped.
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

	int32_t ExitStatus() const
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

// One request as received: the strings in one block, pointed into by the
// argument and environment lists, and the descriptors (-1 when absent).
class CRequest {
public:
	~CRequest()
	{
		free(fStrings);
		free(fPointers);
		CloseStarted();
		ReleaseHeld();
	}

	// Reads the next request from the builder: 1 when there is one, 0 when
	// the builder has closed its end, -1 when what came is no request.
	int Receive()
	{
		RequestHeader header;
		union {
			char buffer[CMSG_SPACE(3 * sizeof(int))];
			struct cmsghdr align;
		} control;
		struct iovec part = {&header, sizeof(header)};
		struct msghdr message = {};
		message.msg_iov = &part;
		message.msg_iovlen = 1;
		message.msg_control = control.buffer;
		message.msg_controllen = sizeof(control.buffer);
		ssize_t count;
		while ((count = recvmsg(kBuilder, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
		}
		if (count <= 0)
			return count == 0 ? 0 : -1;
		int descriptors[3];
		int taken = TakeDescriptors(message, descriptors);
		bool whole = (message.msg_flags & MSG_CTRUNC) == 0
			&& ReadAll((char*)&header + count, sizeof(header) - count)
			&& header.size <= kLargestRequest;
		int expected = 1 + ((header.flags & kHasFolder) != 0) + ((header.flags & kHasHeld) != 0);
		if (!whole || taken != expected) {
			for (int index = 0; index < taken; index++)
				close(descriptors[index]);
			return -1;
		}
		errorOutput = descriptors[0];
		if (header.flags & kHasFolder)
			folder = descriptors[1];
		if (header.flags & kHasHeld)
			held = descriptors[taken - 1];
		fStrings = (char*)malloc(header.size + 1);
		if (fStrings == NULL || !ReadAll(fStrings, header.size))
			return -1;
		fStrings[header.size] = '\0';
		return Split(header) ? 1 : -1;
	}

	// Closes what the tool alone needs once it has started; the descriptor
	// handed on stays open until everything of the tool is gone.
	void CloseStarted()
	{
		int* const started[] = {&errorOutput, &folder};
		for (int* descriptor : started) {
			if (*descriptor >= 0)
				close(*descriptor);
			*descriptor = -1;
		}
	}

	void ReleaseHeld()
	{
		if (held >= 0)
			close(held);
		held = -1;
	}

	char* program = NULL;
	char** argv = NULL;
	char** envp = NULL;
	int errorOutput = -1;
	int folder = -1;
	int held = -1;

private:
	// Takes up to three received descriptors into descriptors and closes
	// any more; each is moved above the places 0 to 4 the tool gets, so
	// that no dup2 in the child overwrites another's source. Returns how
	// many it took.
	static int TakeDescriptors(struct msghdr& message, int descriptors[3])
	{
		int taken = 0;
		for (struct cmsghdr* item = CMSG_FIRSTHDR(&message); item != NULL;
			item = CMSG_NXTHDR(&message, item)) {
			if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS)
				continue;
			int count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
			for (int index = 0; index < count; index++) {
				int received;
				memcpy(&received, CMSG_DATA(item) + index * sizeof(int), sizeof(int));
				int moved = received > 4 ? received : fcntl(received, F_DUPFD_CLOEXEC, 5);
				if (moved != received)
					close(received);
				if (moved >= 0 && taken < 3)
					descriptors[taken++] = moved;
				else if (moved >= 0)
					close(moved);
			}
		}
		return taken;
	}

	bool ReadAll(char* into, size_t size)
	{
		while (size > 0) {
			ssize_t count = read(kBuilder, into, size);
			if (count < 0 && errno == EINTR)
				continue;
			if (count <= 0)
				return false;
			into += count;
			size -= count;
		}
		return true;
	}

	// Points the lists into the strings: the program, then its argv and its
	// environment, each ended by NULL.
	bool Split(const RequestHeader& header)
	{
		size_t arguments = header.argumentCount;
		size_t entries = header.environmentCount;
		if (arguments == 0 || arguments > header.size || entries > header.size)
			return false;
		fPointers = (char**)malloc((arguments + entries + 2) * sizeof(char*));
		if (fPointers == NULL)
			return false;
		char* next = fStrings;
		char* const end = fStrings + header.size;
		// The block ends in a NUL of its own, so strlen stops inside it.
		auto take = [&](char** into) {
			*into = next;
			next += strlen(next) + 1;
			return next <= end;
		};
		argv = fPointers;
		envp = fPointers + arguments + 1;
		if (!take(&program))
			return false;
		for (size_t index = 0; index < arguments; index++) {
			if (!take(&argv[index]))
				return false;
		}
		argv[arguments] = NULL;
		for (size_t index = 0; index < entries; index++) {
			if (!take(&envp[index]))
				return false;
		}
		envp[entries] = NULL;
		return next == end;
	}

	char* fStrings = NULL;
	char** fPointers = NULL;
};

// The child's side of a tool's start: a group of its own, the signal mask
// the keeper started with, the request's folder, standard error and held
// descriptor; standard input and output are the keeper's.
[[noreturn]] void
ExecTool(const CRequest& request, const sigset_t& mask)
{
	setpgid(0, 0);
	sigprocmask(SIG_SETMASK, &mask, NULL);
	if (dup2(request.errorOutput, STDERR_FILENO) < 0)
		_exit(126);
	if (request.folder >= 0 && fchdir(request.folder) != 0) {
		fprintf(stderr, "cannot run %s: cannot enter its folder: %s", request.program,
			strerror(errno));
		_exit(126);
	}
	if (request.held >= 0 ? dup2(request.held, 3) < 0 : close(3) != 0 && errno != EBADF)
		_exit(126);
	execve(request.program, request.argv, request.envp);
	// The builder reports the tool's standard error as its failure.
	fprintf(stderr, "cannot run %s: %s", request.program, strerror(errno));
	_exit(127);
}

// Writes text to the file path; false when it cannot.
bool
WriteFile(const char* path, const char* text)
{
	int file = open(path, O_WRONLY | O_CLOEXEC);
	if (file < 0)
		return false;
	size_t length = strlen(text);
	bool written = write(file, text, length) == (ssize_t)length;
	return close(file) == 0 && written;
}

// Maps the keeper's own user and group, and nobody else's, into the user
// namespace of child, so that what its tools write is the user's.
bool
MapIdentity(pid_t child)
{
	char path[64], map[64];
	snprintf(map, sizeof(map), "%u %u 1\n", (unsigned)geteuid(), (unsigned)geteuid());
	snprintf(path, sizeof(path), "/proc/%d/uid_map", (int)child);
	if (!WriteFile(path, map))
		return false;
	snprintf(path, sizeof(path), "/proc/%d/setgroups", (int)child);
	if (!WriteFile(path, "deny"))
		return false;
	snprintf(map, sizeof(map), "%u %u 1\n", (unsigned)getegid(), (unsigned)getegid());
	snprintf(path, sizeof(path), "/proc/%d/gid_map", (int)child);
	return WriteFile(path, map);
}

// The warden, the first process of a tool's namespace: it starts the tool,
// reaps every process of the namespace that ends, passes TERM, INT and HUP
// on to all of them, and ends with the tool's status (128 + the signal's
// number when a signal ended it), which ends the rest. go is the pipe on
// which the keeper says that the namespace is ready; it ends empty when the
// keeper is gone.
[[noreturn]] void
Warden(const CRequest& request, const sigset_t& mask, int go, int signals)
{
	prctl(PR_SET_PDEATHSIG, SIGKILL);
	close(kBuilder);
	close(signals);
	char ready;
	if (read(go, &ready, 1) != 1)
		_exit(126);
	close(go);
	// A /proc of this namespace, in a mount namespace of its own, where the
	// kernel allows it; the tools run all the same where it does not.
	if (mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) == 0)
		mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, NULL);

	// The keeper's own watched signals, still blocked here.
	sigset_t watched;
	sigprocmask(SIG_BLOCK, NULL, &watched);
	pid_t tool = fork();
	if (tool < 0) {
		dprintf(request.errorOutput, "cannot run %s: %s", request.program, strerror(errno));
		_exit(127);
	}
	if (tool == 0)
		ExecTool(request, mask);
	for (;;) {
		siginfo_t info;
		if (sigwaitinfo(&watched, &info) < 0)
			continue;
		if (info.si_signo != SIGCHLD) {
			kill(-1, SIGTERM);
			continue;
		}
		int status;
		pid_t ended;
		while ((ended = waitpid(-1, &status, WNOHANG)) > 0) {
			if (ended == tool)
				_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
		}
	}
}

// Starts the tool of request: in a namespace of its own under a warden
// where the kernel allows it, else as a plain child. Returns the id of the
// keeper's child (the warden or the tool), -1 with errno set on failure.
pid_t
StartTool(const CRequest& request, const sigset_t& mask, int signals)
{
	int go[2];
	if (pipe2(go, O_CLOEXEC) == 0) {
		bool root = geteuid() == 0;
		unsigned long flags = CLONE_NEWPID | CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER);
		// A fork into new namespaces; the keeper runs no other thread.
		pid_t warden = (pid_t)syscall(SYS_clone, flags | SIGCHLD, NULL, NULL, NULL, NULL);
		if (warden == 0) {
			close(go[1]);
			Warden(request, mask, go[0], signals);
		}
		close(go[0]);
		if (warden > 0) {
			bool ready = (root || MapIdentity(warden)) && write(go[1], "", 1) == 1;
			close(go[1]);
			if (ready)
				return warden;
			kill(warden, SIGKILL);
			waitpid(warden, NULL, 0);
		} else {
			close(go[1]);
		}
	}
	pid_t keeper = getpid();
	pid_t tool = fork();
	if (tool == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != keeper)
			_exit(126);
		ExecTool(request, mask);
	}
	return tool;
}

void
Answer(int32_t status)
{
	while (send(kBuilder, &status, sizeof(status), MSG_NOSIGNAL) < 0 && errno == EINTR) {
	}
}

}	// namespace


int
main(int argc, char** argv)
{
	(void)argv;
	if (argc != 1) {
		fprintf(stderr, "usage: toolkeeper\n"
			"(descriptor 4: a stream socket on which the builder asks for its tools)\n");
		return 2;
	}
	if (fcntl(kBuilder, F_SETFD, FD_CLOEXEC) != 0) {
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

	bool abandoned = false;
	// The signal that abandoned the build, for the answer.
	int32_t stopSignal = 0;
	bool builderThere = true;
	auto readSignals = [&](CKeeper* keeper) {
		struct signalfd_siginfo info;
		while (read(signals, &info, sizeof(info)) == sizeof(info)) {
			if (info.ssi_signo == SIGCHLD)
				continue;
			abandoned = true;
			if (stopSignal == 0)
				stopSignal = info.ssi_signo;
			if (keeper != NULL)
				keeper->Abandon();
		}
	};

	while (builderThere && !abandoned) {
		struct pollfd idle[2] = {{signals, POLLIN, 0}, {kBuilder, POLLIN, 0}};
		if (poll(idle, 2, -1) < 0)
			continue;
		readSignals(NULL);
		if (abandoned || idle[1].revents == 0)
			continue;

		CRequest request;
		int received = request.Receive();
		if (received <= 0) {
			// A builder that sends something else is broken: it gets no
			// tools run.
			break;
		}
		pid_t tool = StartTool(request, previous, signals);
		if (tool < 0) {
			dprintf(request.errorOutput, "cannot run %s: %s", request.program, strerror(errno));
			request.CloseStarted();
			request.ReleaseHeld();
			Answer(127);
			continue;
		}
		// Set here too, so the group exists before it may be signalled.
		setpgid(tool, tool);
		request.CloseStarted();

		CKeeper keeper(tool);
		while (!keeper.Done()) {
			struct pollfd watch[2] = {{signals, POLLIN, 0}, {kBuilder, POLLIN, 0}};
			// An interrupted or failed poll only means another turn.
			if (poll(watch, builderThere ? 2 : 1, keeper.Timeout()) <= 0)
				watch[1].revents = 0;
			// Nothing but the end of the builder's socket can come while a
			// tool runs.
			if (builderThere && watch[1].revents != 0) {
				builderThere = false;
				keeper.BuilderGone();
			}
			readSignals(&keeper);
			keeper.Reap();
		}
		// The lock goes before the answer, so that the build the answer lets
		// end finds it free.
		request.ReleaseHeld();
		if (builderThere)
			Answer(stopSignal != 0 ? -stopSignal : keeper.ExitStatus());
	}
	return 0;
}
