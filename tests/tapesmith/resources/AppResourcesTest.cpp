// SPDX-License-Identifier: MIT
// The six resources every shipped executable carries, and the template.
#include "AppResources.h"
#include "TestSupport.h"

#include <AppSignature.h>
#include <File.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Checks the finished executables from outside, reading back what the build attached to them and
// comparing it with the files the resources come from. The parameterized tests run once for each
// path that ResourceCarriers gives, through ReadResources, ResourceData or the listres program.
// The remaining tests stand alone: one holds the README to the listing, one attaches an edited
// template to a scratch copy of a program, and one searches the sources for a copied signature.
class Resources : public testing::TestWithParam<std::string> {};

TEST_P(Resources, AreExactlyTheSixOfTheApplication)
{
	struct Expected {
		type_code type;
		int32 id;
		const char* name;
		size_t size;
	};
	// The extra byte is the NUL that follows the text in the resource.
	size_t templateSize = ReadFile(TEMPLATE_PATH).size() + 1;
	// Rows are compared by index, so their order is checked along with their content.
	const Expected expected[] = {
		{ 'CSTR', 1, "bf.cpp", templateSize },
		{ 'MIMS', 1, "BEOS:APP_SIG", sizeof(kAppSignature) },
		{ 'MIMS', 2, "BEOS:TYPE", 35 },
		{ 'APPV', 1, "BEOS:APP_VERSION", 680 },
		{ 'ICON', 101, "BEOS:L:STD_ICON", 1024 },
		{ 'MICN', 101, "BEOS:M:STD_ICON", 256 },
	};
	std::vector<AppResource> resources = ReadResources(GetParam());
	// A fatal check, because the loop below indexes expected by the number of resources found.
	ASSERT_EQ(resources.size(), std::size(expected)) << GetParam();
	for (size_t i = 0; i < resources.size(); i++) {
		EXPECT_EQ(resources[i].type, expected[i].type) << "resource " << i;
		EXPECT_EQ(resources[i].id, expected[i].id) << "resource " << i;
		EXPECT_EQ(resources[i].name, expected[i].name) << "resource " << i;
		EXPECT_EQ(resources[i].data.size(), expected[i].size) << "resource " << i;
	}
}

TEST_P(Resources, TemplateIsTheSourceFileAndOneNul)
{
	std::string data = ResourceData(GetParam(), B_STRING_TYPE, 1);
	ASSERT_FALSE(data.empty());
	// find gives the first NUL, so equality with the last index rules out an earlier one: for "ab"
	// and its NUL the size is 3 and both sides are 2.
	EXPECT_EQ(data.find('\0'), data.size() - 1) << "the NUL must be the one and last";
	EXPECT_EQ(data.substr(0, data.size() - 1), ReadFile(TEMPLATE_PATH));
}

TEST_P(Resources, TextsEndInOneNulAndTheVersionRecordIsZero)
{
	// sizeof counts the closing NUL, so 34 characters of signature make the 35 bytes that the
	// listing shows.
	EXPECT_EQ(ResourceData(GetParam(), 'MIMS', 1), std::string(kAppSignature, sizeof(kAppSignature)));
	EXPECT_EQ(std::string(kAppSignature), "application/x-vnd.ordwin-tapesmith");
	// The explicit length keeps the NUL written in the literal; without it the string would end
	// after 34 characters.
	EXPECT_EQ(ResourceData(GetParam(), 'MIMS', 2),
		std::string("application/x-vnd.Be-elfexecutable\0", 35));
	EXPECT_EQ(ResourceData(GetParam(), 'APPV', 1), std::string(680, '\0'));
}

TEST_P(Resources, IconsAreTheDrawnArt)
{
	EXPECT_EQ(ResourceData(GetParam(), 'ICON', 101), ReadFile(std::string(ICON_DIR) + "/large.cmap8"));
	EXPECT_EQ(ResourceData(GetParam(), 'MICN', 101), ReadFile(std::string(ICON_DIR) + "/mini.cmap8"));
}

TEST_P(Resources, ListresPrintsTheSixRowsAndNothingElse)
{
	ProgramRun result = RunProgram({ LISTRES_PATH, GetParam() });
	EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
	EXPECT_EQ(result.output,
		"'CSTR' 1 \"bf.cpp\" " + std::to_string(ReadFile(TEMPLATE_PATH).size() + 1) + "\n"
		"'MIMS' 1 \"BEOS:APP_SIG\" 35\n"
		"'MIMS' 2 \"BEOS:TYPE\" 35\n"
		"'APPV' 1 \"BEOS:APP_VERSION\" 680\n"
		"'ICON' 101 \"BEOS:L:STD_ICON\" 1024\n"
		"'MICN' 101 \"BEOS:M:STD_ICON\" 256\n");
}

INSTANTIATE_TEST_SUITE_P(Carriers, Resources, testing::ValuesIn(ResourceCarriers()),
	[](const testing::TestParamInfo<std::string>& info) {
		// Test names may hold letters, digits and underscores, so a file named tapesmith-build
		// gives tapesmithbuild.
		std::string name = std::filesystem::path(info.param).filename().string();
		std::erase(name, '-');
		return name;
	});

// The README's listing is what listres prints for the app as it is built, so
// an edited template that changes its size shows up here.
TEST(Readme, ShowsTheResourceListingListresPrints)
{
	ProgramRun listing = RunProgram({ LISTRES_PATH, BuiltProgram("tapesmith") });
	ASSERT_EQ(listing.exitStatus, 0) << listing.errorOutput;
	std::string block;
	// Indents each line by four spaces, as a Markdown code block does, and keeps its line feed.
	// The README must therefore hold the rows unbroken and in the same order.
	for (size_t start = 0, end; (end = listing.output.find('\n', start)) != std::string::npos;
			start = end + 1) {
		block += "    " + listing.output.substr(start, end + 1 - start);
	}
	EXPECT_NE(ReadFile(SourceFolder() + "/README.md").find(block), std::string::npos)
		<< "README.md should show listres's listing:\n" << block;
}

// An edited template keeps its type and name; its id plays no part in the
// lookup the build makes.
TEST(Template, IsFoundByTypeAndNameWhateverItsId)
{
	ScratchFolder scratch;
	std::string program = scratch / "program";
	// The bytes of listres serve as an executable to attach to; working on a copy leaves the built
	// tool as it was.
	WriteFile(program, ReadFile(LISTRES_PATH));
	WriteFile(scratch / "edited.cpp", "// edited\n");
	WriteFile(scratch / "edited.rdef", "'CSTR' 7 \"bf.cpp\" text edited.cpp\n");
	ProgramRun attach = RunProgram({ ATTACHRES_PATH, scratch / "edited.rdef", program });
	ASSERT_EQ(attach.exitStatus, 0) << attach.errorOutput;

	BFile file(program.c_str(), B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&file, false), B_OK);
	// Asks by name, so the id 7 given in the rdef has no influence on the result.
	const char* text = static_cast<const char*>(
		resources.LoadResource(B_STRING_TYPE, "bf.cpp", NULL));
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text, "// edited\n");
}

// The signature has one definition, in the build; a literal copy in a source
// file could drift from the resource unnoticed.
TEST(Signature, NoSourceFileSpellsItOut)
{
	// The tests folder is not in the list, since the expectation above spells the signature out.
	for (const char* folder : { "tapesmith", "tools", "platform" }) {
		for (const auto& entry : std::filesystem::recursive_directory_iterator(
				std::filesystem::path(SourceFolder()) / folder)) {
			std::string extension = entry.path().extension().string();
			if (extension != ".cpp" && extension != ".h")
				continue;
			EXPECT_EQ(ReadFile(entry.path().string()).find(kAppSignature), std::string::npos)
				<< entry.path() << " spells out the signature; use kAppSignature from AppSignature.h";
		}
	}
}

}	// namespace
