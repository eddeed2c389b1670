// SPDX-License-Identifier: MIT
// The installed layout: programs, helpers, headers and desktop files, and
// a build that runs from it.
#include "AppResources.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Installs the build with CMake into scratch folders and examines the result as a user's system
// would meet it. Each test calls Install first and stops if that fails, since the later checks
// read the installed files. From there the tests look at the file layout and the programs' bytes,
// run the desktop validators and a MIME lookup, or compile an example while the source and build
// trees are hidden by mounts. ScratchFolder supplies the prefix, the stage and the work folders,
// so the tests share no state of their own.
ProgramRun
Install(const std::string& prefix, const std::string& destdir = "")
{
	// env accepts NAME=value words ahead of the command, so DESTDIR has to be added before cmake.
	// With no destdir, env just runs cmake.
	std::vector<std::string> command = { "env" };
	if (!destdir.empty())
		command.push_back("DESTDIR=" + destdir);
	command.insert(command.end(), { CMAKE_COMMAND, "--install", BuildFolder(), "--prefix", prefix });
	return RunProgram(command, "", 100);
}

TEST(Install, LaysOutProgramsHelpersHeadersAndDesktopFiles)
{
	ScratchFolder prefix;
	ProgramRun result = Install(prefix.Path());
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;

	for (const std::string file : {
			"bin/tapesmith",
			"bin/tapesmith-build",
			INSTALL_HELPERDIR "/opsift",
			INSTALL_HELPERDIR "/mimeset",
			INSTALL_HELPERDIR "/toolkeeper",
			INSTALL_HELPERDIR "/filedlg",
			INSTALL_INCLUDEDIR "/File.h",
			INSTALL_INCLUDEDIR "/SupportDefs.h",
			"share/icons/hicolor/16x16/apps/tapesmith.png",
			"share/icons/hicolor/32x32/apps/tapesmith.png",
			"share/icons/hicolor/48x48/apps/tapesmith.png",
			"share/icons/hicolor/64x64/apps/tapesmith.png",
			"share/icons/hicolor/128x128/apps/tapesmith.png",
			"share/icons/hicolor/scalable/apps/tapesmith.svg",
			"share/man/man1/tapesmith.1.gz",
			"share/man/man1/tapesmith-build.1.gz",
			"share/mime/packages/" APP_ID ".xml",
			"share/metainfo/" APP_ID ".metainfo.xml",
			"share/doc/tapesmith/LICENSE" }) {
		EXPECT_TRUE(fs::is_regular_file(prefix.Path() + "/" + file)) << file << " is not installed";
	}
	for (const char* program : { "tapesmith", "tapesmith-build" }) {
		std::string installed = ReadFile(prefix.Path() + "/bin/" + program);
		// Installing rewrites or copies the executable, and resources attached to it have to come
		// through that step; six is the full set.
		EXPECT_EQ(ReadResources(prefix.Path() + "/bin/" + program).size(), 6u)
			<< "the installed " << program << " lost its resources";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
		// (A sanitizer records each global's source file for its reports;
		// such builds are for testing and never installed.)
		for (const std::string& tree : { SourceFolder(), BuildFolder() }) {
			// A path into either tree would tie the installed program to folders that need not
			// exist where it runs.
			EXPECT_EQ(installed.find(tree), std::string::npos)
				<< "the installed " << program << " names " << tree;
		}
#endif
	}
	std::string entry = ReadFile(prefix.Path() + "/share/applications/" APP_ID ".desktop");
	// The line feeds on both sides make this match the whole line: "Exec=tapesmith %f" would not
	// pass.
	EXPECT_NE(entry.find("\nExec=tapesmith\n"), std::string::npos) << entry;
	EXPECT_NE(entry.find("\nIcon=tapesmith\n"), std::string::npos) << entry;
}

TEST(Install, DestdirStagesTheFilesUnderTheStage)
{
	ScratchFolder stage;
	// This path must not exist on the machine running the test, because its absence afterwards is
	// what shows that DESTDIR took effect.
	const std::string prefix = "/opt/tapesmith-staged";
	ProgramRun result = Install(prefix, stage.Path());
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
	EXPECT_FALSE(fs::exists(prefix)) << "DESTDIR was ignored";
	// The prefix is absolute, so it is appended to the stage as it stands: the stage path, then
	// /opt/tapesmith-staged, then /bin.
	EXPECT_TRUE(fs::is_regular_file(stage.Path() + prefix + "/bin/tapesmith-build"));
	EXPECT_TRUE(fs::is_regular_file(stage.Path() + prefix + "/share/applications/" APP_ID ".desktop"));
}

// The desktop entry and the AppStream file pass their validators, and the
// installed type names BF sources for a desktop that reads the prefix.
TEST(Install, DesktopFilesValidateAndTheTypeNamesBFSources)
{
	ScratchFolder prefix;
	ProgramRun result = Install(prefix.Path());
	ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
	const std::string share = prefix.Path() + "/share";

	for (const std::vector<std::string>& validate : {
			std::vector<std::string>{ "desktop-file-validate", share + "/applications/" APP_ID ".desktop" },
			std::vector<std::string>{ "appstreamcli", "validate", "--no-net", "--pedantic",
				share + "/metainfo/" APP_ID ".metainfo.xml" } }) {
		ProgramRun run = RunProgram(validate, "", 60);
		EXPECT_EQ(run.exitStatus, 0) << validate[0] << ":\n" << run.output << run.errorOutput;
		// A warning on standard error fails the test even when the validator exits with 0.
		EXPECT_EQ(run.errorOutput, "") << validate[0];
	}
	// The app reads no arguments, so it opens no file a desktop would hand it.
	EXPECT_EQ(ReadFile(share + "/metainfo/" APP_ID ".metainfo.xml").find("<mediatype>"),
		std::string::npos) << "the AppStream file claims a type the app cannot open";
	EXPECT_EQ(ReadFile(share + "/applications/" APP_ID ".desktop").find("MimeType="),
		std::string::npos);

	// Turns the installed XML package into the database that gio reads, so it must run before the
	// queries below.
	ProgramRun cache = RunProgram({ "update-mime-database", share + "/mime" }, "", 60);
	ASSERT_EQ(cache.exitStatus, 0) << cache.errorOutput;
	ScratchFolder sources;
	const struct {
		const char* name;
		const char* type;
	} cases[] = {
		{ "hello.bf", "text/x-bf" },
		{ "hello.b", "text/x-bf" },
		{ "hello.txt", "text/plain" },
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// The content is the same in each case, so the name alone decides: hello.txt has to stay
		// text/plain although it holds a BF program.
		WriteFile(sources.Path() + "/" + testCase.name, "++++++++[>++++<-]>.\n");
		// /usr/share adds the system's own types to those of the prefix, and the data home names a
		// folder that is not there, so types set up by the current user cannot change the answer.
		ProgramRun query = RunProgram({ "env", "XDG_DATA_DIRS=" + share + ":/usr/share",
			"XDG_DATA_HOME=" + sources.Path() + "/none", "gio", "info", "-a",
			"standard::content-type", sources.Path() + "/" + testCase.name }, "", 30);
		EXPECT_EQ(query.exitStatus, 0) << query.errorOutput;
		EXPECT_NE(query.output.find(std::string("standard::content-type: ") + testCase.type + "\n"),
			std::string::npos) << query.output;
	}
}

// Hides the source and build trees in a mount namespace of its own, so that
// an installed copy, or a build folder moved elsewhere (the build folder
// mounted at another place), can only use what lies below its own folder.
TEST(Install, InstalledCopyAndMovedBuildFolderBuildAProgramWithoutTheTrees)
{
	ScratchFolder prefix;
	ProgramRun installed = Install(prefix.Path());
	ASSERT_EQ(installed.exitStatus, 0) << installed.errorOutput;

	// An empty refusal means mount namespaces can be used; otherwise the text gives the reason for
	// the skip.
	std::string refusal = MountNamespaceRefusal();
	if (!refusal.empty())
		GTEST_SKIP() << "cannot hide the source and build trees: " << refusal;

	const struct {
		const char* name;
		bool moved;
	} cases[] = {
		{ "installed copy", false },
		{ "moved build folder", true },
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		ScratchFolder work;
		WriteFile(work.Path() + "/hello.bf", ReadFile(SourceFolder() + "/examples/hello.bf"));
		// The script binds the build folder here, and a mount needs an existing folder to sit on.
		fs::create_directory(work.Path() + "/moved");
		// The arguments are $1 source tree, $2 build tree, $3 work folder, $4 folder of the
		// programs and $5 the mode. The bind comes first, as the build tree can no longer be
		// reached by its own path once it is covered. A build tree inside the source tree vanishes
		// with it, hence the test for $2 before the second tmpfs. exec makes the exit status that
		// of tapesmith-build.
		const char* script =
			"if [ \"$5\" = moved ]; then mount --bind \"$2\" \"$3/moved\" || exit 1; fi; "
			"mount -t tmpfs none \"$1\" || exit 1; "
			"if [ -e \"$2\" ]; then mount -t tmpfs none \"$2\" || exit 1; fi; "
			"[ ! -e \"$1/CMakeLists.txt\" ] || { echo 'the source tree is still visible' >&2; exit 1; }; "
			"TAPESMITH_BOOT=\"$3/boot\" exec \"$4/bin/tapesmith-build\" \"$3/hello.bf\" \"$3/hello\"";
		// A sanitizer's suppression files lie in the source tree that is
		// hidden, so the program gets copies of them.
		const std::string sanitizers = SourceFolder() + "/tests/sanitizers";
		fs::copy(sanitizers, work.Path() + "/sanitizers");
		std::vector<std::string> command = { "env" };
		for (const char* name : { "TSAN_OPTIONS", "LSAN_OPTIONS" }) {
			const char* value = getenv(name);
			std::string options = value != NULL ? value : "";
			// Points each mention of the hidden folder at the copy; the variable's other options
			// stay as they are.
			for (size_t at; (at = options.find(sanitizers)) != std::string::npos; )
				options.replace(at, sanitizers.size(), work.Path() + "/sanitizers");
			// A variable that is unset or empty is not passed on as an empty setting.
			if (!options.empty())
				command.push_back(std::string(name) + "=" + options);
		}
		const std::string programs = testCase.moved ? work.Path() + "/moved" : prefix.Path();
		// Private propagation keeps these mounts from showing outside the namespace. The second
		// "sh" becomes $0 of the script, which makes the source folder $1.
		command.insert(command.end(), { "unshare", "--mount", "--propagation", "private",
			"sh", "-c", script, "sh", SourceFolder(), BuildFolder(), work.Path(), programs,
			testCase.moved ? "moved" : "installed" });
		ProgramRun built = RunProgram(command, "", 100);
		ASSERT_EQ(built.exitStatus, 0) << built.output << built.errorOutput;

		// Runs outside the namespace; the executable is still there because the work folder was
		// not covered.
		ProgramRun ran = RunProgram({ work.Path() + "/hello" });
		EXPECT_EQ(ran.exitStatus, 0);
		EXPECT_EQ(ran.output, "Hello World!\n") << built.output << built.errorOutput;
	}
}

}	// namespace
