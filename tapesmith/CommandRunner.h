// SPDX-License-Identifier: MIT
#ifndef COMMAND_RUNNER_H
#define COMMAND_RUNNER_H

#include <string>
#include <vector>

/// What one outside command did.
struct CommandResult {
	/// The exit status, 0 for success; 127 when the program was not found,
	/// 128 + the signal number when a signal ended it.
	int exitStatus = 0;
	/// Its standard error, captured. The real runner also passes it on to
	/// this process's standard error when the tool succeeds (its warnings);
	/// a failing tool's message reaches the user through the failure report.
	std::string errorOutput;

	bool Succeeded() const { return exitStatus == 0; }
};

/// Runs outside commands one at a time, each as an argument vector that no
/// shell interprets. The build pipeline goes through this interface so tests
/// can record the exact command words.
class CCommandRunner {
public:
	virtual ~CCommandRunner() = default;

	/// Runs arguments[0] (looked up on the tools' PATH) with these arguments
	/// and waits for it to end.
	virtual CommandResult Run(const std::vector<std::string>& arguments) = 0;

	/// Makes every later command inherit descriptor (as descriptor 3), or
	/// none again with -1. The build passes its work-folder lock this way,
	/// so the lock is held while any tool it started may still run.
	virtual void HoldOpen(int descriptor) { fHeldDescriptor = descriptor; }

protected:
	int fHeldDescriptor = -1;
};

/// Standard error kept from one tool; the rest is counted and cut.
const size_t kErrorOutputLimit = 64 * 1024;

/// The real runner: spawns the tool with the tools' environment (helper
/// folder first on PATH, platform headers for gcc), standard input from
/// /dev/null, standard output shared with this process, standard error
/// captured up to kErrorOutputLimit (and passed on when the tool succeeds),
/// and no other descriptor inherited but the held one. Each tool runs in a
/// process group of its own, and is killed when the thread that started it
/// dies.
class CSystemCommandRunner : public CCommandRunner {
public:
	CommandResult Run(const std::vector<std::string>& arguments) override;

	/// Ends every command that runners of this process are running (their
	/// whole process groups: TERM, then KILL after a short grace) and makes
	/// every later Run fail at once. For a process that is stopping mid-build;
	/// safe to call from a signal handler.
	static void AbandonAll();
};

#endif
