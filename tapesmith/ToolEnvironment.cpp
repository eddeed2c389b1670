// SPDX-License-Identifier: MIT
// Where the helper programs and the produced programs' headers are (relative
// to the running executable, in the build tree as under the prefix), and the
// environment the build's tools run in.

#include "ToolEnvironment.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

// Everything is worked out afresh on each call and this process's own environment is only read.
// The two folder functions resolve a folder against the executable's, ToolEnvironmentChanges puts
// the results ahead of the inherited search paths, and ToolEnvironment swaps those entries into a
// copy of environ.
extern char** environ;

namespace {

std::string
ExecutableFolder()
{
	char path[PATH_MAX];
	// readlink adds no NUL, so one byte is kept back for it.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	path[length] = '\0';
	return std::filesystem::path(path).parent_path();
}

std::string
FolderFromExecutable(const char* folder)
{
	// ".." is resolved in the text alone: "/opt/bin" with "../share" gives "/opt/share".
	return (std::filesystem::path(ExecutableFolder()) / folder).lexically_normal()
		.string();
}

}	// namespace


std::string
HelperProgramFolder()
{
	return FolderFromExecutable(HELPER_FOLDER_FROM_PROGRAM);
}

std::string
ProgramHeaderFolder()
{
	return FolderFromExecutable(HEADER_FOLDER_FROM_PROGRAM);
}

std::vector<std::string>
ToolEnvironmentChanges()
{
	const char* path = getenv("PATH");
	const char* includes = getenv("CPLUS_INCLUDE_PATH");
	std::string searched = path != NULL ? path : "/usr/local/bin:/usr/bin:/bin";
	// The colon is left out when nothing follows, since an empty element would mean the current
	// folder.
	return {
		"PATH=" + HelperProgramFolder() + (searched.empty() ? "" : ":" + searched),
		"CPLUS_INCLUDE_PATH=" + ProgramHeaderFolder()
			+ (includes == NULL || includes[0] == '\0' ? "" : std::string(":") + includes),
	};
}

std::vector<std::string>
ToolEnvironment()
{
	std::vector<std::string> changes = ToolEnvironmentChanges();
	std::vector<std::string> environment;
	for (char** entry = environ; *entry != NULL; entry++) {
		bool changed = false;
		// The comparison includes the '=', so "PATH=" takes five characters and leaves an entry
		// like "PATHS=x" alone.
		for (const std::string& change : changes)
			changed = changed || strncmp(*entry, change.c_str(), change.find('=') + 1) == 0;
		if (!changed)
			environment.push_back(*entry);
	}
	environment.insert(environment.end(), changes.begin(), changes.end());
	return environment;
}
