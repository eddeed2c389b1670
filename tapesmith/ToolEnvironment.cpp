// SPDX-License-Identifier: MIT
// Where the helper programs and the produced programs' headers are (relative
// to the running executable, in the build tree as under the prefix), and the
// environment the build's tools run in.

#include "ToolEnvironment.h"

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace {

std::string
ExecutableFolder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	path[length] = '\0';
	return std::filesystem::path(path).parent_path();
}

std::string
FolderFromExecutable(const char* folder)
{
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
ToolEnvironment()
{
	std::vector<std::string> environment;
	std::string path = "/usr/local/bin:/usr/bin:/bin";
	std::string includes;
	for (char** entry = environ; *entry != NULL; entry++) {
		if (strncmp(*entry, "PATH=", 5) == 0)
			path = *entry + 5;
		else if (strncmp(*entry, "CPLUS_INCLUDE_PATH=", 19) == 0)
			includes = *entry + 19;
		else
			environment.push_back(*entry);
	}
	environment.push_back("PATH=" + HelperProgramFolder() + (path.empty() ? "" : ":" + path));
	environment.push_back("CPLUS_INCLUDE_PATH=" + ProgramHeaderFolder()
		+ (includes.empty() ? "" : ":" + includes));
	return environment;
}
