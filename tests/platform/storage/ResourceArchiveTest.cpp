// SPDX-License-Identifier: MIT
// Resources: the archive format, attaching them from a definitions file, and
// reading them back through BResources and listres, also after strip.

#include "TestSupport.h"

#include <File.h>
#include <ResourceArchive.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <elf.h>
#include <string.h>

#include <filesystem>
#include <functional>

namespace {

TEST(ResourceArchiveTest, RoundTripsAndRejectsEveryTruncation)
{
	// The items cover what a format based on terminated strings would lose: a trailing zero byte,
	// a leading one, empty data, an empty name and a negative id. The explicit lengths keep the
	// zero bytes in the std::string values.
	std::vector<resource_item> items = {
		{'CSTR', 1, "bf.cpp", std::string("text\0", 5)},
		{'APPV', 1, "BEOS:APP_VERSION", ""},
		{'ICON', -7, "", std::string("\0\xff\x01", 3)},
	};
	std::string archive = flatten_resources(items);
	std::vector<resource_item> back;
	std::string error;
	ASSERT_TRUE(unflatten_resources(archive.data(), archive.size(), &back, &error)) << error;
	ASSERT_EQ(back.size(), items.size());
	for (size_t index = 0; index < items.size(); index++) {
		EXPECT_EQ(back[index].type, items[index].type);
		EXPECT_EQ(back[index].id, items[index].id);
		EXPECT_EQ(back[index].name, items[index].name);
		EXPECT_EQ(back[index].data, items[index].data);
	}
	// Stops one short of the full size, so each proper prefix is tried, the empty one included. A
	// cut must be noticed even where it falls between two items.
	for (size_t length = 0; length < archive.size(); length++) {
		EXPECT_FALSE(unflatten_resources(archive.data(), length, &back, &error))
			<< "accepted the first " << length << " bytes";
	}
}

// Section headers whose sizes or offsets reach past the end of the file are
// damage to report, not amounts to allocate or read.
TEST(ResourceArchiveTest, SectionsReachingPastTheFileAreDamaged)
{
	// An executable present on the host serves as the specimen. The assertions below make sure it
	// holds a full 64-bit header before the offsets in it are used.
	const std::string original = ReadFile("/bin/true");
	Elf64_Ehdr header;
	ASSERT_GE(original.size(), sizeof(header));
	memcpy(&header, original.data(), sizeof(header));
	ASSERT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
	// Entries are copied out and back with memcpy because the string's buffer need not be aligned
	// for the header structure.
	auto section = [&](const std::string& image, int index) {
		Elf64_Shdr entry;
		memcpy(&entry, image.data() + header.e_shoff + index * sizeof(entry), sizeof(entry));
		return entry;
	};
	auto setSection = [&](std::string& image, int index, const Elf64_Shdr& entry) {
		memcpy(image.data() + header.e_shoff + index * sizeof(entry), &entry, sizeof(entry));
	};
	// Section names are stored as offsets into this table, so it has to be found before .text can
	// be looked up by name.
	const Elf64_Shdr names = section(original, header.e_shstrndx);
	int text = -1;
	for (int index = 0; index < header.e_shnum; index++) {
		if (strcmp(original.data() + names.sh_offset + section(original, index).sh_name,
				".text") == 0)
			text = index;
	}
	ASSERT_GE(text, 0) << "/bin/true has no .text section";

	const struct {
		const char* damage;
		std::function<void(std::string&)> apply;
	} cases[] = {
		{"a huge name table", [&](std::string& image) {
			Elf64_Shdr entry = names;
			// This is far more than any file holds, yet adding the section's offset still fits in
			// 64 bits, so the end of the section does not wrap round to a small number.
			entry.sh_size = uint64(1) << 62;
			setSection(image, header.e_shstrndx, entry);
		}},
		{"a huge section", [&](std::string& image) {
			Elf64_Shdr entry = section(image, text);
			entry.sh_size = uint64(1) << 62;
			setSection(image, text, entry);
		}},
		{"a section that starts past the end", [&](std::string& image) {
			Elf64_Shdr entry = section(image, text);
			entry.sh_offset = image.size() + 1;
			setSection(image, text, entry);
		}},
		{"a section table past the end", [&](std::string& image) {
			Elf64_Ehdr moved = header;
			// The table now starts 8 bytes before the end, which is inside the file but leaves no
			// room for even one entry of 64 bytes.
			moved.e_shoff = image.size() - 8;
			memcpy(image.data(), &moved, sizeof(moved));
		}},
	};
	ScratchFolder scratch;
	std::string contents;
	WriteFile(scratch / "intact", original);
	BFile intact((scratch / "intact").c_str(), B_READ_ONLY);
	// The undamaged copy is read first, so that a failure below can be put down to the damage and
	// not to the specimen.
	EXPECT_EQ(read_elf_section(intact.FileDescriptor(), ".text", &contents), B_OK);
	for (const auto& test : cases) {
		// Each case starts from a fresh copy, so the damage does not add up.
		std::string image = original;
		test.apply(image);
		WriteFile(scratch / "damaged", image);
		BFile damaged((scratch / "damaged").c_str(), B_READ_ONLY);
		EXPECT_EQ(read_elf_section(damaged.FileDescriptor(), ".text", &contents), B_BAD_VALUE)
			<< test.damage;
	}
}

// Each test works on its own copy of a real program, because attaching rewrites the executable and
// must not touch the one in the build tree. The input files that the definitions name are laid out
// beside it.
class AttachTest : public testing::Test {
protected:
	AttachTest()
	{
		std::filesystem::copy_file(BuiltHelper("opsift"), Executable());
		std::filesystem::create_directories(fScratch / "generated");
		WriteFile(fScratch / "template.txt", "line one\nline two\n");
		// The length is given because the first byte is zero, which would otherwise end the string
		// at once.
		WriteFile(fScratch / "generated/icon.raw", std::string("\x00\xff\x10", 3));
		WriteFile(fScratch / "with space.txt", "spaced");
	}

	std::string Executable() const { return fScratch / "program"; }

	// Writes the definitions and runs attachres on the copy. The -D option supplies the value for
	// ${BINARY_DIR} in a definition. The exit status is left to the caller, since some tests
	// expect a failure.
	ProgramRun Attach(const std::string& definitions)
	{
		WriteFile(fScratch / "test.rdef", definitions);
		return RunProgram({BuiltProgram("attachres"), "-D", "BINARY_DIR=" + fScratch.Path()
			+ "/generated", fScratch / "test.rdef", Executable()});
	}

	ScratchFolder fScratch;
};

// One line for each kind of content. Text and string values gain a terminating zero byte: the 18
// bytes of template.txt are listed as 19. File contents are taken as they are, so the icon stays
// at 3 bytes and the spaced file at 6.
const char kDefinitions[] =
	"# a comment, then a blank line\n"
	"\n"
	"'CSTR'  1    \"bf.cpp\"            text template.txt\n"
	"'MIMS'  1    \"BEOS:APP_SIG\"      string \"application/x-vnd.ordwin-tapesmith\"\n"
	"'APPV'  1    \"BEOS:APP_VERSION\"  zeros 680   # trailing comment\n"
	"'ICON'  101  \"BEOS:L:STD_ICON\"   file ${BINARY_DIR}/icon.raw\n"
	"'TEXT'  2    \"spaced\"            file \"with space.txt\"\n";

TEST_F(AttachTest, AttachedResourcesSurviveStripAndReadBack)
{
	ProgramRun attach = Attach(kDefinitions);
	ASSERT_EQ(attach.exitStatus, 0) << attach.errorOutput;
	// Attaching again replaces the set rather than adding a second one.
	attach = Attach(kDefinitions);
	ASSERT_EQ(attach.exitStatus, 0) << attach.errorOutput;
	// strip rewrites the executable and drops what it considers unnecessary; the resources have to
	// come through that.
	ProgramRun strip = RunProgram({"strip", Executable()});
	ASSERT_EQ(strip.exitStatus, 0) << strip.errorOutput;

	ProgramRun list = RunProgram({BuiltProgram("listres"), Executable()});
	EXPECT_EQ(list.exitStatus, 0) << list.errorOutput;
	// The order is that of the definitions, and each resource appears once although the set was
	// attached twice.
	EXPECT_EQ(list.output,
		"'CSTR' 1 \"bf.cpp\" 19\n"
		"'MIMS' 1 \"BEOS:APP_SIG\" 35\n"
		"'APPV' 1 \"BEOS:APP_VERSION\" 680\n"
		"'ICON' 101 \"BEOS:L:STD_ICON\" 3\n"
		"'TEXT' 2 \"spaced\" 6\n");

	BFile file(Executable().c_str(), B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file, false), B_OK);
	size_t size = 0;
	const char* text = static_cast<const char*>(
		resources.LoadResource(B_STRING_TYPE, "bf.cpp", &size));
	ASSERT_NE(text, nullptr);
	// Comparing with the reported size checks the terminating zero as well, which a plain C string
	// comparison would miss.
	EXPECT_EQ(std::string(text, size), std::string("line one\nline two\n\0", 19));
	const char* icon = static_cast<const char*>(resources.LoadResource('ICON', 101, &size));
	ASSERT_NE(icon, nullptr);
	EXPECT_EQ(std::string(icon, size), std::string("\x00\xff\x10", 3));
	const char* version = static_cast<const char*>(
		resources.LoadResource('APPV', "BEOS:APP_VERSION", &size));
	ASSERT_NE(version, nullptr);
	EXPECT_EQ(std::string(version, size), std::string(680, '\0'));
	// Three near misses: a known type with an unknown name, a known name under another type, and a
	// known type with an unused id. Type and key must both match.
	EXPECT_EQ(resources.LoadResource(B_STRING_TYPE, "other", &size), nullptr);
	EXPECT_EQ(resources.LoadResource('MIMS', "bf.cpp", &size), nullptr);
	EXPECT_EQ(resources.LoadResource('ICON', 102, &size), nullptr);

	// The resources cost the program nothing at run time: it still works.
	WriteFile(fScratch / "source", "a+b-c");
	// The program is the copied opsift, which filters the file in place: a+b-c becomes +-.
	ProgramRun run = RunProgram({Executable(), fScratch / "source"});
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_EQ(ReadFile(fScratch / "source"), "+-");
}

TEST_F(AttachTest, BadDefinitionsNameTheLine)
{
	const struct {
		const char* line;
		const char* message;
	} cases[] = {
		{"'CST' 1 \"x\" zeros 1", "test.rdef:2: a type code has four characters"},
		{"'CSTR' one \"x\" zeros 1", "test.rdef:2: the id must be a number"},
		{"'CSTR' 1 x zeros 1", "test.rdef:2: expected a \"quoted\" value"},
		{"'CSTR' 1 \"x\" bytes 1", "test.rdef:2: unknown content 'bytes'"},
		{"'CSTR' 1 \"x\" zeros -1", "test.rdef:2: zeros needs a count"},
		{"'CSTR' 1 \"x\" file missing.txt", "test.rdef:2: cannot open"},
		{"'CSTR' 1 \"x\" string \"unclosed", "test.rdef:2: missing closing \""},
		{"'CSTR' 1 \"x\" zeros 1 extra", "test.rdef:2: unexpected text after the content"},
	};
	for (const auto& testCase : cases) {
		ProgramRun attach = Attach(std::string("# header\n") + testCase.line + "\n");
		EXPECT_EQ(attach.exitStatus, 1) << testCase.line;
		EXPECT_NE(attach.errorOutput.find(testCase.message), std::string::npos)
			<< testCase.line << ": " << attach.errorOutput;
	}
	BFile file(Executable().c_str(), B_READ_ONLY);
	BResources resources;
	// All the failed runs worked on the same executable. It must still open as one, and asking for
	// the resource at index 0 must find nothing.
	ASSERT_EQ(resources.SetTo(&file, false), B_OK);
	EXPECT_FALSE(resources.GetResourceInfo(0, NULL, NULL, NULL, NULL))
		<< "a failed attach left resources behind";
}

TEST(ResourcesTest, FilesWithoutResourcesAndNonExecutables)
{
	ScratchFolder scratch;
	BFile plain("/bin/true", B_READ_ONLY);
	// One object is pointed at three files in turn. An executable without resources is accepted
	// and simply has none, while a text file and a file that failed to open are both refused with
	// B_BAD_VALUE.
	BResources resources;
	EXPECT_EQ(resources.SetTo(&plain, false), B_OK);
	EXPECT_EQ(resources.LoadResource(B_STRING_TYPE, "bf.cpp", NULL), nullptr);

	WriteFile(scratch / "text", "not an executable at all, just some words");
	BFile text((scratch / "text").c_str(), B_READ_ONLY);
	EXPECT_EQ(resources.SetTo(&text, false), B_BAD_VALUE);

	BFile missing((scratch / "missing").c_str(), B_READ_ONLY);
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(resources.SetTo(&missing, false), B_BAD_VALUE);

	ProgramRun list = RunProgram({BuiltProgram("listres"), scratch / "missing"});
	EXPECT_EQ(list.exitStatus, 1);
	EXPECT_EQ(list.errorOutput, "listres: cannot open " + scratch / "missing"
		+ ": No such file or directory\n");
}

}	// namespace
