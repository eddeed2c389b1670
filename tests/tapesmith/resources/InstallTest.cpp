// The installed layout: programs, helpers, headers and desktop files, and
// a build that runs from it.
#include "AppResources.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

ProgramRun
install(const std::string& prefix, const std::string& destdir = "")
{
	std::vector<std::string> command = { "env" };
	if (!destdir.empty())
		command.push_back("DESTDIR=" + destdir);
	command.insert(command.end(), { CMAKE_COMMAND, "--install", BuildFolder(), "--prefix", prefix });
	return RunProgram(command, "", 100);
}

TEST(Install, LaysOutProgramsHelpersHeadersAndDesktopFiles)
{
	ScratchFolder prefix;
	ProgramRun result = install(prefix.Path());
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;

	for (const char* file : {
			"bin/tapesmith",
			"bin/tapesmith-build",
			"lib/tapesmith/bin/opsift",
			"lib/tapesmith/bin/mimeset",
			"lib/tapesmith/bin/filedlg",
			"include/tapesmith/File.h",
			"include/tapesmith/SupportDefs.h",
			"share/icons/hicolor/16x16/apps/tapesmith.png",
			"share/icons/hicolor/32x32/apps/tapesmith.png",
			"share/icons/hicolor/128x128/apps/tapesmith.png" }) {
		EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/" + file)) << file << " is not installed";
	}
	for (const char* program : { "tapesmith", "tapesmith-build" }) {
		EXPECT_EQ(ReadResources(prefix.Path() + "/bin/" + program).size(), 6u)
			<< "the installed " << program << " lost its resources";
	}
	std::string entry = ReadFile(prefix.Path() + "/share/applications/tapesmith.desktop");
	EXPECT_NE(entry.find("\nExec=" + prefix.Path() + "/bin/tapesmith\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nIcon=tapesmith\n"), std::string::npos) << entry;
}

TEST(Install, DestdirStagesTheFilesButTheyNameTheRealPrefix)
{
	ScratchFolder stage;
	const std::string prefix = "/opt/tapesmith-staged";
	ProgramRun result = install(prefix, stage.Path());
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
	EXPECT_FALSE(fs::exists(prefix)) << "DESTDIR was ignored";
	EXPECT_TRUE(fs::is_regular_file(stage.Path() + prefix + "/bin/tapesmith-build"));
	std::string entry = ReadFile(stage.Path() + prefix + "/share/applications/tapesmith.desktop");
	EXPECT_NE(entry.find("\nExec=" + prefix + "/bin/tapesmith\n"), std::string::npos) << entry;
}

// Hides the source and build trees in a mount namespace of its own, so that
// the installed copy can only use what was installed.
TEST(Install, InstalledCopyBuildsAProgramWithoutTheSourceTree)
{
	ScratchFolder prefix;
	ProgramRun installed = install(prefix.Path());
	ASSERT_EQ(installed.exitStatus, 0) << installed.errorOutput;

	ScratchFolder work;
	WriteFile(work.Path() + "/hello.bf", ReadFile(SourceFolder() + "/examples/hello.bf"));
	ProgramRun probe = RunProgram({ "unshare", "--mount", "--propagation", "private", "true" });
	if (probe.exitStatus != 0)
		GTEST_SKIP() << "cannot make a mount namespace here (needs root): " << probe.errorOutput;

	const char* script =
		"mount -t tmpfs none \"$1\" || exit 1; "
		"if [ -e \"$2\" ]; then mount -t tmpfs none \"$2\" || exit 1; fi; "
		"[ ! -e \"$1/CMakeLists.txt\" ] || { echo 'the source tree is still visible' >&2; exit 1; }; "
		"TAPESMITH_BOOT=\"$3/boot\" exec \"$4/bin/tapesmith-build\" \"$3/hello.bf\" \"$3/hello\"";
	ProgramRun built = RunProgram({ "unshare", "--mount", "--propagation", "private",
		"sh", "-c", script, "sh", SourceFolder(), BuildFolder(), work.Path(), prefix.Path() }, "", 100);
	ASSERT_EQ(built.exitStatus, 0) << built.output << built.errorOutput;

	ProgramRun ran = RunProgram({ work.Path() + "/hello" });
	EXPECT_EQ(ran.exitStatus, 0);
	EXPECT_EQ(ran.output, "Hello World!\n") << built.output << built.errorOutput;
}

}	// namespace
