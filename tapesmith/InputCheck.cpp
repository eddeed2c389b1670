// SPDX-License-Identifier: MIT
// The checks every build passes before it starts, shared by the setup
// window and tapesmith-build.

#include "InputCheck.h"

#include "BuildPipeline.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

const char*
InputProblem(const CompileSettings& settings)
{
	if (settings.inputPath.empty() || settings.outputPath.empty())
		return "You need to enter a filename into both the Input and the Output textboxes.";
	if (!IsBuildableSource(settings.inputPath))
		return "The Input filename is invalid.";
	if (OutputReplacesSource(settings))
		return "The Output file is the BF source itself; choose another output file.";
	return NULL;
}

std::string
SourceProblem(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return "cannot open " + path + ": " + strerror(errno);
	if (S_ISDIR(info.st_mode))
		return "cannot read " + path + ": it is a folder, not a BF program";
	if (!S_ISREG(info.st_mode))
		return "cannot read " + path + ": it is not a regular file";
	// Without waiting, in case the entry was swapped for a pipe meanwhile.
	int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (file < 0)
		return "cannot open " + path + ": " + strerror(errno);
	bool regular = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
	close(file);
	return regular ? "" : "cannot read " + path + ": it is not a regular file";
}

bool
IsBuildableSource(const std::string& path)
{
	return SourceProblem(path).empty();
}

std::string
OutputEntry(const std::string& outputPath)
{
	struct stat target;
	if (stat(outputPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
		return outputPath + "/MyBFApp";
	return outputPath;
}

bool
OutputReplacesSource(const CompileSettings& settings)
{
	struct stat source;
	if (stat(settings.inputPath.c_str(), &source) != 0)
		return false;
	struct stat target;
	return lstat(OutputEntry(settings.outputPath).c_str(), &target) == 0
		&& target.st_dev == source.st_dev && target.st_ino == source.st_ino;
}
