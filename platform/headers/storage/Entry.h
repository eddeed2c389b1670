// SPDX-License-Identifier: MIT
#ifndef _ENTRY_H
#define _ENTRY_H

/// A reference to a file by its absolute path on the host.
struct entry_ref {
	entry_ref();
	explicit entry_ref(const char* path);
	entry_ref(const entry_ref& other);
	entry_ref& operator=(const entry_ref& other);
	~entry_ref();

	/// Replaces the path; NULL leaves the ref empty.
	void set_path(const char* path);

	/// The absolute path, or NULL for an empty ref. Owned by the ref.
	char* path;
};

#endif
