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
};

/// The real runner: spawns the tool with the tools' environment (helper
/// folder first on PATH, platform headers for gcc), standard input from
/// /dev/null, standard output shared with this process, standard error
/// captured (and passed on when the tool succeeds), and no other descriptor
/// inherited.
class CSystemCommandRunner : public CCommandRunner {
public:
	CommandResult Run(const std::vector<std::string>& arguments) override;
};

#endif
