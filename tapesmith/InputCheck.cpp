// SPDX-License-Identifier: MIT
// The checks every build passes before it starts, shared by the setup
// window, tapesmith-build and the pipeline.

#include "InputCheck.h"

#include "BuildPipeline.h"
#include "SourceFile.h"
#include "WorkFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

const char kNoFileName[] =
	"You need to enter a filename into both the Input and the Output textboxes.";
const char kInvalidInput[] = "The Input filename is invalid.";
const char kOutputIsSource[] =
	"The Output file is the BF source itself; choose another output file.";

// The work folder location that entry would land in, or "". The output's
// folder and every folder above it are compared with the locations by
// device and inode, so that no spelling of the path (links, "..") hides one.
std::string
WorkFolderHolding(const std::string& entry)
{
	std::vector<std::pair<struct stat, std::string>> locations;
	for (const std::string& location : CWorkFolder::Locations()) {
		struct stat info;
		if (stat(location.c_str(), &info) == 0)
			locations.push_back({info, location});
	}
	size_t slash = entry.rfind('/');
	std::string folderPath = slash == std::string::npos ? "."
		: slash == 0 ? "/" : entry.substr(0, slash);
	int folder = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	std::string holding;
	while (folder >= 0 && holding.empty()) {
		struct stat here;
		if (fstat(folder, &here) != 0)
			break;
		for (const auto& [info, location] : locations) {
			if (info.st_dev == here.st_dev && info.st_ino == here.st_ino)
				holding = location;
		}
		int above = openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
		struct stat parent;
		bool top = above < 0 || fstat(above, &parent) != 0
			|| (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino);
		close(folder);
		folder = above;
		if (top)
			break;
	}
	if (folder >= 0)
		close(folder);
	return holding;
}

// The folder a build's executable lands in for entry.
std::string
FolderOfEntry(const std::string& entry)
{
	size_t slash = entry.rfind('/');
	return slash == std::string::npos ? "." : slash == 0 ? "/" : entry.substr(0, slash);
}

// What kind of file mode is, for a sentence; NULL for a regular file or a
// symbolic link, which a build replaces.
const char*
Irreplaceable(mode_t mode)
{
	if (S_ISFIFO(mode))
		return "a named pipe";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "a device";
	if (S_ISSOCK(mode))
		return "a socket";
	return S_ISREG(mode) || S_ISLNK(mode) ? NULL : "not a regular file";
}

// Why the executable cannot be put at entry, for outputPath as the user
// named it; "" when it can be tried.
std::string
OutputProblem(const std::string& outputPath, const std::string& entry)
{
	struct stat info;
	if (lstat(entry.c_str(), &info) == 0) {
		if (const char* kind = Irreplaceable(info.st_mode)) {
			return "The Output file " + entry + " is " + kind
				+ ", which a build does not replace; choose another output file.";
		}
	}
	// The program is renamed into the folder, so it is the folder that must
	// take a new entry, whether or not the output exists.
	std::string folder = FolderOfEntry(entry);
	std::string why;
	if (stat(folder.c_str(), &info) != 0)
		why = errno == ENOENT ? "does not exist" : errno == ENOTDIR ? "is not a folder"
			: std::string("cannot be reached (") + strerror(errno) + ")";
	else if (!S_ISDIR(info.st_mode))
		why = "is not a folder";
	else if (access(folder.c_str(), W_OK | X_OK) != 0)
		why = std::string("cannot be written (") + strerror(errno) + ")";
	if (why.empty())
		return "";
	return "The folder " + folder + " of the Output file " + outputPath + " " + why
		+ "; choose another output file.";
}

}	// namespace


InputRefusal
CheckInput(const CompileSettings& settings, const CSourceFile& source)
{
	if (settings.inputPath.empty() || settings.outputPath.empty()) {
		return {kNoFileName, std::string("the ")
			+ (settings.inputPath.empty() ? "INPUT" : "OUTPUT") + " file name is empty"};
	}
	if (!source.Problem().empty())
		return {kInvalidInput, source.Problem()};
	std::string entry = OutputEntry(settings.outputPath);
	struct stat target;
	if (lstat(entry.c_str(), &target) == 0 && source.Is(target.st_dev, target.st_ino))
		return {kOutputIsSource, settings.outputPath + ": " + kOutputIsSource};
	std::string folder = WorkFolderHolding(entry);
	if (!folder.empty()) {
		std::string sentence = "The Output file " + settings.outputPath
			+ " lies inside the work folder " + folder
			+ ", which every build empties; choose another output file.";
		return {sentence, sentence};
	}
	std::string problem = OutputProblem(settings.outputPath, entry);
	if (!problem.empty())
		return {problem, problem};
	return {};
}

bool
IsBuildableSource(const std::string& path)
{
	return CSourceFile(path).Problem().empty();
}

std::string
OutputEntry(const std::string& outputPath)
{
	struct stat target;
	if (stat(outputPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
		return outputPath + "/MyBFApp";
	return outputPath;
}
