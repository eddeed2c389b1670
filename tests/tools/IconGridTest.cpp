// SPDX-License-Identifier: MIT
// icongrid turning pixel art into CMAP8 icons, and its errors.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const kLegend = "colour . transparent\ncolour R #ff0000 red\n";

ProgramRun
RunIcongrid(const ScratchFolder& dir, const std::string& source)
{
	WriteFile(dir.Path() + "/icons.txt", source);
	return RunProgram({ ICONGRID_PATH, dir.Path() + "/icons.txt", dir.Path() });
}

TEST(IconGrid, WritesOneCmap8FilePerGrid)
{
	ScratchFolder dir;
	ProgramRun result = RunIcongrid(dir, std::string("# comment\n") + kLegend
		+ "\nicon small 2\n.R\nR.\n\nicon one 1\nR\n");
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
	// One byte per pixel, row by row: '.' gives 0xff and R gives 0xb4, so .R over R. is ff b4 b4
	// ff.
	EXPECT_EQ(ReadFile(dir.Path() + "/small.cmap8"), std::string("\xff\xb4\xb4\xff", 4));
	EXPECT_EQ(ReadFile(dir.Path() + "/one.cmap8"), "\xb4");
}

TEST(IconGrid, RejectsFaultyArtWithTheLineAndTheReason)
{
	struct Case {
		const char* body;
		const char* message;
	};
	const Case cases[] = {
		{ "icon a 2\n.R\nR\n", "icons.txt:5: row has 1 pixels, icon a needs 2" },
		{ "icon a 2\n.R\nRx\n", "icons.txt:5: 'x' has no colour line" },
		{ "icon a 2\n.R\n", "icons.txt:4: icon a ends before its last row" },
		{ "colour x #ff1100\n", "icons.txt:3: #ff1100 is not in the system colour map (nearest is #ff0000)" },
		{ "colour x red\n", "icons.txt:3: 'red' is neither #rrggbb nor transparent" },
		{ "colour R #000000\n", "icons.txt:3: 'R' has a colour already" },
		{ "colour # #000000\n", "icons.txt:3: a colour key is one character other than '#'" },
		{ "icon a\n", "icons.txt:3: expected 'icon NAME SIZE'" },
		{ "pixels\n", "icons.txt:3: expected a colour or icon line, not 'pixels'" },
		{ "", "icons.txt:2: holds no icon" },
	};
	for (const Case& faulty : cases) {
		ScratchFolder dir;
		ProgramRun result = RunIcongrid(dir, std::string(kLegend) + faulty.body);
		EXPECT_EQ(result.exitStatus, 1) << faulty.body;
		EXPECT_NE(result.errorOutput.find(faulty.message), std::string::npos)
			<< "expected \"" << faulty.message << "\" in: " << result.errorOutput;
	}
}

}	// namespace
