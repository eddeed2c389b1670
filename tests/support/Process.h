// SPDX-License-Identifier: MIT
#ifndef PROCESS_H
#define PROCESS_H

// A program running beside the test, for programs a test drives while they run.

#include "Program.h"

#include <string>
#include <vector>

/// A child program with standard output and error kept in files. A program still
/// running when the object goes is killed, with everything it started.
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

#endif
