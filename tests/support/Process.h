// SPDX-License-Identifier: MIT
#ifndef PROCESS_H
#define PROCESS_H

// A program running beside the test, for programs a test drives while they run.

#include "Program.h"

#include <string>
#include <vector>

/// A child program with standard output and error kept in files, in a session
/// of its own. A program still running when the object goes is killed, with
/// everything it started.
class Process {
public:
	/// argv[0] is looked up on PATH; environment changes this process's own.
	Process(const std::vector<std::string>& argv, const Environment& environment = {},
		const std::string& workingDirectory = "");
	~Process();

	Process(const Process&) = delete;
	Process& operator=(const Process&) = delete;

	int Pid() const { return fPid; }
	bool Running();

	/// Waits for the program to end; false if it is still running after `seconds`.
	bool Wait(double seconds);

	/// The pids of the program's child processes, of all its threads, those
	/// it has not yet waited for included.
	std::vector<int> Children() const;

	/// Each thread of the program and the kernel function it waits in, for
	/// a report on a program that seems stuck.
	std::string ThreadStates() const;

	/// Waits until the program has no child process (one it has not yet
	/// waited for still counts); false if one is still there after `seconds`.
	bool WaitForNoChildren(double seconds);

	/// After Wait: the exit status, or 128 + signal number for a killed program.
	int ExitStatus() const { return fStatus; }

	std::string Output() const;
	std::string Errors() const;

	void Kill();

private:
	int fPid;
	int fStatus;
	bool fEnded;
	std::string fOutputPath;
	std::string fErrorPath;
};

/// A live process, as /proc shows it.
struct FoundProcess {
	int pid;
	std::string name;
};

/// The live (not zombie) processes of a session, found by walking /proc: a
/// Process's session is its pid, and every process it starts stays in it,
/// however far it moves from its process group, unless it makes a session
/// of its own.
std::vector<FoundProcess> ProcessesInSession(int session);

/// Waits until the session has no live process (at most seconds) and
/// returns those that are left.
std::vector<FoundProcess> ProcessesLeftAfter(int session, double seconds);

/// The live processes with argument as one of their words (argv[0]
/// included), in any session and any namespace below this one.
std::vector<FoundProcess> ProcessesWithArgument(const std::string& argument);

/// Waits until no live process has argument as a word (at most seconds) and
/// returns those that are left.
std::vector<FoundProcess> ProcessesWithArgumentLeftAfter(const std::string& argument,
	double seconds);

#endif
