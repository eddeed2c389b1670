// SPDX-License-Identifier: MIT
// Starting Xvfb with -displayfd, so the server picks a free display and
// reports its number on a pipe once it accepts clients.
#include "XvfbServer.h"

#include "Program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer(int width, int height, int depth, const std::vector<std::string>& options)
	:
	fServerPid(-1)
{
	int ready[2];
	if (pipe2(ready, O_CLOEXEC) != 0) {
		fProblem = std::string("cannot make a pipe for Xvfb: ") + strerror(errno);
		return;
	}
	std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x"
		+ std::to_string(depth);
	std::string fd = std::to_string(ready[1]);
	// Built before fork: a threaded parent's child may not allocate.
	std::vector<std::string> argumentCopy = {"Xvfb", "-displayfd", fd, "-screen", "0", screen,
		"-nolisten", "tcp", "-noreset"};
	argumentCopy.insert(argumentCopy.end(), options.begin(), options.end());
	std::vector<char*> arguments;
	for (std::string& argument : argumentCopy)
		arguments.push_back(argument.data());
	arguments.push_back(NULL);
	pid_t parent = getpid();
	fServerPid = fork();
	if (fServerPid == 0) {
		// The server goes with the test process, even when a watchdog ends it.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent)
			_exit(1);
		// The write end stays open across exec so Xvfb can report its display.
		fcntl(ready[1], F_SETFD, 0);
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		execvp("Xvfb", arguments.data());
		_exit(127);
	}
	close(ready[1]);
	if (fServerPid < 0) {
		fProblem = std::string("cannot start Xvfb: ") + strerror(errno);
		close(ready[0]);
		return;
	}

	std::string number;
	double deadline = MonotonicSeconds() + 15;
	while (MonotonicSeconds() < deadline) {
		pollfd wait = {ready[0], POLLIN, 0};
		if (poll(&wait, 1, 100) <= 0)
			continue;
		char c;
		ssize_t got = read(ready[0], &c, 1);
		if (got <= 0 || c == '\n')
			break;
		number += c;
	}
	close(ready[0]);
	if (number.empty()) {
		fProblem = "Xvfb did not report a display within 15 seconds (is the xvfb package installed?)";
		return;
	}
	fName = ":" + number;
}

XvfbServer::~XvfbServer()
{
	if (fServerPid > 0) {
		kill(fServerPid, SIGTERM);
		waitpid(fServerPid, NULL, 0);
	}
}

void
XvfbServer::Kill()
{
	if (fServerPid <= 0)
		return;
	kill(fServerPid, SIGKILL);
	waitpid(fServerPid, NULL, 0);
	fServerPid = -1;
}
