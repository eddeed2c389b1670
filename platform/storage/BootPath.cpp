#include <BootPath.h>

#include <errno.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

// Returns the part of path after prefix when path is prefix itself or lies
// below it, as "" or "/rest"; false otherwise.
bool
strip_prefix(const std::string& path, const char* prefix, std::string* rest)
{
	size_t length = strlen(prefix);
	if (path.compare(0, length, prefix) != 0)
		return false;
	if (path.size() > length && path[length] != '/')
		return false;
	*rest = path.substr(length);
	return true;
}

std::string
home_folder()
{
	const char* home = getenv("HOME");
	if (home != NULL && home[0] != '\0')
		return home;
	struct passwd* entry = getpwuid(getuid());
	return entry != NULL && entry->pw_dir != NULL ? entry->pw_dir : "/";
}

std::string
private_cache_folder()
{
	const char* cache = getenv("XDG_CACHE_HOME");
	std::string base = cache != NULL && cache[0] == '/' ? cache : home_folder() + "/.cache";
	return base + "/tapesmith";
}

std::string
executable_folder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "";
	path[length] = '\0';
	char* slash = strrchr(path, '/');
	if (slash != NULL)
		*slash = '\0';
	return path;
}

bool
is_folder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An installed copy has <prefix>/bin/<program> and <prefix>/lib/tapesmith/bin;
// anything else runs from the build tree.
std::string
installed_prefix()
{
	std::string folder = executable_folder();
	size_t slash = folder.rfind('/');
	if (slash == std::string::npos)
		return "";
	std::string prefix = folder.substr(0, slash);
	return is_folder(prefix + "/lib/tapesmith/bin") ? prefix : "";
}

}	// namespace


std::string
boot_path(const char* path)
{
	std::string full = path != NULL ? path : "";
	std::string rest;
	if (!strip_prefix(full, "/boot", &rest))
		return full;

	const char* literal = getenv("TAPESMITH_BOOT");
	if (literal != NULL && literal[0] != '\0')
		return literal + rest;

	std::string below;
	if (strip_prefix(rest, "/var/tmp", &below))
		return private_cache_folder() + "/tmp" + below;
	if (strip_prefix(rest, "/home/config/bin", &below))
		return helper_program_folder() + below;
	if (strip_prefix(rest, "/home", &below))
		return home_folder() + below;
	return private_cache_folder() + "/boot" + rest;
}

status_t
prepare_private_folder(const std::string& hostPath, std::string* error)
{
	for (size_t slash = hostPath.find('/', 1); ; slash = hostPath.find('/', slash + 1)) {
		std::string part = hostPath.substr(0, slash);
		struct stat existing;
		if (stat(part.c_str(), &existing) != 0 && mkdir(part.c_str(), 0700) != 0
			&& errno != EEXIST) {
			*error = "cannot create " + part + ": " + strerror(errno);
			return B_ERROR;
		}
		if (slash == std::string::npos)
			break;
	}

	struct stat info;
	if (lstat(hostPath.c_str(), &info) != 0) {
		*error = "cannot examine " + hostPath + ": " + strerror(errno);
		return B_ERROR;
	}
	if (S_ISLNK(info.st_mode)) {
		*error = "The work folder " + hostPath
			+ " is a symbolic link; remove it so that a private folder can be made.";
		return B_NOT_ALLOWED;
	}
	if (!S_ISDIR(info.st_mode)) {
		*error = "The work folder " + hostPath + " is not a folder.";
		return B_NOT_ALLOWED;
	}
	if (info.st_uid != geteuid()) {
		*error = "The work folder " + hostPath + " belongs to another user.";
		return B_NOT_ALLOWED;
	}
	if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
		*error = "The work folder " + hostPath + " can be written by other users.";
		return B_NOT_ALLOWED;
	}
	return B_OK;
}

std::string
helper_program_folder()
{
	std::string prefix = installed_prefix();
	return prefix.empty() ? TAPESMITH_BUILD_TOOL_DIR : prefix + "/lib/tapesmith/bin";
}

std::string
platform_header_folder()
{
	std::string prefix = installed_prefix();
	return prefix.empty() ? TAPESMITH_SOURCE_HEADER_DIR : prefix + "/include/tapesmith";
}

std::vector<std::string>
tool_environment()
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
	environment.push_back("PATH=" + helper_program_folder() + (path.empty() ? "" : ":" + path));
	environment.push_back("CPLUS_INCLUDE_PATH=" + platform_header_folder()
		+ (includes.empty() ? "" : ":" + includes));
	return environment;
}
