// SPDX-License-Identifier: MIT
// The background program runner: the child gets a process group of its own
// and writes into two files, read whenever the test asks.
#include "Process.h"

#include "Files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

// Returns right after the fork without waiting for the exec, so a program that cannot be run shows
// up later as exit status 127, not as an exception here. The parent keeps the pid and the two file
// paths, and the other methods work from those.
Process::Process(const std::vector<std::string>& argv, const Environment& environment,
	const std::string& workingDirectory)
	:
	fPid(-1),
	fStatus(-1),
	fEnded(false)
{
	char outputTemplate[] = "/tmp/tapesmith-out-XXXXXX";
	char errorTemplate[] = "/tmp/tapesmith-err-XXXXXX";
	int output = mkostemp(outputTemplate, O_CLOEXEC);
	int errors = mkostemp(errorTemplate, O_CLOEXEC);
	fOutputPath = outputTemplate;
	fErrorPath = errorTemplate;

	// Everything the child needs is built before fork: a threaded parent's
	// child may not allocate.
	std::vector<std::string> entries = EnvironmentWith(environment);
	// These pointers lead into the strings of entries, so entries must not change or go away
	// before the exec.
	std::vector<char*> envp;
	for (std::string& entry : entries)
		envp.push_back(entry.data());
	envp.push_back(NULL);
	std::vector<std::string> argumentCopy = argv;
	std::vector<char*> arguments;
	for (std::string& argument : argumentCopy)
		arguments.push_back(argument.data());
	arguments.push_back(NULL);

	fPid = fork();
	if (fPid == 0) {
		// A session and so a group of its own: Kill ends whatever the program
		// started, and ProcessesInSession finds it.
		setsid();
		int null = open("/dev/null", O_RDONLY);
		dup2(null, 0);
		// The copies made by dup2 lack the close-on-exec flag, so the program keeps 1 and 2 while
		// the original descriptors close at the exec.
		dup2(output, 1);
		dup2(errors, 2);
		if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
			_exit(126);
		// The PATH searched is this process's own, not one set in environment. The call returns
		// only on failure, and the message below then lands in the file that Errors() reads.
		execvpe(arguments[0], arguments.data(), envp.data());
		dprintf(2, "cannot run %s: %s\n", arguments[0], strerror(errno));
		_exit(127);
	}
	close(output);
	close(errors);
	// With no child there is nothing to wait for: Wait returns true at once, the status stays -1,
	// and Kill returns before it could pass -1 to kill, which would signal every process it may
	// reach.
	if (fPid < 0)
		fEnded = true;
}

Process::~Process()
{
	Kill();
	unlink(fOutputPath.c_str());
	unlink(fErrorPath.c_str());
}

bool
Process::Running()
{
	return !Wait(0);
}

// Polls, because waitpid has no time limit. The child is checked before the clock, so Wait(0) is a
// single look, which Running() relies on. Once the child is reaped, fEnded keeps its pid from
// being waited for or signalled again, as the system may reuse it.
bool
Process::Wait(double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	while (!fEnded) {
		int status;
		pid_t done = waitpid(fPid, &status, WNOHANG);
		if (done == fPid) {
			fEnded = true;
			// A program that calls exit(3) gives 3; one ended by SIGKILL, signal 9, gives 128 + 9
			// = 137.
			fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			break;
		}
		if (MonotonicSeconds() >= deadline)
			return false;
		Pause(0.005);
	}
	return true;
}

std::vector<int>
Process::Children() const
{
	std::vector<int> children;
	std::string tasks = "/proc/" + std::to_string(fPid) + "/task";
	DIR* folder = opendir(tasks.c_str());
	if (folder == NULL)
		return children;
	while (dirent* entry = readdir(folder)) {
		// A thread that ends meanwhile takes its file along: it has no children.
		std::ifstream list(tasks + "/" + entry->d_name + "/children");
		// The kernel lists children per thread, as pids separated by spaces, so the lists of all
		// threads are joined. The name test skips "." and "..".
		for (int child; entry->d_name[0] != '.' && list >> child;)
			children.push_back(child);
	}
	closedir(folder);
	return children;
}

std::string
Process::ThreadStates() const
{
	std::string states;
	std::string tasks = "/proc/" + std::to_string(fPid) + "/task";
	DIR* folder = opendir(tasks.c_str());
	if (folder == NULL)
		return states;
	while (dirent* entry = readdir(folder)) {
		if (entry->d_name[0] == '.')
			continue;
		std::string task = tasks + "/" + entry->d_name;
		std::string name, waitingIn;
		std::ifstream(task + "/comm") >> name;
		std::ifstream(task + "/wchan") >> waitingIn;
		// The kernel writes 0 to wchan for a thread that is not blocked, so both that and an
		// unreadable file are reported as "nothing".
		states += (states.empty() ? "" : ", ") + name + " waits in "
			+ (waitingIn.empty() || waitingIn == "0" ? "nothing" : waitingIn);
	}
	closedir(folder);
	return states;
}

bool
Process::WaitForNoChildren(double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	while (!Children().empty()) {
		if (MonotonicSeconds() >= deadline)
			return false;
		Pause(0.05);
	}
	return true;
}

void
Process::Kill()
{
	if (fEnded)
		return;
	// The negative pid addresses the whole process group. The second call reaches a child that has
	// not got to setsid yet, when no group with its number exists.
	kill(-fPid, SIGKILL);
	kill(fPid, SIGKILL);
	Wait(10);
}

std::string
Process::Output() const
{
	// Opens the file anew each time, so reading never moves the child's write position. Text the
	// program still holds in its own buffers is not there yet.
	return ReadFile(fOutputPath);
}

std::string
Process::Errors() const
{
	return ReadFile(fErrorPath);
}

namespace {

// The live (not zombie) processes for which accept(pid, session) holds.
template <typename Accept>
std::vector<FoundProcess>
LiveProcesses(Accept accept)
{
	std::vector<FoundProcess> found;
	DIR* processes = opendir("/proc");
	if (processes == NULL)
		return found;
	while (struct dirent* process = readdir(processes)) {
		std::string id = process->d_name;
		if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::string stat;
		try {
			stat = ReadFile("/proc/" + id + "/stat");
		} catch (const std::exception&) {
			continue;	// gone meanwhile
		}
		// "pid (name) state ppid pgrp session ...": the name may hold anything.
		size_t open = stat.find('('), close = stat.rfind(')');
		// Fields are counted from the last closing parenthesis, as a name can contain some itself:
		// "42 (a) b) S 1 42 42" gives the name "a) b", state S, parent 1, group 42 and session 42.
		char state = 0;
		int parent = 0, group = 0, itsSession = 0;
		if (open == std::string::npos || close == std::string::npos
			|| sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &parent, &group,
				&itsSession) != 4)
			continue;
		if (state != 'Z' && accept(id, itsSession))
			found.push_back({std::stoi(id), stat.substr(open + 1, close - open - 1)});
	}
	closedir(processes);
	return found;
}

// Waits until find() finds nothing (at most seconds) and returns what it
// found last.
template <typename Find>
std::vector<FoundProcess>
LeftAfter(double seconds, Find find)
{
	double deadline = MonotonicSeconds() + seconds;
	// Searches once before looking at the clock, so a limit of 0 still gives a true snapshot.
	std::vector<FoundProcess> left = find();
	while (!left.empty() && MonotonicSeconds() < deadline) {
		Pause(0.01);
		left = find();
	}
	return left;
}

}	// namespace

std::vector<FoundProcess>
ProcessesInSession(int session)
{
	return LiveProcesses([&](const std::string&, int itsSession) {
		return itsSession == session;
	});
}

std::vector<FoundProcess>
ProcessesLeftAfter(int session, double seconds)
{
	return LeftAfter(seconds, [&] { return ProcessesInSession(session); });
}

std::vector<FoundProcess>
ProcessesWithArgument(const std::string& argument)
{
	// A zero byte on both sides makes only whole words match: "--foo" does not find "--foobar".
	// The first is built by count, since a "\0" literal would convert to an empty string.
	std::string wanted = std::string(1, '\0') + argument + '\0';
	return LiveProcesses([&](const std::string& id, int) {
		std::string command;
		try {
			command = ReadFile("/proc/" + id + "/cmdline");
		} catch (const std::exception&) {
			return false;
		}
		// In cmdline each word ends with a zero byte but none stands before argv[0]; the one added
		// here lets the first word match too.
		return ('\0' + command).find(wanted) != std::string::npos;
	});
}

std::vector<FoundProcess>
ProcessesWithArgumentLeftAfter(const std::string& argument, double seconds)
{
	return LeftAfter(seconds, [&] { return ProcessesWithArgument(argument); });
}
