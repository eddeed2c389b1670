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

// Where the window app's and tapesmith-build's work folders are made.
const char kAppFolders[] = "/boot/var/tmp";
const char kBuilderFolders[] = "/boot/var/builds";
// The start of the temporary names beside an output, and their length.
const char kTemporaryPrefix[] = ".tapesmith-";
const size_t kRandomLength = 12;
// The attribute that marks such a temporary as a build's.
const char kTemporaryMark[] = "user.tapesmith.temporary";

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

// Whether file carries the mark of a build's temporary beside an output.
bool
IsMarkedTemporary(int file)
{
	char value[2];
	return fgetxattr(file, kTemporaryMark, value, sizeof(value)) == 1 && value[0] == '1';
}

// Removes what builds that were killed left in folder: the entries for
// which accept holds, that carry the mark when marked is set, and whose lock
// nobody holds any more. One is taken only while it is still the entry that
// was locked.
template <typename Accept>
void
RemoveAbandoned(int folder, int openFlags, bool marked, Accept accept)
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
			&& (!marked || IsMarkedTemporary(entry)) && flock(entry, LOCK_EX | LOCK_NB) == 0
			&& IsNamed(folder, name, entry)) {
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
// random. Either is locked, then marked as a build's temporary (where the
// file system keeps attributes), which tells RemoveAbandoned that it is
// this program's and, while the lock is held, in use. *name is "" for an
// unnamed one.
int
CreateTemporary(int folder, std::string* name)
{
	name->clear();
	int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
	if (file < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
		return -1;
	while (file < 0) {
		*name = kTemporaryPrefix + RandomName();
		file = openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
			0600);
		if (file < 0 && errno != EEXIST)
			return -1;
	}
	if (flock(file, LOCK_EX) == 0
		&& (fsetxattr(file, kTemporaryMark, "1", 1, 0) == 0 || errno == ENOTSUP))
		return file;
	int error = errno;
	if (!name->empty())
		unlinkat(folder, name->c_str(), 0);
	close(file);
	errno = error;
	return -1;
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
	// Only files a build marked are taken: a file of the user's that happens
	// to have such a name stays.
	RemoveAbandoned(folder, O_RDONLY, true, [](const std::string& name) {
		return name.size() == sizeof(kTemporaryPrefix) - 1 + kRandomLength
			&& name.compare(0, sizeof(kTemporaryPrefix) - 1, kTemporaryPrefix) == 0;
	});
	std::string name;
	int file = CreateTemporary(folder, &name);
	if (file < 0)
		return false;
	bool named = !name.empty();
	// The mark goes before the rename: the output does not carry it.
	bool done = CopyFileContents(from, file) && (named || (named = NameTemporary(folder, file,
		&name))) && (fremovexattr(file, kTemporaryMark) == 0 || errno == ENODATA
		|| errno == ENOTSUP) && renameat(folder, name.c_str(), folder, entry.c_str()) == 0;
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
	fProblem = Open(kind);
	if (!fProblem.empty())
		Close();
}

CWorkFolder::~CWorkFolder()
{
	Close();
}

std::string
CWorkFolder::CheckLocation(WorkFolderKind kind)
{
	std::string problem;
	int folder = -1;
	if (prepare_private_folder(LocationOf(kind), &problem, &folder) != B_OK)
		return problem;
	close(folder);
	return "";
}

std::string
CWorkFolder::LocationOf(WorkFolderKind kind)
{
	return boot_path(kind == kAppWorkFolder ? kAppFolders : kBuilderFolders);
}

// Folders are made and locked while their builds hold a shared lock on the
// folder that holds them, and leftovers are removed only under its exclusive
// lock, so that no cleaner comes between a folder's making and its lock. A
// build that cannot have the exclusive lock at once leaves the leftovers to
// the next one instead of waiting.
std::string
CWorkFolder::Open(WorkFolderKind kind)
{
	std::string parentPath = LocationOf(kind);
	std::string problem;
	if (prepare_private_folder(parentPath, &problem, &fParent) != B_OK)
		return problem;
	if (flock(fParent, LOCK_EX | LOCK_NB) == 0)
		RemoveAbandoned(fParent, O_RDONLY | O_DIRECTORY, false, [](const std::string&) { return true; });
	if (flock(fParent, LOCK_SH) != 0)
		return SystemProblem("lock", parentPath);
	for (;;) {
		fName = RandomName();
		fPath = parentPath + "/" + fName;
		if (mkdirat(fParent, fName.c_str(), 0700) == 0)
			break;
		if (errno != EEXIST) {
			problem = SystemProblem("create", fPath);
			flock(fParent, LOCK_UN);
			return problem;
		}
	}
	fFolder = openat(fParent, fName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fFolder < 0 || flock(fFolder, LOCK_EX | LOCK_NB) != 0) {
		problem = SystemProblem(fFolder < 0 ? "open" : "lock", fPath);
		unlinkat(fParent, fName.c_str(), AT_REMOVEDIR);
	}
	flock(fParent, LOCK_UN);
	return problem;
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
	if (fFolder >= 0 && unlinkat(fParent, fName.c_str(), AT_REMOVEDIR) != 0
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
	// Checked again on the folder that is written: a name that became a pipe,
	// a device or a socket since the build started is not replaced either.
	struct stat present;
	if (fstatat(folder, entry.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0
		&& !S_ISREG(present.st_mode) && !S_ISLNK(present.st_mode)) {
		close(folder);
		return "cannot write " + destination + ": it is not a regular file";
	}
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
	return {LocationOf(kAppWorkFolder), LocationOf(kBuilderWorkFolder)};
}
