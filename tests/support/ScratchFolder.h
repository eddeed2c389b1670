// SPDX-License-Identifier: MIT
#ifndef SCRATCH_FOLDER_H
#define SCRATCH_FOLDER_H

// A test's own folder for the files it makes.

#include <string>

/// A fresh folder under $TMPDIR (or /tmp), removed with all its contents when
/// the object goes. Throws when the folder cannot be made.
class ScratchFolder {
public:
	ScratchFolder();
	~ScratchFolder();

	ScratchFolder(const ScratchFolder&) = delete;
	ScratchFolder& operator=(const ScratchFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

#endif
