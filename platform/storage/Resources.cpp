// SPDX-License-Identifier: MIT
// Reading a file's resources from its archive section and finding one by type
// and id or name.
#include <Resources.h>

#include <File.h>
#include <ResourceArchive.h>

#include <string.h>

// Each entry points into fData, the section's bytes, so loading a resource
// hands out a pointer without copying.
struct BResources::Entry {
	type_code type;
	int32 id;
	std::string name;
	// Not owned: it becomes invalid when Unset frees fData.
	const char* data;
	size_t size;
};

BResources::BResources()
	:
	fData(NULL),
	fEntries(NULL),
	fCount(0),
	fInitStatus(B_NO_INIT)
{
}

BResources::~BResources()
{
	Unset();
}

void
BResources::Unset()
{
	delete[] fEntries;
	delete[] fData;
	fEntries = NULL;
	fData = NULL;
	fCount = 0;
	fInitStatus = B_NO_INIT;
}

// The file is needed only during this call: its bytes are copied, and neither the BFile nor its
// descriptor is kept. Every failure leaves the object empty, with the reason in fInitStatus.
status_t
BResources::SetTo(BFile* file, bool /*clobber*/)
{
	Unset();
	if (file == NULL || file->InitCheck() != B_OK) {
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}

	std::string section;
	status_t status = read_elf_section(file->FileDescriptor(), B_RESOURCE_SECTION_NAME,
		&section);
	// A file without the section is valid and simply has no resources, so the status is B_OK and
	// lookups find nothing.
	if (status == B_ENTRY_NOT_FOUND) {
		fInitStatus = B_OK;
		return fInitStatus;
	}
	if (status != B_OK) {
		fInitStatus = status;
		return fInitStatus;
	}

	std::vector<resource_item> items;
	std::string error;
	if (!unflatten_resources(section.data(), section.size(), &items, &error)) {
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}

	// The section also holds headers and names, so its size is more than the data needs. One item
	// with a 3-byte name and 10 bytes of data makes a 41-byte section, of which 10 bytes are
	// copied here.
	fData = new char[section.size() + 1];
	fEntries = new Entry[items.size()];
	fCount = items.size();
	size_t offset = 0;
	for (size_t index = 0; index < items.size(); index++) {
		// Data is packed end to end without alignment: after a 3-byte item the next begins at
		// offset 3, so callers should not assume an aligned pointer.
		memcpy(fData + offset, items[index].data.data(), items[index].data.size());
		fEntries[index].type = items[index].type;
		fEntries[index].id = items[index].id;
		fEntries[index].name = std::move(items[index].name);
		fEntries[index].data = fData + offset;
		fEntries[index].size = items[index].data.size();
		offset += items[index].data.size();
	}
	fInitStatus = B_OK;
	return fInitStatus;
}

status_t
BResources::InitCheck() const
{
	return fInitStatus;
}

// Returns the first match in archive order, so a later duplicate of the same type and name is
// hidden.
const BResources::Entry*
BResources::FindByName(type_code type, const char* name) const
{
	if (name == NULL)
		return NULL;
	for (int32 index = 0; index < fCount; index++) {
		if (fEntries[index].type == type && fEntries[index].name == name)
			return &fEntries[index];
	}
	return NULL;
}

// The pointer belongs to this object and lasts until the next SetTo, Unset or destruction. When
// nothing matches, outSize is left untouched.
const void*
BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
	const Entry* entry = FindByName(type, name);
	if (entry == NULL)
		return NULL;
	if (outSize != NULL)
		*outSize = entry->size;
	return entry->data;
}

const void*
BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
	for (int32 index = 0; index < fCount; index++) {
		if (fEntries[index].type == type && fEntries[index].id == id) {
			if (outSize != NULL)
				*outSize = fEntries[index].size;
			return fEntries[index].data;
		}
	}
	return NULL;
}

// Indexes follow archive order from 0, so a caller can count up until this returns false. Any
// output may be NULL, and the name lasts only as long as the entries do.
bool
BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
	size_t* size) const
{
	if (index < 0 || index >= fCount)
		return false;
	const Entry& entry = fEntries[index];
	if (type != NULL)
		*type = entry.type;
	if (id != NULL)
		*id = entry.id;
	if (name != NULL)
		*name = entry.name.c_str();
	if (size != NULL)
		*size = entry.size;
	return true;
}

bool
BResources::HasResource(type_code type, const char* name) const
{
	return FindByName(type, name) != NULL;
}
