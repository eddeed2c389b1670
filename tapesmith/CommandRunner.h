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

#endif
