// SPDX-License-Identifier: MIT
// The mapping of the fixed "/boot" paths and the private work folder.

#include "TestSupport.h"

#include <BootPath.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

// Gives each test a known environment and puts the real one back afterwards. The mapping depends
// on process-wide state, namely environment variables and the helper folder, so a test may change
// either freely as long as the variable is in the constructor's list.
class BootPathTest : public testing::Test {
protected:
	BootPathTest()
	{
		for (const char* name : {"HOME", "XDG_CACHE_HOME", "TAPESMITH_BOOT", "PATH",
				"CPLUS_INCLUDE_PATH"}) {
			const char* value = getenv(name);
			// An unset variable is kept as nullopt and an empty one as an empty string, since the
			// destructor must unset the first and set the second.
			fSaved.emplace_back(name, value != NULL ? std::optional<std::string>(value)
				: std::nullopt);
		}
		// These folders need not exist: the tests that use them directly only compare the strings
		// boot_path returns.
		setenv("HOME", "/h/me", 1);
		setenv("XDG_CACHE_HOME", "/c", 1);
		unsetenv("TAPESMITH_BOOT");
		set_boot_helper_folder("/opt/helpers");
	}

	~BootPathTest() override
	{
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
		set_boot_helper_folder("");
	}

	std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

TEST_F(BootPathTest, MapsFixedPathsOntoTheHost)
{
	// Prefixes match whole path components, and the more specific rule wins.
	// "/boot/home/config/bin/filedlg" goes to the helper folder, but "/boot/home/config/binary"
	// only shares letters with that rule and falls back to the home one. Likewise "/boot/var/tmpx"
	// is not in the work folder and lands under "/c/tapesmith/boot". Paths outside "/boot", such
	// as "/bootleg/x" or the relative "boot/home", come back unchanged.
	const struct {
		const char* path;
		const char* host;
	} cases[] = {
		{"/boot/var/tmp", "/c/tapesmith/tmp"},
		{"/boot/var/tmp/bf.cpp", "/c/tapesmith/tmp/bf.cpp"},
		{"/boot/var/builds/Xy12", "/c/tapesmith/builds/Xy12"},
		{"/boot/home", "/h/me"},
		{"/boot/home/bf.h", "/h/me/bf.h"},
		{"/boot/home/config/bin/filedlg", "/opt/helpers/filedlg"},
		{"/boot/home/config/binary", "/h/me/config/binary"},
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
	// A relative XDG_CACHE_HOME counts as unset, so the result is the same as above, below HOME.
	setenv("XDG_CACHE_HOME", "relative/cache", 1);
	EXPECT_EQ(boot_path("/boot/var/tmp"), "/h/me/.cache/tapesmith/tmp");
}

TEST_F(BootPathTest, HelperFolderFollowsHomeUntilAProgramNamesIt)
{
	// An empty name withdraws the helper folder, and the path is then mapped like any other below
	// "/boot/home".
	set_boot_helper_folder("");
	EXPECT_EQ(boot_path("/boot/home/config/bin/filedlg"), "/h/me/config/bin/filedlg");
}

TEST_F(BootPathTest, TapesmithBootMapsLiterally)
{
	// With this variable set, "/boot" is simply replaced by its value. The special places for
	// home, cache and helpers no longer apply, although the fixture has set all three.
	setenv("TAPESMITH_BOOT", "/t", 1);
	EXPECT_EQ(boot_path("/boot/var/tmp/bf-work"), "/t/var/tmp/bf-work");
	EXPECT_EQ(boot_path("/boot/home/config/bin"), "/t/home/config/bin");
	EXPECT_EQ(boot_path("/boot"), "/t");
	EXPECT_EQ(boot_path("/usr/bin"), "/usr/bin");
}

// The work folder below a cache base of the test's own.
class PrivateFolderTest : public BootPathTest {
protected:
	PrivateFolderTest()
	{
		// The base has to exist beforehand, because prepare_private_folder refuses a missing one.
		// The variable changed next was already saved by BootPathTest, whose destructor restores
		// it.
		mkdir(Base().c_str(), 0700);
		setenv("XDG_CACHE_HOME", Base().c_str(), 1);
	}

	std::string Base() const { return fScratch / "cache"; }
	// Asks boot_path anew on each call, so the result follows whatever XDG_CACHE_HOME or HOME a
	// test has set by then.
	std::string Work() const { return boot_path("/boot/var/tmp"); }

	ScratchFolder fScratch;
};

TEST_F(PrivateFolderTest, CreatesMissingFoldersPrivatelyAndOpensTheLast)
{
	int folder = -1;
	std::string error;
	ASSERT_EQ(prepare_private_folder(Work(), &error, &folder), B_OK) << error;
	struct stat opened, named;
	// The same inode number shows that the descriptor handed back is the folder now at that path.
	// The descriptor is the caller's to close.
	ASSERT_EQ(fstat(folder, &opened), 0);
	close(folder);
	ASSERT_EQ(stat(Work().c_str(), &named), 0);
	EXPECT_EQ(opened.st_ino, named.st_ino);
	for (const std::string& path : {Base() + "/tapesmith", Work()}) {
		struct stat info;
		ASSERT_EQ(stat(path.c_str(), &info), 0);
		// The mask drops the file type bits, leaving only the permissions to compare.
		EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
	}
	EXPECT_EQ(prepare_private_folder(Work(), &error), B_OK) << "a second call: " << error;
}

// A folder others may write above the base is safe with the sticky bit, as
// /tmp is: they cannot rename what is not theirs.
TEST_F(PrivateFolderTest, BaseBelowAStickyFolderIsAccepted)
{
	std::string shared = fScratch / "shared";
	mkdir(shared.c_str(), 0700);
	// The mode is set by chmod because the umask would take bits away from the one given to mkdir.
	chmod(shared.c_str(), 01777);
	mkdir((shared + "/cache").c_str(), 0700);
	setenv("XDG_CACHE_HOME", (shared + "/cache").c_str(), 1);
	std::string error;
	EXPECT_EQ(prepare_private_folder(Work(), &error), B_OK) << error;
	EXPECT_TRUE(Exists(shared + "/cache/tapesmith/tmp"));
}

// A cache path whose folders above the base are longer than the system takes
// in one name says so.
TEST_F(PrivateFolderTest, TooLongACachePathSaysSo)
{
	// Made one folder at a time, as no call takes the whole path.
	std::string base = fScratch.Path();
	int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	// Each round adds 201 characters, and every single name stays within the usual limit of 255.
	// The loop ends above PATH_MAX + 250, so the path without its last folder is still longer than
	// PATH_MAX + 49: the part above the base is too long by itself.
	while (base.size() <= PATH_MAX + 250 && folder >= 0) {
		std::string part(200, 'd');
		base += "/" + part;
		mkdirat(folder, part.c_str(), 0700);
		int next = openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		close(folder);
		folder = next;
	}
	// A failed openat leaves -1 here and ends the loop early, which would make the path too short
	// for the test to mean anything.
	ASSERT_GE(folder, 0);
	close(folder);
	setenv("XDG_CACHE_HOME", base.c_str(), 1);
	std::string error;
	EXPECT_NE(prepare_private_folder(Work(), &error), B_OK);
	EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
}

// Every folder of the chain that someone else could steer is refused with a
// sentence naming it, and nothing is made through it or outside the chain.
TEST_F(PrivateFolderTest, RefusesAChainOthersCouldSteer)
{
	std::string elsewhere = fScratch / "elsewhere";
	std::string open = fScratch / "open";
	std::string tapesmith = Base() + "/tapesmith";
	// Each plant spoils one thing in a freshly made chain, and message is the beginning of the
	// expected error. The sticky bit helps only above the base: a base of mode 01777 is refused
	// all the same.
	const struct {
		const char* name;
		std::function<void()> plant;
		std::string message;
	} cases[] = {
		{"work folder is a link", [&] {
			mkdir(tapesmith.c_str(), 0700);
			symlink(elsewhere.c_str(), (tapesmith + "/tmp").c_str());
		}, "The work folder " + tapesmith + "/tmp is a symbolic link"},
		{"parent is a link", [&] { symlink(elsewhere.c_str(), tapesmith.c_str()); },
			"The folder " + tapesmith + " is a symbolic link"},
		{"work folder is a file", [&] {
			mkdir(tapesmith.c_str(), 0700);
			WriteFile(tapesmith + "/tmp", "");
		}, "The work folder " + tapesmith + "/tmp is not a folder."},
		{"work folder open to all", [&] {
			mkdir(tapesmith.c_str(), 0700);
			mkdir((tapesmith + "/tmp").c_str(), 0700);
			chmod((tapesmith + "/tmp").c_str(), 0777);
		}, "The work folder " + tapesmith + "/tmp can be written by other users."},
		{"parent open to its group", [&] {
			mkdir(tapesmith.c_str(), 0700);
			// Write permission for the group alone is enough to be refused.
			chmod(tapesmith.c_str(), 0770);
		}, "The folder " + tapesmith + " can be written by other users."},
		{"base open to all", [&] { chmod(Base().c_str(), 01777); },
			"The folder " + Base() + " can be written by other users."},
		{"base is a link", [&] {
			// The link is not among the folders cleared for each round, and symlink fails if the
			// name is already taken.
			unlink((fScratch / "link").c_str());
			symlink(Base().c_str(), (fScratch / "link").c_str());
			setenv("XDG_CACHE_HOME", (fScratch / "link").c_str(), 1);
		}, "The folder " + fScratch / "link" + " is a symbolic link, which a build does not follow; "
			"set XDG_CACHE_HOME to the folder it names."},
		{"a folder above the base open to all", [&] {
			mkdir(open.c_str(), 0700);
			chmod(open.c_str(), 0777);
			mkdir((open + "/cache").c_str(), 0700);
			setenv("XDG_CACHE_HOME", (open + "/cache").c_str(), 1);
		}, "The folder " + open + " can be written by other users and has no sticky bit, so they "
			"could put a folder of their own in place of " + open + "/cache; "},
		{"missing cache base", [&] { setenv("XDG_CACHE_HOME", "/nonexistent/x", 1); },
			"The folder /nonexistent/x does not exist; set XDG_CACHE_HOME to a folder of your own."},
		{"cache base is the root", [&] { setenv("XDG_CACHE_HOME", "/", 1); },
			"The folder / is the root folder, where no cache of yours is made; set XDG_CACHE_HOME to "
			"a folder of your own."},
		{"missing home", [&] {
			// HOME is consulted only when XDG_CACHE_HOME is unset, so both steps are needed to
			// reach the messages about the home folder.
			unsetenv("XDG_CACHE_HOME");
			setenv("HOME", "/nonexistent/x", 1);
		}, "The home folder /nonexistent/x does not exist; set HOME to your home folder, or "
			"XDG_CACHE_HOME to a folder of your own."},
		{"home is the root", [&] {
			unsetenv("XDG_CACHE_HOME");
			setenv("HOME", "/", 1);
		}, "The home folder / is the root folder, where no cache of yours is made; set HOME to "
			"your home folder, or XDG_CACHE_HOME to a folder of your own."},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// Every round starts with an empty base and an empty elsewhere, so no case sees what an
		// earlier one planted. HOME is not reset: the cases that depend on it set it themselves,
		// and the others have XDG_CACHE_HOME.
		std::filesystem::remove_all(Base());
		std::filesystem::remove_all(elsewhere);
		std::filesystem::remove_all(open);
		mkdir(Base().c_str(), 0700);
		mkdir(elsewhere.c_str(), 0700);
		setenv("XDG_CACHE_HOME", Base().c_str(), 1);
		testCase.plant();

		std::string error;
		EXPECT_NE(prepare_private_folder(Work(), &error), B_OK);
		// Only the beginning is compared, as some messages go on with advice that the table leaves
		// out. If the error is shorter, substr returns all of it and the comparison fails.
		EXPECT_EQ(error.substr(0, testCase.message.size()), testCase.message);
		// Links in the cases point to elsewhere, so an entry in it would mean a folder was made
		// through a link. The checks after it look for folders made in a missing base or directly
		// below the root.
		EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{});
		EXPECT_FALSE(Exists("/nonexistent"));
		EXPECT_FALSE(Exists("/tapesmith"));
		EXPECT_FALSE(Exists("/.cache/tapesmith"));
	}
}

TEST_F(PrivateFolderTest, RefusesAChainWithAnotherUsersFolder)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can give a folder to another user";
	struct passwd* nobody = getpwnam("nobody");
	ASSERT_NE(nobody, nullptr);
	std::string tapesmith = Base() + "/tapesmith";
	for (const std::string& foreign : {Base(), tapesmith, tapesmith + "/tmp"}) {
		SCOPED_TRACE(foreign);
		// Rebuilding the chain each time leaves exactly one folder with the other owner, so the
		// error can only be about that one.
		std::filesystem::remove_all(Base());
		std::filesystem::create_directories(tapesmith + "/tmp");
		ASSERT_EQ(chown(foreign.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
		std::string error;
		EXPECT_NE(prepare_private_folder(Work(), &error), B_OK);
		// Only the last folder of the chain is called "The work folder"; the base and the folder
		// between are plain "The folder".
		EXPECT_EQ(error, (foreign == Work() ? "The work folder " : "The folder ") + foreign
			+ " belongs to another user.");
	}

	// Above the base, whoever owns a folder can rename what is in it.
	std::filesystem::remove_all(Base());
	std::string above = fScratch / "theirs";
	std::filesystem::create_directories(above + "/cache");
	// Only the upper folder is given away. The cache folder inside it keeps its owner, so the
	// refusal has to come from looking above the base.
	ASSERT_EQ(chown(above.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
	setenv("XDG_CACHE_HOME", (above + "/cache").c_str(), 1);
	std::string error;
	EXPECT_NE(prepare_private_folder(Work(), &error), B_OK);
	// rfind with position 0 can match only at the start, so this checks how the message begins and
	// leaves the advice after the semicolon open.
	EXPECT_EQ(error.rfind("The folder " + above + " belongs to another user, so they could put a "
		"folder of their own in place of " + above + "/cache;", 0), 0u) << error;
}

}	// namespace
