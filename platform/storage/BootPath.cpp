// SPDX-License-Identifier: MIT
// The mapping of the system's fixed "/boot" paths onto the host, and the
// private work folder: found from the cache base down, one checked folder at
// a time, so that nobody else can steer where a build writes.

#include <BootPath.h>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Returns the part of path after prefix when path is prefix itself or lies
// below it, as "" or "/rest"; false otherwise.
bool
StripPrefix(const std::string& path, const char* prefix, std::string* rest)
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
HomeFolder()
{
	const char* home = getenv("HOME");
	if (home != NULL && home[0] != '\0')
		return home;
	struct passwd* entry = getpwuid(getuid());
	return entry != NULL && entry->pw_dir != NULL ? entry->pw_dir : "/";
}

std::string
PrivateCacheFolder()
{
	const char* cache = getenv("XDG_CACHE_HOME");
	std::string base = cache != NULL && cache[0] == '/' ? cache : HomeFolder() + "/.cache";
	return base + "/tapesmith";
}

bool
IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Set once at start-up, before other threads run.
std::string sHelperFolder;

}	// namespace


std::string
boot_path(const char* path)
{
	std::string full = path != NULL ? path : "";
	std::string rest;
	if (!StripPrefix(full, "/boot", &rest))
		return full;

	const char* literal = getenv("TAPESMITH_BOOT");
	if (literal != NULL && literal[0] != '\0')
		return literal + rest;

	std::string below;
	if (StripPrefix(rest, "/var/tmp", &below))
		return PrivateCacheFolder() + "/tmp" + below;
	if (StripPrefix(rest, "/var/builds", &below))
		return PrivateCacheFolder() + "/builds" + below;
	if (!sHelperFolder.empty() && StripPrefix(rest, "/home/config/bin", &below))
		return sHelperFolder + below;
	if (StripPrefix(rest, "/home", &below))
		return HomeFolder() + below;
	return PrivateCacheFolder() + "/boot" + rest;
}

namespace {

// Refuses a folder above the base through which another user could put a
// folder of their own in the base's place: one that belongs to someone but
// the user and root, or that others may write without the sticky bit (which
// would let them rename only their own entries).
status_t
CheckAbove(int folder, const std::string& path, const std::string& base, std::string* error)
{
	struct stat info;
	if (fstat(folder, &info) != 0) {
		*error = "cannot examine " + path + ": " + strerror(errno);
		return B_ERROR;
	}
	const char* why = NULL;
	if (info.st_uid != 0 && info.st_uid != geteuid())
		why = " belongs to another user";
	else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
		why = " can be written by other users and has no sticky bit";
	if (why == NULL)
		return B_OK;
	*error = "The folder " + path + why + ", so they could put a folder of their own in place of "
		+ base + "; choose a cache folder whose parent folders only you and root can change.";
	return B_NOT_ALLOWED;
}

// Opens the folder the private folders lie in, as boot_path spells it
// (*spelled): TAPESMITH_BOOT when set, else the cache base, whose ".cache"
// is created in an existing home. The base is opened from its parent folder,
// whose chain from the root is resolved once and checked folder by folder,
// and is not followed if it is a symbolic link. A base that does not exist,
// or is the root folder, is refused: folders made there would not be the
// user's own.
status_t
PrivateBase(std::string* spelled, int* base, std::string* error)
{
	const char* literal = getenv("TAPESMITH_BOOT");
	const char* cache = getenv("XDG_CACHE_HOME");
	const char* variable = "XDG_CACHE_HOME";
	if (literal != NULL && literal[0] != '\0') {
		// Named for this program alone, so it may be made on first use.
		*spelled = literal;
		variable = "TAPESMITH_BOOT";
		mkdir(literal, 0700);
	} else if (cache != NULL && cache[0] == '/') {
		*spelled = cache;
	} else {
		std::string home = HomeFolder();
		char* real = realpath(home.c_str(), NULL);
		const char* why = real == NULL ? " does not exist"
			: strcmp(real, "/") == 0 ? " is the root folder, where no cache of yours is made"
			: !IsFolder(real) ? " is not a folder" : NULL;
		free(real);
		if (why != NULL) {
			*error = "The home folder " + home + why
				+ "; set HOME to your home folder, or XDG_CACHE_HOME to a folder of your own.";
			return B_NOT_ALLOWED;
		}
		*spelled = home + "/.cache";
		if (mkdir(spelled->c_str(), 0700) != 0 && errno != EEXIST) {
			*error = "cannot create " + *spelled + ": " + strerror(errno);
			return B_ERROR;
		}
		variable = NULL;
	}
	std::string advice = variable != NULL
		? std::string("; set ") + variable + " to a folder of your own." : ".";
	std::string trimmed = *spelled;
	while (trimmed.size() > 1 && trimmed.back() == '/')
		trimmed.pop_back();
	size_t slash = trimmed.rfind('/');
	std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
	std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/"
		: trimmed.substr(0, slash);
	if (name.empty() || name == "." || name == "..") {
		*error = "The folder " + *spelled + (trimmed == "/"
			? " is the root folder, where no cache of yours is made" : " is not a folder of your own")
			+ advice;
		return B_NOT_ALLOWED;
	}

	char* real = realpath(parent.c_str(), NULL);
	if (real == NULL) {
		*error = errno == ENOENT ? "The folder " + *spelled + " does not exist" + advice
			: "cannot open " + parent + ": " + strerror(errno);
		return B_NOT_ALLOWED;
	}
	std::string resolved = real;
	free(real);
	int folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
	std::string path = "/";
	status_t status = folder >= 0 ? CheckAbove(folder, path, *spelled, error) : B_ERROR;
	for (size_t start = 1; status == B_OK && start < resolved.size(); ) {
		size_t end = std::min(resolved.find('/', start), resolved.size());
		std::string part = resolved.substr(start, end - start);
		start = end + 1;
		path += (path.size() > 1 ? "/" : "") + part;
		int next = openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next < 0) {
			*error = "cannot open " + path + ": " + strerror(errno);
			status = B_ERROR;
			break;
		}
		close(folder);
		folder = next;
		status = CheckAbove(folder, path, *spelled, error);
	}
	if (status == B_OK) {
		*base = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (*base < 0) {
			struct stat info;
			bool link = fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
				&& S_ISLNK(info.st_mode);
			if (link) {
				*error = "The folder " + *spelled + " is a symbolic link, which a build does not "
					"follow" + (variable != NULL ? std::string("; set ") + variable
					+ " to the folder it names." : "; name the folder it names in XDG_CACHE_HOME.");
			} else if (errno == ENOENT) {
				*error = "The folder " + *spelled + " does not exist" + advice;
			} else {
				*error = "The folder " + *spelled + (errno == ENOTDIR ? " is not a folder of your own"
					+ advice : std::string(" cannot be opened: ") + strerror(errno));
			}
			status = B_NOT_ALLOWED;
		}
	}
	if (folder >= 0)
		close(folder);
	return status;
}

// Refuses a folder of the chain that another user owns or may write to.
status_t
CheckPrivate(int folder, const std::string& name, std::string* error)
{
	struct stat info;
	if (fstat(folder, &info) != 0) {
		*error = "cannot examine " + name + ": " + strerror(errno);
		return B_ERROR;
	}
	if (info.st_uid != geteuid()) {
		*error = name + " belongs to another user.";
		return B_NOT_ALLOWED;
	}
	if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
		*error = name + " can be written by other users.";
		return B_NOT_ALLOWED;
	}
	return B_OK;
}

}	// namespace


status_t
prepare_private_folder(const std::string& hostPath, std::string* error, int* descriptor)
{
	std::string spelled, below;
	int folder = -1;
	status_t status = PrivateBase(&spelled, &folder, error);
	if (status != B_OK)
		return status;
	if (!StripPrefix(hostPath, spelled.c_str(), &below) || below.empty()) {
		*error = "The work folder " + hostPath + " does not lie below " + spelled + ".";
		close(folder);
		return B_BAD_VALUE;
	}

	// Each step is opened relative to the one above it without following a
	// link, so the folders checked are the folders used, whatever is renamed
	// meanwhile.
	std::string path = spelled;
	status = CheckPrivate(folder, "The folder " + path, error);
	for (size_t start = 1; status == B_OK && start < below.size(); ) {
		size_t end = std::min(below.find('/', start), below.size());
		std::string part = below.substr(start, end - start);
		start = end + 1;
		if (part.empty())
			continue;
		path += "/" + part;
		bool last = start >= below.size();
		std::string name = (last ? "The work folder " : "The folder ") + path;
		if (mkdirat(folder, part.c_str(), 0700) != 0 && errno != EEXIST) {
			*error = "cannot create " + path + ": " + strerror(errno);
			status = B_ERROR;
			break;
		}
		int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next < 0) {
			struct stat info;
			bool link = fstatat(folder, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
				&& S_ISLNK(info.st_mode);
			if (link)
				*error = name + " is a symbolic link; remove it so that a private folder can be made.";
			else if (errno == ENOTDIR)
				*error = name + " is not a folder.";
			else
				*error = "cannot open " + path + ": " + strerror(errno);
			status = errno == ENOTDIR || link ? B_NOT_ALLOWED : B_ERROR;
			break;
		}
		close(folder);
		folder = next;
		status = CheckPrivate(folder, name, error);
	}
	if (status != B_OK || descriptor == NULL)
		close(folder);
	else
		*descriptor = folder;
	return status;
}

void
set_boot_helper_folder(const std::string& folder)
{
	sHelperFolder = folder;
}
