// SPDX-License-Identifier: MIT
#ifndef COMMAND_RUNNER_H
#define COMMAND_RUNNER_H

#include <string>
#include <vector>

/// One outside command: what it runs, where, and what it holds.
struct CommandDescription {
	/// The program (looked up on the tools' PATH) and its arguments, which no
	/// shell interprets.
	std::vector<std::string> arguments;
	/// The folder the command runs in, as an open descriptor, so that its
	/// path is not resolved again; -1 for this process's own.
	int workingFolder = -1;
	/// A descriptor the command inherits as its descriptor 3, -1 for none.
	/// The build passes its work-folder lock this way, so the lock is held
	/// while any tool it started may still run.
	int heldDescriptor = -1;
	/// Entries ("NAME=value") added to the tools' environment, each in place
	/// of one of the same name.
	std::vector<std::string> environment = {};
};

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

/// Runs outside commands, each described whole in the call, so nothing of
/// one command (its folder, descriptor or environment) carries over to the
/// next. The build pipeline goes through this
/// interface so tests can record the exact commands.
class CCommandRunner {
public:
	virtual ~CCommandRunner() = default;

	/// Runs the command and waits for it to end.
	virtual CommandResult Run(const CommandDescription& command) = 0;
};

#endif
