#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

// Helpers shared by the tests: a scratch folder, running a program with a
// time limit, and whole-file reads and writes.

#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with all its
/// contents when the object goes.
class CScratchFolder {
public:
	CScratchFolder();
	~CScratchFolder();

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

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
/// then -1 and timedOut stays false.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& input = "",
	double seconds = 20, size_t outputLimit = 0, const std::vector<std::string>* environment = NULL);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool Exists(const std::string& path);
/// The names in folder, sorted, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder);

/// The top of the build tree and of the source tree.
std::string BuildFolder();
std::string SourceFolder();

/// Ends the test process with a sentence when the test takes longer than
/// seconds; armed for each test by the tests' main.
void ArmWatchdog(unsigned seconds, const std::string& what);

#endif
