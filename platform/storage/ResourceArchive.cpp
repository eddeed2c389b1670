// SPDX-License-Identifier: MIT
// The resource archive: flattening resources into the bytes of an ELF section
// and reading them back, checking every length against the file.
#include <ResourceArchive.h>

#include <elf.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Packs resources into one byte string, unpacks it again, and fetches a named section from an ELF
// file. The packed form is a 12-byte header (magic, version, count), then for each item a 16-byte
// header directly followed by its name and data, without padding or terminators. The writer and
// the reader must keep to the same field order and sizes. read_elf_section chooses the 32-bit or
// 64-bit layout and leaves the search to FindSection; the bytes it returns can go to
// unflatten_resources.
const char kArchiveMagic[4] = {'T', 'S', 'R', 'S'};
const uint32 kArchiveVersion = 1;

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void
AppendUint32(std::string* out, uint32 value)
{
	for (int shift = 0; shift < 32; shift += 8)
		out->push_back(static_cast<char>((value >> shift) & 0xff));
}

uint32
ReadUint32(const char* data)
{
	// Through plain char, bytes from 0x80 up could be sign-extended and spoil the higher bits. The
	// top byte is widened to uint32 before its shift so that it does not land in an int's sign
	// bit.
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
	return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32(bytes[3]) << 24);
}

// Fails on a short file as well as on an error. Using pread leaves the descriptor's file position
// where the caller had it.
bool
ReadExactly(int fd, uint64 offset, void* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = pread(fd, static_cast<char*>(buffer) + done, size - done,
			offset + done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		done += count;
	}
	return true;
}

// Whether size bytes at offset lie within a file of fileSize bytes.
bool
LiesWithin(uint64 offset, uint64 size, uint64 fileSize)
{
	// Subtracting avoids the overflow that offset + size could have. With a 100-byte file, offset
	// 90 and size 20, it compares 20 with the 10 bytes left and refuses.
	return offset <= fileSize && size <= fileSize - offset;
}

// The ELF layouts differ only in field widths, so one template reads both.
// Every offset and size comes from the file, so each is checked against the
// file's size before anything is allocated for it.
template<typename Header, typename Section>
status_t
FindSection(int fd, uint64 fileSize, const char* name, std::string* contents)
{
	Header header;
	if (!ReadExactly(fd, 0, &header, sizeof(header)))
		return B_BAD_VALUE;
	// The table is read straight into an array of Section, so the entry size must match exactly,
	// and the name table's index must fall inside that array.
	if (header.e_shoff == 0 || header.e_shentsize != sizeof(Section)
		|| header.e_shstrndx >= header.e_shnum
		|| !LiesWithin(header.e_shoff, uint64(header.e_shnum) * sizeof(Section), fileSize))
		return B_BAD_VALUE;

	std::vector<Section> sections(header.e_shnum);
	if (!ReadExactly(fd, header.e_shoff, sections.data(),
			sections.size() * sizeof(Section)))
		return B_BAD_VALUE;

	const Section& names = sections[header.e_shstrndx];
	if (!LiesWithin(names.sh_offset, names.sh_size, fileSize))
		return B_BAD_VALUE;
	// A std::string ends in a terminator of its own, so strcmp below stops even if the last name
	// in the table has none.
	std::string nameTable(names.sh_size, '\0');
	if (!ReadExactly(fd, names.sh_offset, nameTable.data(), nameTable.size()))
		return B_BAD_VALUE;

	for (const Section& section : sections) {
		if (section.sh_name >= nameTable.size())
			continue;
		if (strcmp(nameTable.c_str() + section.sh_name, name) != 0)
			continue;
		// A SHT_NOBITS section takes up no room in the file, so there are no bytes to read for it.
		if (section.sh_type == SHT_NOBITS
			|| !LiesWithin(section.sh_offset, section.sh_size, fileSize))
			return B_BAD_VALUE;
		contents->assign(section.sh_size, '\0');
		if (!ReadExactly(fd, section.sh_offset, contents->data(), contents->size()))
			return B_IO_ERROR;
		return B_OK;
	}
	return B_ENTRY_NOT_FOUND;
}

}	// namespace


std::string
flatten_resources(const std::vector<resource_item>& items)
{
	std::string out(kArchiveMagic, sizeof(kArchiveMagic));
	AppendUint32(&out, kArchiveVersion);
	AppendUint32(&out, items.size());
	for (const resource_item& item : items) {
		AppendUint32(&out, item.type);
		// The cast keeps the bits, so a negative id survives the trip: -1 is stored as 0xffffffff
		// and read back as -1.
		AppendUint32(&out, static_cast<uint32>(item.id));
		AppendUint32(&out, item.name.size());
		AppendUint32(&out, item.data.size());
		out += item.name;
		out += item.data;
	}
	return out;
}

bool
unflatten_resources(const char* data, size_t size, std::vector<resource_item>* items,
	std::string* error)
{
	// On failure, the items read before the bad one stay in the list, so the result must be
	// checked before using it.
	items->clear();
	if (size < 12 || memcmp(data, kArchiveMagic, sizeof(kArchiveMagic)) != 0) {
		*error = "the resource section has no resource header";
		return false;
	}
	if (ReadUint32(data + 4) != kArchiveVersion) {
		*error = "the resource section has an unknown version";
		return false;
	}
	uint32 count = ReadUint32(data + 8);
	size_t offset = 12;
	for (uint32 index = 0; index < count; index++) {
		// The offset never passes size, so this subtraction cannot wrap.
		if (size - offset < 16) {
			*error = "the resource section ends inside a resource header";
			return false;
		}
		resource_item item;
		item.type = ReadUint32(data + offset);
		item.id = static_cast<int32>(ReadUint32(data + offset + 4));
		uint32 nameLength = ReadUint32(data + offset + 8);
		uint32 dataSize = ReadUint32(data + offset + 12);
		offset += 16;
		// Summed in 64 bits, because two 32-bit lengths can wrap: 0xffffffff + 2 would come out as
		// 1 and pass.
		if (size - offset < uint64(nameLength) + dataSize) {
			*error = "the resource section ends inside a resource";
			return false;
		}
		item.name.assign(data + offset, nameLength);
		offset += nameLength;
		item.data.assign(data + offset, dataSize);
		offset += dataSize;
		items->push_back(std::move(item));
	}
	return true;
}

status_t
read_elf_section(int fd, const char* name, std::string* contents)
{
	unsigned char ident[EI_NIDENT];
	// Headers are read into structs without swapping bytes, so only little-endian files are
	// accepted.
	if (!ReadExactly(fd, 0, ident, sizeof(ident))
		|| memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
		return B_BAD_VALUE;
	struct stat info;
	if (fstat(fd, &info) != 0)
		return B_IO_ERROR;
	if (ident[EI_CLASS] == ELFCLASS64)
		return FindSection<Elf64_Ehdr, Elf64_Shdr>(fd, info.st_size, name, contents);
	if (ident[EI_CLASS] == ELFCLASS32)
		return FindSection<Elf32_Ehdr, Elf32_Shdr>(fd, info.st_size, name, contents);
	return B_BAD_VALUE;
}
