/*
 * Installs the built tree with CMake and checks the result from outside, as a user of the
 * installed copy would meet it. Each test runs the install helper into a prefix of its own and
 * looks at the command's failure text and exit status before the files. The first two compare the
 * layout and the paths written into the desktop entry, without and with a staging folder. The last
 * one hides the source and build trees and has the installed builder compile and run a program,
 * which shows that nothing still depends on them.
 */
#include "AppResources.h"
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

CommandResult
install(const std::string& prefix, const std::string& destdir = "")
{
	// Running through env sets DESTDIR for the one command only and leaves the test process's
	// environment alone. Without a staging folder, env just starts cmake.
	std::vector<std::string> command = { "env" };
	if (!destdir.empty())
		command.push_back("DESTDIR=" + destdir);
	for (const char* word : { CMAKE_COMMAND, "--install", BINARY_DIR, "--prefix" })
		command.push_back(word);
	command.push_back(prefix);
	return run_command(command, 120);
}

TEST(Install, LaysOutProgramsHelpersHeadersAndDesktopFiles)
{
	TempDir prefix;
	CommandResult result = install(prefix.Path());
	ASSERT_EQ(result.failure, "");
	ASSERT_EQ(result.status, 0) << result.errors;

	for (const char* file : {
			"bin/tapesmith-build",
			"lib/tapesmith/bin/opsift",
			"lib/tapesmith/bin/mimeset",
			"include/tapesmith/File.h",
			"include/tapesmith/SupportDefs.h",
			"share/icons/hicolor/16x16/apps/tapesmith.png",
			"share/icons/hicolor/32x32/apps/tapesmith.png",
			"share/icons/hicolor/128x128/apps/tapesmith.png" }) {
		EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/" + file)) << file << " is not installed";
	}
	// Installing copies the executable, so its attached resources are counted again in the copy.
	EXPECT_EQ(read_resources(prefix.Path() + "/bin/tapesmith-build").size(), 6u)
		<< "the installed tapesmith-build lost its resources";
	std::string entry = read_file(prefix.Path() + "/share/applications/tapesmith.desktop");
	// The newlines on both sides make this match a whole line, so a longer path or a different key
	// does not pass.
	EXPECT_NE(entry.find("\nExec=" + prefix.Path() + "/bin/tapesmith\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nIcon=tapesmith\n"), std::string::npos) << entry;
}

TEST(Install, DestdirStagesTheFilesButTheyNameTheRealPrefix)
{
	TempDir stage;
	// This folder must not exist on the host: its absence afterwards is what proves that the files
	// went to the stage.
	const std::string prefix = "/opt/tapesmith-staged";
	CommandResult result = install(prefix, stage.Path());
	ASSERT_EQ(result.failure, "");
	ASSERT_EQ(result.status, 0) << result.errors;
	EXPECT_FALSE(fs::exists(prefix)) << "DESTDIR was ignored";
	EXPECT_TRUE(fs::is_regular_file(stage.Path() + prefix + "/bin/tapesmith-build"));
	std::string entry = read_file(stage.Path() + prefix + "/share/applications/tapesmith.desktop");
	EXPECT_NE(entry.find("\nExec=" + prefix + "/bin/tapesmith\n"), std::string::npos) << entry;
}

// Hides the source and build trees in a mount namespace of its own, so that
// the installed copy can only use what was installed.
TEST(Install, InstalledCopyBuildsAProgramWithoutTheSourceTree)
{
	TempDir prefix;
	CommandResult installed = install(prefix.Path());
	ASSERT_EQ(installed.failure, "");
	ASSERT_EQ(installed.status, 0) << installed.errors;

	TempDir work;
	// The example is copied out beforehand, because the source tree is covered up by the time the
	// builder runs.
	write_file(work.Path() + "/hello.bf", read_file(std::string(SOURCE_DIR) + "/examples/hello.bf"));
	// Tries the namespace with a command that does nothing, so that a host which forbids it skips
	// the test instead of failing it.
	CommandResult probe = run_command({ "unshare", "--mount", "--propagation", "private", "true" });
	if (probe.status != 0)
		GTEST_SKIP() << "cannot make a mount namespace here (needs root): " << probe.errors;

	// $1 is the source tree, $2 the build tree, $3 the work folder and $4 the prefix. The build
	// tree is mounted over only if it still exists, since one inside the source tree vanished with
	// the first mount. The check for CMakeLists.txt stops the run if the hiding had no effect.
	const char* script =
		"mount -t tmpfs none \"$1\" || exit 1; "
		"if [ -e \"$2\" ]; then mount -t tmpfs none \"$2\" || exit 1; fi; "
		"[ ! -e \"$1/CMakeLists.txt\" ] || { echo 'the source tree is still visible' >&2; exit 1; }; "
		"TAPESMITH_BOOT=\"$3/boot\" exec \"$4/bin/tapesmith-build\" \"$3/hello.bf\" \"$3/hello\"";
	// Private propagation keeps the mounts inside the namespace, so the host's trees stay visible
	// to everyone else. The second sh fills $0, which makes the source tree $1.
	CommandResult built = run_command({ "unshare", "--mount", "--propagation", "private",
		"sh", "-c", script, "sh", SOURCE_DIR, BINARY_DIR, work.Path(), prefix.Path() }, 120);
	ASSERT_EQ(built.failure, "");
	ASSERT_EQ(built.status, 0) << built.output << built.errors;

	// Runs outside the namespace; the mounts ended with the build, but the program was written to
	// the work folder and remains.
	CommandResult ran = run_command({ work.Path() + "/hello" });
	ASSERT_EQ(ran.failure, "");
	EXPECT_EQ(ran.status, 0);
	EXPECT_EQ(ran.output, "Hello World!\n") << built.output << built.errors;
}

}	// namespace
