// SPDX-License-Identifier: MIT
// `make package` (scripts/build-package) with a tool it needs hidden: it stops
// before building, with a sentence naming the Debian package that brings it.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A folder for PATH with a link to every program of the system's folders but
// hidden, so the script finds everything else that is installed.
void
LinkProgramsBut(const std::string& folder, const std::string& hidden)
{
	for (const char* system : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
		std::error_code error;
		for (const fs::directory_entry& entry : fs::directory_iterator(system, error)) {
			std::string name = entry.path().filename();
			if (name != hidden && !fs::exists(fs::symlink_status(folder + "/" + name)))
				fs::create_symlink(entry.path(), folder + "/" + name);
		}
	}
}

TEST(BuildPackage, AMissingToolStopsItBeforeBuildingAndNamesItsPackage)
{
	const struct {
		const char* tool;
		const char* package;
	} cases[] = {
		{"dpkg-shlibdeps", "dpkg-dev"},
		{"dh", "debhelper"},
		{"lintian", "lintian"},
		{"hardening-check", "devscripts"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.tool);
		ScratchFolder scratch;
		fs::create_directory(scratch / "bin");
		LinkProgramsBut(scratch / "bin", testCase.tool);
		ProgramRun run = RunProgram({"/usr/bin/env", "PATH=" + scratch / "bin", "/bin/sh",
			SourceFolder() + "/scripts/build-package", scratch / "out"});
		EXPECT_EQ(run.exitStatus, 1);
		EXPECT_NE(run.errorOutput.find(std::string("build-package: ") + testCase.tool
			+ " is not installed; it comes with the Debian package " + testCase.package + ".\n"),
			std::string::npos) << run.errorOutput;
		EXPECT_NE(run.errorOutput.find("build-package: nothing was built; 'make package-deps' "
			"installs what is missing.\n"), std::string::npos) << run.errorOutput;
		EXPECT_EQ(run.output.find("passed"), std::string::npos) << run.output;
		EXPECT_FALSE(Exists(scratch / "out")) << "it went on to build";
	}
}

}	// namespace
