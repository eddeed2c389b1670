// SPDX-License-Identifier: MIT
#ifndef _RESOURCE_ARCHIVE_H
#define _RESOURCE_ARCHIVE_H

// The on-disk form of an executable's resources, shared by BResources (which
// reads it) and the build tool that attaches it.
//
// The archive is the contents of one ELF section, B_RESOURCE_SECTION_NAME, of
// no load address, so strip keeps it and the program image does not map it.
// Little-endian: "TSRS", uint32 version (1), uint32 count, then per resource
// uint32 type, int32 id, uint32 name length, uint32 data size, the name bytes
// (no NUL) and the data bytes.

#include <SupportDefs.h>

#include <string>
#include <vector>

#define B_RESOURCE_SECTION_NAME ".tapesmith.rsrc"

struct resource_item {
	type_code type;
	int32 id;
	std::string name;
	std::string data;
};

/// The archive bytes for these resources, in this order.
std::string flatten_resources(const std::vector<resource_item>& items);

/// Parses an archive; false (with *error set) when it is damaged.
bool unflatten_resources(const char* data, size_t size,
	std::vector<resource_item>* items, std::string* error);

/// The bytes of the section called name in the ELF file open as fd. Returns
/// B_OK and fills *contents, B_ENTRY_NOT_FOUND when there is no such section,
/// B_BAD_VALUE when the file is not ELF or is damaged, or B_IO_ERROR.
status_t read_elf_section(int fd, const char* name, std::string* contents);

#endif
