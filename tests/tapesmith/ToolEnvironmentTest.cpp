// SPDX-License-Identifier: MIT
// Where the build's tools are found, and the environment they run in.

#include "TestSupport.h"

#include <ToolEnvironment.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// The build tree is laid out as the prefix, so its programs, the tests among
// them, find what the build copied there.
TEST(ToolEnvironmentTest, BuildTreeProgramsFindHelpersAndHeadersInTheBuildTree)
{
	EXPECT_EQ(HelperProgramFolder(), BuildFolder() + "/" INSTALL_HELPERDIR);
	EXPECT_EQ(ProgramHeaderFolder(), BuildFolder() + "/" INSTALL_INCLUDEDIR);
	EXPECT_TRUE(std::filesystem::is_regular_file(HelperProgramFolder() + "/opsift"));
	EXPECT_TRUE(std::filesystem::is_regular_file(ProgramHeaderFolder() + "/File.h"));
}

// Copied anywhere (installed, or in a build folder moved elsewhere), with the
// build tree still in place, a program looks only beside its own folder.
TEST(ToolEnvironmentTest, ProgramsFindHelpersBesideTheirOwnFolder)
{
	ScratchFolder scratch;
	std::string prefix = scratch / "prefix";
	std::filesystem::create_directories(prefix + "/" INSTALL_BINDIR);
	std::filesystem::copy_file(TOOL_FOLDERS_PROBE, prefix + "/" INSTALL_BINDIR "/probe");

	ProgramRun run = RunProgram({prefix + "/" INSTALL_BINDIR "/probe"});
	EXPECT_EQ(run.output, prefix + "/" INSTALL_HELPERDIR "\n" + prefix + "/" INSTALL_INCLUDEDIR "\n");
}

TEST(ToolEnvironmentTest, ToolsSeeHelpersFirstAndTheProgramHeaders)
{
	std::vector<std::pair<const char*, std::optional<std::string>>> saved;
	for (const char* name : {"PATH", "CPLUS_INCLUDE_PATH"}) {
		const char* value = getenv(name);
		saved.emplace_back(name, value != NULL ? std::optional<std::string>(value) : std::nullopt);
	}
	setenv("PATH", "/usr/bin:/bin", 1);
	unsetenv("CPLUS_INCLUDE_PATH");
	std::vector<std::string> environment = ToolEnvironment();
	auto has = [&](const std::string& entry) {
		return std::find(environment.begin(), environment.end(), entry) != environment.end();
	};
	EXPECT_TRUE(has("PATH=" + HelperProgramFolder() + ":/usr/bin:/bin"));
	EXPECT_TRUE(has("CPLUS_INCLUDE_PATH=" + ProgramHeaderFolder()));
	EXPECT_TRUE(has(std::string("HOME=") + getenv("HOME")));

	setenv("CPLUS_INCLUDE_PATH", "/mine", 1);
	environment = ToolEnvironment();
	EXPECT_TRUE(has("CPLUS_INCLUDE_PATH=" + ProgramHeaderFolder() + ":/mine"));
	EXPECT_EQ(std::count_if(environment.begin(), environment.end(), [](const std::string& entry) {
		return entry.compare(0, 5, "PATH=") == 0;
	}), 1);

	for (const auto& [name, value] : saved) {
		if (value)
			setenv(name, value->c_str(), 1);
		else
			unsetenv(name);
	}
}

}	// namespace
