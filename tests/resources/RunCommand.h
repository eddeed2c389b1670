#ifndef RUN_COMMAND_H
#define RUN_COMMAND_H

#include <string>
#include <vector>

/// What a finished child process left behind.
struct CommandResult {
	/// The exit status, or -1 when the child was killed or could not start.
	int status = -1;
	std::string output;
	std::string errors;
	/// Empty when the child ran to its end; otherwise a sentence saying why not.
	std::string failure;
};

/// Runs argv[0] (searched on PATH) with the given arguments, stdin empty,
/// collecting stdout and stderr. A child still running after timeoutSeconds
/// is killed and the result's failure says so.
CommandResult run_command(const std::vector<std::string>& argv, int timeoutSeconds = 60);

/// A fresh directory under the system's temporary folder; removed with its
/// contents when the object goes.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

/// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

#endif
