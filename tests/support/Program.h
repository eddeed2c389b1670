// SPDX-License-Identifier: MIT
#ifndef PROGRAM_H
#define PROGRAM_H

// Running a program to its end with a time limit, and the environment a test
// hands to the programs it starts.

#include <string>
#include <utility>
#include <vector>

/// Variables to set, as name and value; a value of "\x01" removes the variable.
typedef std::vector<std::pair<std::string, std::string>> Environment;

/// This process's environment with changes applied, as "NAME=value" entries.
std::vector<std::string> EnvironmentWith(const Environment& changes);

/// What a program did when run by RunProgram.
struct ProgramRun {
	std::string output;
	std::string errorOutput;
	int exitStatus = -1;	///< -1 when it was still running and was killed
	bool timedOut = false;	///< killed after the time limit
};

/// Runs arguments with input on standard input (then closed) and waits at
/// most seconds. With outputLimit > 0 the program is killed once it has
/// written that many bytes (for programs that never end); its exitStatus is
/// then -1 and timedOut stays false. Without environment the program gets
/// this process's own.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input = "",
	double seconds = 20, size_t outputLimit = 0, const std::vector<std::string>* environment = NULL);

/// Why this process cannot make a private mount namespace (unshare
/// --mount), as the end of a sentence for a skipped test; empty when it can.
std::string MountNamespaceRefusal();

/// Seconds on the monotonic clock.
double MonotonicSeconds();
/// Sleeps for seconds, resuming after signals.
void Pause(double seconds);

#endif
