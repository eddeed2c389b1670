// SPDX-License-Identifier: MIT
#ifndef SYSTEM_COMMAND_RUNNER_H
#define SYSTEM_COMMAND_RUNNER_H

#include "CommandRunner.h"

#include <stddef.h>

/// Standard error kept from one tool; the rest is counted and cut.
const size_t kErrorOutputLimit = 64 * 1024;

/// The real runner: runs each tool under toolkeeper, one keeper for the
/// runner's life (a build), with the tools' environment (helper folder
/// first on PATH, platform headers for gcc, the command's own entries), in
/// the command's folder, standard input from /dev/null, standard output
/// shared with this process, standard error captured up to
/// kErrorOutputLimit (and passed on when the tool succeeds), and no other
/// descriptor inherited but the held one. Each tool leads a process group of
/// its own; the keeper ends every process the tool started when the tool
/// ends, and at once when this process dies.
class CSystemCommandRunner : public CCommandRunner {
public:
	CSystemCommandRunner();
	~CSystemCommandRunner() override;
	CSystemCommandRunner(const CSystemCommandRunner&) = delete;
	CSystemCommandRunner& operator=(const CSystemCommandRunner&) = delete;

	CommandResult Run(const CommandDescription& command) override;

	/// Ends every command that runners of this process are running (every
	/// process of each: TERM, then KILL after a short grace) and makes every
	/// later Run fail at once. For a process that is stopping mid-build; safe
	/// to call from a signal handler.
	static void AbandonAll();
	/// Whether AbandonAll was called.
	static bool Abandoned();

private:
	/// Spawns the keeper; false with errno set when it cannot.
	bool StartKeeper();
	/// Closes the keeper's socket and reaps it; its exit status (128 + the
	/// signal's number when a signal ended it), 0 when there was none.
	int EndKeeper();

	int fKeeper = -1;
	int fKeeperSocket = -1;
	int fSlot = -1;
};

#endif
