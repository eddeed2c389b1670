// SPDX-License-Identifier: MIT
// Whole-file reads and writes, folder listings and the two tree roots.
#include "Files.h"

#include "Program.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Copies the stream to its end instead of asking for a size first, so /proc files, which report
// size 0, are read whole for Process.cpp. An empty file gives an empty string, not an exception.
std::string
ReadFile(const std::string& path)
{
	std::ifstream input(path, std::ios::binary);
	if (!input)
		throw std::runtime_error("cannot open " + path);
	std::ostringstream contents;
	contents << input.rdbuf();
	return contents.str();
}

void
WriteFile(const std::string& path, const std::string& contents, bool executable)
{
	{
		std::ofstream output(path, std::ios::binary | std::ios::trunc);
		output << contents;
		// One check covers opening, writing and flushing, since a stream that failed earlier stays
		// failed.
		if (!output.flush())
			throw std::runtime_error("cannot write " + path);
	}
	if (executable && chmod(path.c_str(), 0755) != 0)
		throw std::runtime_error("cannot make " + path + " executable");
}

bool
Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

bool
WaitForFile(const std::string& path, double seconds)
{
	for (double deadline = MonotonicSeconds() + seconds; !Exists(path)
			&& MonotonicSeconds() < deadline;)
		Pause(0.01);
	// Looks once more, so a name that appears during the last pause still counts. Its writer may
	// not have finished the contents yet.
	return Exists(path);
}

std::vector<std::string>
FolderEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* directory = opendir(folder.c_str());
	// A folder that cannot be opened gives the same empty list as an empty one.
	if (directory == NULL)
		return names;
	while (struct dirent* entry = readdir(directory)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	}
	closedir(directory);
	std::sort(names.begin(), names.end());
	return names;
}

std::string
BuildFolder()
{
	return TAPESMITH_TEST_BUILD_DIR;
}

std::string
SourceFolder()
{
	return TAPESMITH_TEST_SOURCE_DIR;
}

std::string
BuiltProgram(const std::string& name)
{
	// The macro has to be a string literal, because it is joined to the slash at compile time.
	return TAPESMITH_TEST_PROGRAM_DIR "/" + name;
}

std::string
BuiltHelper(const std::string& name)
{
	return TAPESMITH_TEST_HELPER_DIR "/" + name;
}
