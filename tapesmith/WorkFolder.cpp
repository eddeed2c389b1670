// SPDX-License-Identifier: MIT
// The build's work folder: found and checked once, locked, and used only
// through its descriptor. Also the two ways a file leaves it (a rename, or a
// copy that gets its name only when whole) and the removal of everything in
// it.

#include "WorkFolder.h"

#include <BootPath.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace {

const char kSharedFolder[] = "/boot/var/tmp";
const char kOwnFoldersFolder[] = "/boot/var/builds";
// The start of the temporary names beside an output, and their length.
const char kTemporaryPrefix[] = ".tapesmith-";
const size_t kRandomLength = 12;

std::string
SystemProblem(const char* action, const std::string& path)
{
	return std::string("cannot ") + action + " " + path + ": " + strerror(errno);
}

// A name nobody can guess, so nobody can plant it in advance.
std::string
RandomName()
{
	static const char kLetters[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	unsigned char bytes[kRandomLength];
	arc4random_buf(bytes, sizeof(bytes));
	std::string name;
	for (unsigned char byte : bytes)
		name += kLetters[byte % (sizeof(kLetters) - 1)];
	return name;
}

// Whether name in folder is still the file open at file: a remover may have
// taken it between its creation and its lock.
bool
IsNamed(int folder, const std::string& name, int file)
{
	struct stat named, open;
	return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
		&& fstat(file, &open) == 0 && named.st_dev == open.st_dev
		&& named.st_ino == open.st_ino;
}

// The names in folder, without "." and "..".
bool
Entries(int folder, std::vector<std::string>* names)
{
	int copy = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR* listing = copy >= 0 ? fdopendir(copy) : NULL;
	if (listing == NULL) {
		if (copy >= 0)
			close(copy);
		return false;
	}
	while (struct dirent* entry = readdir(listing)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			names->push_back(entry->d_name);
	}
	closedir(listing);
	return true;
}

std::string
RemoveEntries(int folder, const std::string& path)
{
	std::vector<std::string> names;
	if (!Entries(folder, &names))
		return SystemProblem("read the folder", path);
	for (const std::string& name : names) {
		std::string entryPath = path + "/" + name;
		if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
			continue;
		if (errno != EISDIR)
			return SystemProblem("remove", entryPath);
		int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (inner < 0)
			return SystemProblem("open", entryPath);
		std::string problem = RemoveEntries(inner, entryPath);
		close(inner);
		if (!problem.empty())
			return problem;
		if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
			return SystemProblem("remove", entryPath);
	}
	return "";
}

// Removes what builds that were killed left in folder: the entries for
// which accept holds and whose lock nobody holds any more. One is taken only
// while it is still the entry that was locked.
template <typename Accept>
void
RemoveAbandoned(int folder, int openFlags, Accept accept)
{
	std::vector<std::string> names;
	Entries(folder, &names);
	for (const std::string& name : names) {
		if (!accept(name))
			continue;
		int entry = openat(folder, name.c_str(), openFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (entry < 0)
			continue;
		struct stat info;
		if (fstat(entry, &info) == 0 && info.st_uid == geteuid()
			&& flock(entry, LOCK_EX | LOCK_NB) == 0 && IsNamed(folder, name, entry)) {
			if (S_ISDIR(info.st_mode)) {
				RemoveEntries(entry, name);
				unlinkat(folder, name.c_str(), AT_REMOVEDIR);
			} else {
				unlinkat(folder, name.c_str(), 0);
			}
		}
		close(entry);
	}
}

// Copies from to its end into to; a failure sets errno.
bool
CopyData(int from, int to)
{
	// The kernel copies what it can without passing it through this process;
	// from the first byte it cannot (a file system that does not copy so),
	// the rest is read and written here.
	for (;;) {
		ssize_t count = copy_file_range(from, NULL, to, NULL, 1 << 30, 0);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0 && (errno == EFBIG || errno == ENOSPC || errno == EDQUOT))
			return false;
		if (count <= 0)
			break;
	}
	std::vector<char> buffer(128 * 1024);
	for (;;) {
		ssize_t count = read(from, buffer.data(), buffer.size());
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return count == 0;
		if (!WriteAll(to, buffer.data(), count))
			return false;
	}
}

// The bytes, the permissions and the file type attribute of from, on disk
// in to; a failure sets errno.
bool
CopyFileContents(int from, int to)
{
	struct stat info;
	if (fstat(from, &info) != 0 || fchmod(to, info.st_mode & 07777) != 0)
		return false;
	if (!CopyData(from, to))
		return false;
	char type[256];
	ssize_t length = fgetxattr(from, "user.mime_type", type, sizeof(type));
	if (length >= 0 && fsetxattr(to, "user.mime_type", type, length, 0) != 0
		&& errno != ENOTSUP)
		return false;
	return fsync(to) == 0;
}

// A file in folder for the copy: unnamed where the file system can make one,
// so that nothing is left if this process is killed; otherwise named at
// random. Either is locked, which tells RemoveAbandoned that it is in use.
// *name is "" for an unnamed one.
int
CreateTemporary(int folder, std::string* name)
{
	name->clear();
	int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
	if (file >= 0) {
		flock(file, LOCK_EX);
		return file;
	}
	if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
		return -1;
	for (;;) {
		*name = kTemporaryPrefix + RandomName();
		file = openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
			0600);
		if (file < 0 && errno == EEXIST)
			continue;
		if (file < 0)
			return -1;
		if (flock(file, LOCK_EX) != 0) {
			int error = errno;
			unlinkat(folder, name->c_str(), 0);
			close(file);
			errno = error;
			return -1;
		}
		// Between its creation and the lock, the next build may have taken it
		// for a leftover: then another is made.
		if (IsNamed(folder, *name, file))
			return file;
		close(file);
	}
}

// Gives the unnamed file its random name in folder.
bool
NameTemporary(int folder, int file, std::string* name)
{
	std::string self = "/proc/self/fd/" + std::to_string(file);
	for (;;) {
		*name = kTemporaryPrefix + RandomName();
		if (linkat(AT_FDCWD, self.c_str(), folder, name->c_str(), AT_SYMLINK_FOLLOW) == 0)
			return true;
		if (errno != EEXIST)
			return false;
	}
}

// Puts a copy of from in place of entry in folder in one rename; a failure
// leaves entry as it was, sets errno, and leaves no temporary.
bool
ReplaceWithCopy(int from, int folder, const std::string& entry)
{
	RemoveAbandoned(folder, O_RDONLY, [](const std::string& name) {
		return name.size() == sizeof(kTemporaryPrefix) - 1 + kRandomLength
			&& name.compare(0, sizeof(kTemporaryPrefix) - 1, kTemporaryPrefix) == 0;
	});
	std::string name;
	int file = CreateTemporary(folder, &name);
	if (file < 0)
		return false;
	bool named = !name.empty();
	bool done = CopyFileContents(from, file) && (named || (named = NameTemporary(folder, file,
		&name))) && renameat(folder, name.c_str(), folder, entry.c_str()) == 0;
	int error = errno;
	if (!done && named)
		unlinkat(folder, name.c_str(), 0);
	close(file);
	errno = error;
	return done;
}

}	// namespace


bool
WriteAll(int fd, const char* data, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = write(fd, data + done, size - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			return false;
		if (count == 0) {
			errno = ENOSPC;
			return false;
		}
		done += count;
	}
	return true;
}


CWorkFolder::CWorkFolder(WorkFolderKind kind)
{
	fProblem = kind == kSharedWorkFolder ? OpenShared() : OpenOwn();
	if (fProblem.empty())
		fProblem = Clear();
	if (!fProblem.empty())
		Close();
}

CWorkFolder::~CWorkFolder()
{
	Close();
}

std::string
CWorkFolder::OpenShared()
{
	fPath = boot_path(kSharedFolder);
	std::string problem;
	int folder = -1;
	if (prepare_private_folder(fPath, &problem, &folder) != B_OK)
		return problem;
	if (flock(folder, LOCK_EX | LOCK_NB) != 0) {
		// Another run owns the work files: they are left alone.
		problem = errno == EWOULDBLOCK ? "A build is already running."
			: SystemProblem("lock", fPath);
		close(folder);
		return problem;
	}
	fFolder = folder;
	return "";
}

std::string
CWorkFolder::OpenOwn()
{
	std::string parentPath = boot_path(kOwnFoldersFolder);
	std::string problem;
	if (prepare_private_folder(parentPath, &problem, &fParent) != B_OK)
		return problem;
	RemoveAbandoned(fParent, O_RDONLY | O_DIRECTORY, [](const std::string&) { return true; });
	for (;;) {
		fName = RandomName();
		fPath = parentPath + "/" + fName;
		if (mkdirat(fParent, fName.c_str(), 0700) != 0) {
			if (errno == EEXIST)
				continue;
			return SystemProblem("create", fPath);
		}
		// Between mkdir and the lock, another build may have taken the new
		// folder for a leftover and removed it: then it is made again.
		int folder = openat(fParent, fName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (folder < 0 && errno == ENOENT)
			continue;
		if (folder < 0)
			return SystemProblem("open", fPath);
		bool locked = flock(folder, LOCK_EX | LOCK_NB) == 0;
		if (!locked && errno != EWOULDBLOCK) {
			std::string problem = SystemProblem("lock", fPath);
			close(folder);
			return problem;
		}
		if (locked && IsNamed(fParent, fName, folder)) {
			fFolder = folder;
			return "";
		}
		close(folder);
	}
}

std::string
CWorkFolder::Clear()
{
	return fFolder >= 0 ? RemoveEntries(fFolder, fPath) : "";
}

std::string
CWorkFolder::Close()
{
	std::string problem = Clear();
	if (fParent >= 0 && fFolder >= 0 && unlinkat(fParent, fName.c_str(), AT_REMOVEDIR) != 0
		&& problem.empty())
		problem = SystemProblem("remove", fPath);
	for (int* descriptor : {&fFolder, &fParent}) {
		if (*descriptor >= 0)
			close(*descriptor);
		*descriptor = -1;
	}
	return problem;
}

int
CWorkFolder::CreateFile(const char* name, std::string* problem)
{
	int file = openat(fFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
	if (file < 0)
		*problem = SystemProblem("write", PathOf(name));
	return file;
}

int
CWorkFolder::OpenFile(const char* name, std::string* problem)
{
	int file = openat(fFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (file < 0)
		*problem = SystemProblem("open", PathOf(name));
	return file;
}

std::string
CWorkFolder::MakeFolder(const char* name)
{
	return mkdirat(fFolder, name, 0700) == 0 ? "" : SystemProblem("create", PathOf(name));
}

std::string
CWorkFolder::Write(const char* name, const std::string& data)
{
	std::string problem;
	int file = CreateFile(name, &problem);
	if (file < 0)
		return problem;
	bool written = WriteAll(file, data.data(), data.size());
	if (close(file) != 0 || !written)
		problem = SystemProblem("write", PathOf(name));
	return problem;
}

std::string
CWorkFolder::MoveOut(const char* name, const std::string& destination)
{
	size_t slash = destination.rfind('/');
	std::string folderPath = slash == std::string::npos ? "."
		: slash == 0 ? "/" : destination.substr(0, slash);
	std::string entry = slash == std::string::npos ? destination : destination.substr(slash + 1);
	if (entry.empty()) {
		errno = EISDIR;
		return SystemProblem("write", destination);
	}
	int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return SystemProblem("write", destination);
	bool moved = renameat(fFolder, name, folder, entry.c_str()) == 0;
	if (!moved && errno == EXDEV) {
		int from = openat(fFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
		moved = from >= 0 && ReplaceWithCopy(from, folder, entry);
		int error = errno;
		if (from >= 0)
			close(from);
		errno = error;
	}
	std::string problem = moved ? "" : SystemProblem("write", destination);
	close(folder);
	return problem;
}

std::vector<std::string>
CWorkFolder::Locations()
{
	return {boot_path(kSharedFolder), boot_path(kOwnFoldersFolder)};
}
