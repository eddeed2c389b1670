// The outside tools tapesmith ships: opsift, mimeset and tapesmith-build.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>

namespace {

std::string
Tool(const char* name)
{
	return BuildFolder() + "/" + name;
}

TEST(OpsiftTest, KeepsOnlyTheCommandsOnOneLine)
{
	const struct {
		std::string before;
		std::string after;
	} cases[] = {
		{"+-<>[].,", "+-<>[].,"},
		{"hello, world.\n[comment]\n+\r\n-\n", ",.[]+-"},
		{"no commands here\n", ""},
		{"", ""},
		{std::string("\0+\xff-\"\\\n", 7), "+-"},
	};
	ScratchFolder scratch;
	std::string file = scratch / "program.bf";
	for (const auto& testCase : cases) {
		WriteFile(file, testCase.before);
		chmod(file.c_str(), 0640);
		ProgramRun run = RunProgram({Tool("opsift"), file});
		EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
		EXPECT_EQ(run.errorOutput, "");
		EXPECT_EQ(ReadFile(file), testCase.after);
		struct stat info;
		ASSERT_EQ(stat(file.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file's mode changed";
	}
	EXPECT_EQ(FolderEntries(scratch.Path()), std::vector<std::string>{"program.bf"})
		<< "a temporary file was left behind";
}

TEST(OpsiftTest, FailsWithOneLineAndLeavesTheFile)
{
	ScratchFolder scratch;
	std::string folder = scratch / "a folder";
	mkdir(folder.c_str(), 0755);
	const struct {
		std::vector<std::string> arguments;
		std::string message;
	} cases[] = {
		{{}, "usage: opsift FILE\n"},
		{{"a", "b"}, "usage: opsift FILE\n"},
		{{scratch / "missing"}, "opsift: cannot open " + scratch / "missing"
			+ ": No such file or directory\n"},
		{{folder}, "opsift: " + folder + " is not a regular file\n"},
	};
	for (const auto& testCase : cases) {
		std::vector<std::string> command = {Tool("opsift")};
		command.insert(command.end(), testCase.arguments.begin(), testCase.arguments.end());
		ProgramRun run = RunProgram(command);
		EXPECT_EQ(run.exitStatus, 1);
		EXPECT_EQ(run.errorOutput, testCase.message);
	}
	EXPECT_EQ(FolderEntries(scratch.Path()), std::vector<std::string>{"a folder"});
	EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
}

std::string
MimeType(const std::string& path)
{
	char value[256];
	ssize_t size = getxattr(path.c_str(), "user.mime_type", value, sizeof(value));
	return size < 0 ? "(none)" : std::string(value, size);
}

TEST(MimesetTest, RecordsEachFilesTypeFromItsContents)
{
	ScratchFolder scratch;
	std::filesystem::path executable = scratch / "program";
	std::filesystem::copy_file(Tool("opsift"), executable);
	WriteFile(scratch / "notes", "plain words\n");

	ProgramRun run = RunProgram({Tool("mimeset"), executable, scratch / "notes"});
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_EQ(run.errorOutput, "");
	EXPECT_EQ(MimeType(executable).rfind("application/x-", 0), 0u) << MimeType(executable);
	EXPECT_EQ(MimeType(scratch / "notes"), "text/plain");
}

TEST(MimesetTest, MissingFileFailsButTheOthersAreDone)
{
	ScratchFolder scratch;
	WriteFile(scratch / "notes", "plain words\n");
	ProgramRun run = RunProgram({Tool("mimeset"), scratch / "missing", scratch / "notes"});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorOutput, "mimeset: cannot open " + scratch / "missing"
		+ ": No such file or directory\n");
	EXPECT_EQ(MimeType(scratch / "notes"), "text/plain");

	run = RunProgram({Tool("mimeset")});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorOutput, "usage: mimeset FILE...\n");
}

// /proc keeps no user attributes: a warning, and success.
TEST(MimesetTest, FileSystemWithoutAttributesOnlyWarns)
{
	ProgramRun run = RunProgram({Tool("mimeset"), "/proc/self/comm"});
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_NE(run.errorOutput.find("mimeset: warning: the file system of /proc/self/comm keeps "
		"no user attributes"), std::string::npos) << run.errorOutput;
}

class BuilderTest : public testing::Test {
protected:
	BuilderTest()
	{
		fEnvironment.push_back("TAPESMITH_BOOT=" + fScratch / "boot");
		fEnvironment.push_back("PATH=" + std::string(getenv("PATH")));
		mkdir((fScratch / "boot").c_str(), 0700);
		mkdir((fScratch / "boot/home").c_str(), 0700);
		WriteFile(fScratch / "hello.bf", ReadFile(SourceFolder() + "/examples/hello.bf"));
	}

	ProgramRun Builder(std::vector<std::string> arguments)
	{
		arguments.insert(arguments.begin(), Tool("tapesmith-build"));
		return RunProgram(arguments, "", 60, 0, &fEnvironment);
	}

	ScratchFolder fScratch;
	std::vector<std::string> fEnvironment;
};

const char kAllStagesDone[] =
	"Stripping BF Source      done\n"
	"Generating C++ Sources   done\n"
	"Compiling                done\n"
	"Stripping Binary         done\n"
	"Mimesetting Binary       done\n";

TEST_F(BuilderTest, BuildsHelloWorld)
{
	for (const char* optimize : {"", "--no-optimize"}) {
		std::vector<std::string> arguments = {fScratch / "hello.bf", fScratch / "hello"};
		if (optimize[0] != '\0')
			arguments.insert(arguments.begin(), optimize);
		ProgramRun build = Builder(arguments);
		EXPECT_EQ(build.exitStatus, 0) << build.errorOutput;
		EXPECT_EQ(build.output, kAllStagesDone);
		EXPECT_EQ(RunProgram({fScratch / "hello"}).output, "Hello World!\n");
	}
	EXPECT_EQ(FolderEntries(fScratch / "boot/home"), std::vector<std::string>{});
}

TEST_F(BuilderTest, LeavesSourcesWhenAsked)
{
	ProgramRun build = Builder({"--leave-sources", fScratch / "hello.bf", fScratch / "hello"});
	EXPECT_EQ(build.exitStatus, 0) << build.errorOutput;
	EXPECT_EQ(FolderEntries(fScratch / "boot/home"), (std::vector<std::string>{"bf.cpp", "bf.h"}));
}

TEST_F(BuilderTest, FailedBuildNamesTheStageAndTheMessage)
{
	ProgramRun build = Builder({fScratch / "hello.bf", fScratch / "missing folder/hello"});
	EXPECT_EQ(build.exitStatus, 1);
	EXPECT_EQ(build.output, kAllStagesDone);
	EXPECT_EQ(build.errorOutput, "tapesmith-build: the build failed at \"Finishing\":\n"
		"cannot write " + fScratch / "missing folder/hello" + ": No such file or directory\n");

	ScratchFolder other;
	build = Builder({fScratch / "hello.bf", fScratch / "hello"});
	ASSERT_EQ(build.exitStatus, 0);
	// A work folder that is a symbolic link stops the build at the first stage.
	std::filesystem::remove_all(fScratch / "boot/var/tmp");
	std::filesystem::create_directory_symlink(other.Path(), fScratch / "boot/var/tmp");
	build = Builder({fScratch / "hello.bf", fScratch / "hello2"});
	EXPECT_EQ(build.exitStatus, 1);
	EXPECT_EQ(build.output,
		"Stripping BF Source      FAILED\n"
		"Generating C++ Sources   skipped\n"
		"Compiling                skipped\n"
		"Stripping Binary         skipped\n"
		"Mimesetting Binary       skipped\n");
	EXPECT_EQ(build.errorOutput.rfind("tapesmith-build: the build failed at \"Stripping BF "
		"Source\":\nThe work folder ", 0), 0u) << build.errorOutput;
}

TEST_F(BuilderTest, BadUsageAndInputExitWithTwo)
{
	const std::string both = "You need to enter a filename into both the Input and the Output "
		"textboxes.\n";
	const struct {
		std::vector<std::string> arguments;
		std::string firstLine;
	} cases[] = {
		{{}, both},
		{{fScratch / "hello.bf"}, both},
		{{"", fScratch / "out"}, both},
		{{fScratch / "missing.bf", fScratch / "out"}, "The Input filename is invalid.\n"},
		{{fScratch / "boot", fScratch / "out"}, "The Input filename is invalid.\n"},
		{{"--fast", "a", "b"}, "tapesmith-build: unknown option --fast\n"},
		{{"a", "b", "c"}, "tapesmith-build: too many arguments\n"},
	};
	for (const auto& testCase : cases) {
		ProgramRun build = Builder(testCase.arguments);
		EXPECT_EQ(build.exitStatus, 2);
		EXPECT_EQ(build.errorOutput.substr(0, testCase.firstLine.size()), testCase.firstLine);
		EXPECT_EQ(build.output, "");
	}
	EXPECT_FALSE(Exists(fScratch / "out"));
	EXPECT_FALSE(Exists(fScratch / "boot/var"));
}

TEST_F(BuilderTest, HelpAndVersion)
{
	ProgramRun help = Builder({"--help"});
	EXPECT_EQ(help.exitStatus, 0);
	EXPECT_EQ(help.output.rfind("usage: tapesmith-build [--no-optimize] [--leave-sources] "
		"INPUT OUTPUT\n", 0), 0u);
	ProgramRun version = Builder({"--version"});
	EXPECT_EQ(version.exitStatus, 0);
	EXPECT_EQ(version.output, "tapesmith-build " TAPESMITH_VERSION "\n");
}

}	// namespace
