// SPDX-License-Identifier: MIT
#ifndef WORK_FOLDER_H
#define WORK_FOLDER_H

#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <vector>

/// Where a build makes its work folder. Each build makes a new one of its
/// own, so that builds of several apps and several tapesmith-build run side
/// by side.
enum WorkFolderKind {
	/// Below "/boot/var/tmp": the window app's.
	kAppWorkFolder,
	/// Below "/boot/var/builds": tapesmith-build's.
	kBuilderWorkFolder
};

/// The locked folder a build works in, and every file operation the build
/// makes there, all through the folder's descriptor: nothing above it is
/// looked up again once it has been checked. The lock lives on the open
/// folder, which the build's tools inherit, so it lasts as long as any of
/// them can run. Methods that can fail return the problem as a sentence
/// naming the file, or "" on success.
class CWorkFolder {
public:
	/// Checks the location (see prepare_private_folder), removes there the
	/// folders of builds that were killed, and makes and locks a new folder.
	/// On failure Problem() says why.
	explicit CWorkFolder(WorkFolderKind kind);
	/// Close(), whatever it finds.
	~CWorkFolder();

	CWorkFolder(const CWorkFolder&) = delete;
	CWorkFolder& operator=(const CWorkFolder&) = delete;

	const std::string& Problem() const { return fProblem; }
	/// The open, locked folder; -1 after a failure or Close().
	int Descriptor() const { return fFolder; }
	/// Its host path, for messages only.
	const std::string& Path() const { return fPath; }
	std::string PathOf(const char* name) const { return fPath + "/" + name; }

	/// Removes every entry, folders with all they hold, links not followed.
	std::string Clear();
	/// Removes the folder with all it holds and gives up the lock.
	std::string Close();

	/// Creates the file name for writing (mode 0644); an entry already there,
	/// a link included, is never followed or reused. -1 with *problem set.
	int CreateFile(const char* name, std::string* problem);
	/// Opens the file name for reading, not through a link.
	int OpenFile(const char* name, std::string* problem);
	std::string MakeFolder(const char* name);
	/// Writes data as the new file name.
	std::string Write(const char* name, const std::string& data);

	/// Puts the file name in place of destination, a path outside, so that
	/// destination is either what it was or the whole file: renamed on the
	/// same file system, else copied into an unnamed file beside destination
	/// that gets a name only once it is complete.
	std::string MoveOut(const char* name, const std::string& destination);

	/// The host folders where work folders lie, for the check that no output
	/// lands inside one.
	static std::vector<std::string> Locations();
	/// Why no work folder can be made for kind (a sentence naming the folder
	/// concerned), "" when one can.
	static std::string CheckLocation(WorkFolderKind kind);

private:
	static std::string LocationOf(WorkFolderKind kind);
	std::string Open(WorkFolderKind kind);

	std::string fProblem;
	std::string fPath;
	int fFolder = -1;
	/// The folder it lies in, and its name there.
	int fParent = -1;
	std::string fName;
};

/// Writes all of data to fd, through interruptions and short writes; false
/// with errno set when a write fails.
bool WriteAll(int fd, const char* data, size_t size);

#endif
