// The mapping of the fixed "/boot" paths, the private work folder and the
// tools' environment.

#include "TestSupport.h"

#include <BootPath.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

class BootPathTest : public testing::Test {
protected:
	BootPathTest()
	{
		for (const char* name : {"HOME", "XDG_CACHE_HOME", "TAPESMITH_BOOT", "PATH",
				"CPLUS_INCLUDE_PATH"}) {
			const char* value = getenv(name);
			fSaved.emplace_back(name, value != NULL ? std::optional<std::string>(value)
				: std::nullopt);
		}
		setenv("HOME", "/h/me", 1);
		setenv("XDG_CACHE_HOME", "/c", 1);
		unsetenv("TAPESMITH_BOOT");
	}

	~BootPathTest() override
	{
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
	}

	std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST_F(BootPathTest, MapsFixedPathsOntoTheHost)
{
	const std::string helpers = helper_program_folder();
	const struct {
		const char* path;
		std::string host;
	} cases[] = {
		{"/boot/var/tmp", "/c/tapesmith/tmp"},
		{"/boot/var/tmp/bf.cpp", "/c/tapesmith/tmp/bf.cpp"},
		{"/boot/home", "/h/me"},
		{"/boot/home/bf.h", "/h/me/bf.h"},
		{"/boot/home/config/bin/filedlg", helpers + "/filedlg"},
		{"/boot/homer", "/c/tapesmith/boot/homer"},
		{"/boot/var/tmpx", "/c/tapesmith/boot/var/tmpx"},
		{"/boot", "/c/tapesmith/boot"},
		{"/bootleg/x", "/bootleg/x"},
		{"/etc/passwd", "/etc/passwd"},
		{"boot/home", "boot/home"},
	};
	for (const auto& testCase : cases)
		EXPECT_EQ(boot_path(testCase.path), testCase.host) << testCase.path;
}

TEST_F(BootPathTest, CacheFolderFollowsXdgOrHome)
{
	unsetenv("XDG_CACHE_HOME");
	EXPECT_EQ(boot_path("/boot/var/tmp"), "/h/me/.cache/tapesmith/tmp");
	setenv("XDG_CACHE_HOME", "relative/cache", 1);
	EXPECT_EQ(boot_path("/boot/var/tmp"), "/h/me/.cache/tapesmith/tmp");
}

TEST_F(BootPathTest, TapesmithBootMapsLiterally)
{
	setenv("TAPESMITH_BOOT", "/t", 1);
	EXPECT_EQ(boot_path("/boot/var/tmp/bf-work"), "/t/var/tmp/bf-work");
	EXPECT_EQ(boot_path("/boot/home/config/bin"), "/t/home/config/bin");
	EXPECT_EQ(boot_path("/boot"), "/t");
	EXPECT_EQ(boot_path("/usr/bin"), "/usr/bin");
}

TEST_F(BootPathTest, BuildTreeFindsHelpersAndHeadersInTheTrees)
{
	EXPECT_EQ(helper_program_folder(), BuildFolder());
	EXPECT_EQ(platform_header_folder(), SourceFolder() + "/platform/headers");
}

TEST_F(BootPathTest, InstalledCopyFindsHelpersBesideItsPrefix)
{
	ScratchFolder scratch;
	std::string prefix = scratch / "prefix";
	std::filesystem::create_directories(prefix + "/bin");
	std::filesystem::create_directories(prefix + "/lib/tapesmith/bin");
	std::filesystem::copy_file(BuildFolder() + "/bootpath-probe", prefix + "/bin/probe");

	ProgramRun run = RunProgram({prefix + "/bin/probe"});
	EXPECT_EQ(run.output, prefix + "/lib/tapesmith/bin\n" + prefix + "/include/tapesmith\n");
}

TEST_F(BootPathTest, ToolsSeeHelpersFirstAndThePlatformHeaders)
{
	setenv("PATH", "/usr/bin:/bin", 1);
	unsetenv("CPLUS_INCLUDE_PATH");
	std::vector<std::string> environment = tool_environment();
	auto has = [&](const std::string& entry) {
		return std::find(environment.begin(), environment.end(), entry) != environment.end();
	};
	EXPECT_TRUE(has("PATH=" + helper_program_folder() + ":/usr/bin:/bin"));
	EXPECT_TRUE(has("CPLUS_INCLUDE_PATH=" + platform_header_folder()));
	EXPECT_TRUE(has("HOME=/h/me"));

	setenv("CPLUS_INCLUDE_PATH", "/mine", 1);
	environment = tool_environment();
	EXPECT_TRUE(has("CPLUS_INCLUDE_PATH=" + platform_header_folder() + ":/mine"));
	EXPECT_EQ(std::count_if(environment.begin(), environment.end(), [](const std::string& entry) {
		return entry.compare(0, 5, "PATH=") == 0;
	}), 1);
}

TEST(PrivateFolderTest, CreatesMissingFoldersPrivately)
{
	ScratchFolder scratch;
	std::string folder = scratch / "a/b/tmp";
	std::string error;
	ASSERT_EQ(prepare_private_folder(folder, &error), B_OK) << error;
	for (const std::string& path : {scratch / "a", scratch / "a/b", folder}) {
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
	}
	EXPECT_EQ(prepare_private_folder(folder, &error), B_OK) << "a second call: " << error;
}

TEST(PrivateFolderTest, RefusesFoldersOthersCouldControl)
{
	ScratchFolder scratch;
	std::string target = scratch / "target";
	mkdir(target.c_str(), 0700);
	ASSERT_EQ(symlink(target.c_str(), (scratch / "link").c_str()), 0);
	WriteFile(scratch / "file", "");
	mkdir((scratch / "shared").c_str(), 0700);
	chmod((scratch / "shared").c_str(), 0777);

	struct {
		std::string path;
		const char* reason;
	} cases[] = {
		{scratch / "link", "is a symbolic link"},
		{scratch / "file", "is not a folder"},
		{scratch / "shared", "can be written by other users"},
	};
	for (const auto& testCase : cases) {
		std::string error;
		EXPECT_NE(prepare_private_folder(testCase.path, &error), B_OK) << testCase.path;
		EXPECT_NE(error.find("The work folder " + testCase.path + " " + testCase.reason),
			std::string::npos) << error;
	}
}

TEST(PrivateFolderTest, RefusesAnotherUsersFolder)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can give a folder to another user";
	ScratchFolder scratch;
	std::string folder = scratch / "theirs";
	mkdir(folder.c_str(), 0700);
	ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
	std::string error;
	EXPECT_NE(prepare_private_folder(folder, &error), B_OK);
	EXPECT_EQ(error, "The work folder " + folder + " belongs to another user.");
}

}	// namespace
