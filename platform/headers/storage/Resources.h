// SPDX-License-Identifier: MIT
#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <SupportDefs.h>

class BFile;

/// The typed, numbered, named resources attached to an executable file.
///
/// Resources travel in an ELF section of their own (kept by strip), written
/// by the build's resource tool. Loaded data belongs to this object and stays
/// valid until it is destroyed or set to another file.
class BResources {
public:
	BResources();
	~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	/// Reads the resources of file. Resources are never written back, so
	/// clobber has no effect. A file without resources gives an empty set and
	/// B_OK; a file that cannot be read or is damaged gives an error.
	status_t SetTo(BFile* file, bool clobber = false);
	void Unset();
	status_t InitCheck() const;

	/// The data of the resource with this type and name, or NULL. *outSize
	/// (if given) receives its size.
	const void* LoadResource(type_code type, const char* name, size_t* outSize);
	/// The data of the resource with this type and id, or NULL.
	const void* LoadResource(type_code type, int32 id, size_t* outSize);

	/// Describes the resource at index (0, 1, ...); false past the last one.
	bool GetResourceInfo(int32 index, type_code* type, int32* id,
		const char** name, size_t* size) const;

	bool HasResource(type_code type, const char* name) const;

private:
	struct Entry;

	const Entry* FindByName(type_code type, const char* name) const;

	char* fData;
	Entry* fEntries;
	int32 fCount;
	status_t fInitStatus;
};

#endif
