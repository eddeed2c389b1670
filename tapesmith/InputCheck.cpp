// SPDX-License-Identifier: MIT
// The checks every build passes before it starts, shared by the setup
// window, tapesmith-build and the pipeline.

#include "InputCheck.h"

#include "BuildPipeline.h"
#include "SourceFile.h"
#include "WorkFolder.h"

#include <fcntl.h>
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
