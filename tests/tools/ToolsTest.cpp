// SPDX-License-Identifier: MIT
// The outside tools tapesmith ships: opsift, mimeset and tapesmith-build.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>

namespace {

std::string
Repeated(const std::string& text, int count)
{
	std::string result;
	while (count-- > 0)
		result += text;
	return result;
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
		// Longer than the blocks of 16 bytes it is sifted in: the neighbours
		// of the command bytes, bytes above 127, stretches of commands and of
		// text, and a tail.
		{"*/;=?Z\\^\x80\xab\xfe\x2a\x2f{}" + Repeated("+,-.<>[]", 5) + "plain words, then more: "
			+ std::string(20, '+') + "\n", Repeated("+,-.<>[]", 5) + "," + std::string(20, '+')},
	};
	ScratchFolder scratch;
	std::string file = scratch / "program.bf";
	for (const auto& testCase : cases) {
		WriteFile(file, testCase.before);
		chmod(file.c_str(), 0640);
		ProgramRun run = RunProgram({BuiltHelper("opsift"), file});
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

// Random bytes, half of them commands, across the blocks the file is read
// in: every pattern of commands within 16 bytes comes up, and the result
// must be the commands in order.
TEST(OpsiftTest, RandomTextAcrossBlocksKeepsTheCommandsInOrder)
{
	const std::string commands = "+-<>[].,";
	std::mt19937 random(13);
	std::string text(3 * (1 << 20) + 37, ' ');
	for (char& byte : text)
		byte = random() % 2 ? commands[random() % 8] : char(random() % 256);
	std::string expected;
	std::copy_if(text.begin(), text.end(), std::back_inserter(expected),
		[&](char byte) { return commands.find(byte) != std::string::npos; });

	ScratchFolder scratch;
	std::string file = scratch / "random.bf";
	WriteFile(file, text);
	ProgramRun run = RunProgram({BuiltHelper("opsift"), file});
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_TRUE(ReadFile(file) == expected) << "the sifted text differs";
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
		{{"/dev/null"}, "opsift: /dev/null is not a regular file\n"},
	};
	for (const auto& testCase : cases) {
		std::vector<std::string> command = {BuiltHelper("opsift")};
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
	std::filesystem::copy_file(BuiltHelper("opsift"), executable);
	WriteFile(scratch / "notes", "plain words\n");

	ProgramRun run = RunProgram({BuiltHelper("mimeset"), executable, scratch / "notes"});
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_EQ(run.errorOutput, "");
	EXPECT_EQ(MimeType(executable).rfind("application/x-", 0), 0u) << MimeType(executable);
	EXPECT_EQ(MimeType(scratch / "notes"), "text/plain");
}

TEST(MimesetTest, MissingFileFailsButTheOthersAreDone)
{
	ScratchFolder scratch;
	WriteFile(scratch / "notes", "plain words\n");
	ProgramRun run = RunProgram({BuiltHelper("mimeset"), scratch / "missing", scratch / "notes"});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorOutput, "mimeset: cannot open " + scratch / "missing"
		+ ": No such file or directory\n");
	EXPECT_EQ(MimeType(scratch / "notes"), "text/plain");

	run = RunProgram({BuiltHelper("mimeset")});
	EXPECT_EQ(run.exitStatus, 1);
	EXPECT_EQ(run.errorOutput, "usage: mimeset FILE...\n");
}

// /proc keeps no user attributes: a warning, and success.
TEST(MimesetTest, FileSystemWithoutAttributesOnlyWarns)
{
	ProgramRun run = RunProgram({BuiltHelper("mimeset"), "/proc/self/comm"});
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
		arguments.insert(arguments.begin(), BuiltProgram("tapesmith-build"));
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
	std::string bin = fScratch / "bin";
	mkdir(bin.c_str(), 0700);
	WriteFile(bin + "/gcc", "#!/bin/sh\necho 'gcc: the compiler is broken' >&2\nexit 1\n", true);
	WriteFile(fScratch / "hello", "the program before");
	std::vector<std::string> environment = {"TAPESMITH_BOOT=" + fScratch / "boot",
		"PATH=" + bin + ":" + getenv("PATH")};
	ProgramRun build = RunProgram({BuiltProgram("tapesmith-build"), fScratch / "hello.bf",
		fScratch / "hello"}, "", 60, 0, &environment);
	EXPECT_EQ(build.exitStatus, 1);
	EXPECT_EQ(build.output,
		"Stripping BF Source      done\n"
		"Generating C++ Sources   done\n"
		"Compiling                FAILED\n"
		"Stripping Binary         skipped\n"
		"Mimesetting Binary       skipped\n");
	EXPECT_EQ(build.errorOutput, "tapesmith-build: the build failed at \"Compiling\":\n"
		"gcc: the compiler is broken\n");
	EXPECT_EQ(ReadFile(fScratch / "hello"), "the program before");
}

// What keeps the build from its folders is refused before anything is built,
// exit 2, with a sentence about the folder: the output's folder, and the
// folder of work folders.
TEST_F(BuilderTest, FoldersABuildCannotUseExitWithTwo)
{
	ProgramRun build = Builder({fScratch / "hello.bf", fScratch / "missing folder/hello"});
	EXPECT_EQ(build.exitStatus, 2);
	EXPECT_EQ(build.output, "");
	EXPECT_EQ(build.errorOutput, "tapesmith-build: The folder " + fScratch / "missing folder"
		+ " of the Output file " + fScratch / "missing folder/hello"
		+ " does not exist; choose another output file.\n");

	ScratchFolder other;
	std::string builds = fScratch / "boot/var/builds";
	mkdir((fScratch / "boot/var").c_str(), 0700);
	std::filesystem::create_directory_symlink(other.Path(), builds);
	build = Builder({fScratch / "hello.bf", fScratch / "hello"});
	EXPECT_EQ(build.exitStatus, 2);
	EXPECT_EQ(build.output, "");
	EXPECT_EQ(build.errorOutput, "tapesmith-build: The work folder " + builds
		+ " is a symbolic link; remove it so that a private folder can be made.\n");
	EXPECT_FALSE(Exists(fScratch / "hello"));
}

TEST_F(BuilderTest, BadUsageAndInputExitWithTwo)
{
	const std::string missing = fScratch / "missing.bf";
	const std::string folder = fScratch / "boot";
	const std::string pipe = fScratch / "pipe";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	const std::string notRegular = ": it is not a regular file\n";
	const struct {
		std::vector<std::string> arguments;
		std::string firstLine;
	} cases[] = {
		{{}, "tapesmith-build: missing the INPUT and OUTPUT files\n"},
		{{fScratch / "hello.bf"}, "tapesmith-build: missing the OUTPUT file\n"},
		{{"", fScratch / "out"}, "tapesmith-build: the INPUT file name is empty\n"},
		{{fScratch / "hello.bf", ""}, "tapesmith-build: the OUTPUT file name is empty\n"},
		{{missing, fScratch / "out"},
			"tapesmith-build: cannot open " + missing + ": No such file or directory\n"},
		{{folder, fScratch / "out"},
			"tapesmith-build: cannot read " + folder + ": it is a folder, not a BF program\n"},
		{{pipe, fScratch / "out"}, "tapesmith-build: cannot read " + pipe + notRegular},
		{{"/dev/zero", fScratch / "out"}, "tapesmith-build: cannot read /dev/zero" + notRegular},
		{{"/dev/urandom", fScratch / "out"},
			"tapesmith-build: cannot read /dev/urandom" + notRegular},
		{{fScratch / "hello.bf", fScratch / "hello.bf"}, "tapesmith-build: " + fScratch / "hello.bf"
			+ ": The Output file is the BF source itself; choose another output file.\n"},
		{{"--fast", "a", "b"}, "tapesmith-build: unrecognized option '--fast'\n"},
		{{"-x", "a", "b"}, "tapesmith-build: invalid option -- 'x'\n"},
		{{"--help=yes"}, "tapesmith-build: option '--help' doesn't allow an argument\n"},
		{{"a", "b", "c"}, "tapesmith-build: too many arguments\n"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.firstLine);
		ProgramRun build = Builder(testCase.arguments);
		EXPECT_EQ(build.exitStatus, 2);
		EXPECT_EQ(build.errorOutput.substr(0, testCase.firstLine.size()), testCase.firstLine);
		EXPECT_EQ(build.output, "");
	}
	EXPECT_FALSE(Exists(fScratch / "out"));
	EXPECT_FALSE(Exists(fScratch / "boot/var"));
	EXPECT_EQ(ReadFile(fScratch / "hello.bf"), ReadFile(SourceFolder() + "/examples/hello.bf"));
}

// The output on a file system that is full or read-only: the build fails
// naming the output, which keeps its old bytes, and no temporary is left.
TEST_F(BuilderTest, OutputOnAFullOrReadOnlyFileSystemStaysAsItWas)
{
	std::string refusal = MountNamespaceRefusal();
	if (!refusal.empty())
		GTEST_SKIP() << "cannot mount a small file system in a namespace of its own: " << refusal;
	const char* script =
		"mount -t tmpfs -o size=1m none \"$1\" || exit 9\n"
		"printf 'the program before' > \"$1/prog\"\n"
		"case $3 in\n"
		"full) head -c 2m /dev/zero > \"$1/fill\" 2>/dev/null ;;\n"
		"read-only) mount -o remount,ro \"$1\" || exit 9 ;;\n"
		"esac\n"
		"\"$2\" \"$4\" \"$1/prog\" > /dev/null; echo \"status $?\"\n"
		"cat \"$1/prog\"; echo; ls -A \"$1\"\n";
	std::string mountPoint = fScratch / "small";
	mkdir(mountPoint.c_str(), 0700);
	// A full one is found when the program is copied there; a read-only one
	// is refused before the build starts.
	const struct {
		const char* state;
		int status;
		std::string message;
		const char* entries;
	} cases[] = {
		{"full", 1, "the build failed at \"Finishing\":\ncannot write " + mountPoint
			+ "/prog: No space left on device", "fill\nprog\n"},
		{"read-only", 2, "The folder " + mountPoint + " of the Output file " + mountPoint
			+ "/prog cannot be written (Read-only file system); choose another output file.",
			"prog\n"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.state);
		ProgramRun run = RunProgram({"unshare", "--mount", "--propagation", "private", "sh", "-c",
			script, "sh", mountPoint, BuiltProgram("tapesmith-build"), testCase.state,
			fScratch / "hello.bf"}, "", 60, 0, &fEnvironment);
		EXPECT_EQ(run.output, "status " + std::to_string(testCase.status)
			+ "\nthe program before\n" + testCase.entries);
		EXPECT_EQ(run.errorOutput, "tapesmith-build: " + testCase.message + "\n");
		EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
	}
}

// Brackets that match nothing are warnings on standard error, as gcc words
// them: the build goes on, exits with 0, and its program is the one the
// commands alone make.
TEST_F(BuilderTest, UnmatchedBracketsAreWarnedOfAsGccDoes)
{
	std::string source = fScratch / "odd.bf";
	WriteFile(source, "+.\n  \u00e9 ]\n" + Repeated("]", 5) + "\n[\t[]");
	ProgramRun build = Builder({"--no-optimize", source, fScratch / "odd"});
	EXPECT_EQ(build.exitStatus, 0);
	EXPECT_EQ(build.output, kAllStagesDone);
	EXPECT_EQ(build.errorOutput,
		source + ":2:5: warning: this \u2018]\u2019 closes no \u2018[\u2019\n"
		"    2 |   \u00e9 ]\n"
		"      |     ^\n" +
		source + ":3:1: warning: this \u2018]\u2019 closes no \u2018[\u2019\n"
		"    3 | ]]]]]\n"
		"      | ^\n" +
		source + ":3:2: warning: this \u2018]\u2019 closes no \u2018[\u2019\n"
		"    3 | ]]]]]\n"
		"      |  ^\n" +
		source + ":4:1: warning: this \u2018[\u2019 is never closed\n"
		"    4 | [\t[]\n"
		"      | ^\n" +
		source + ": note: 3 more \u2018]\u2019 close no \u2018[\u2019\n");

	WriteFile(fScratch / "commands.bf", "+.]]]]]][[]");
	ASSERT_EQ(Builder({"--no-optimize", fScratch / "commands.bf", fScratch / "commands"})
		.exitStatus, 0);
	EXPECT_TRUE(ReadFile(fScratch / "odd") == ReadFile(fScratch / "commands"))
		<< "the warnings changed the program";
}

// On a terminal the warnings are coloured as gcc colours them, with
// GCC_COLORS's colours; NO_COLOR, an empty GCC_COLORS or TERM=dumb turn the
// colour off.
TEST_F(BuilderTest, WarningsOnATerminalAreColouredAsGccColoursThem)
{
	std::string source = fScratch / "odd.bf";
	WriteFile(source, "+]");
	const std::string plain = source + ":1:2: warning: this \u2018]\u2019 closes no \u2018[\u2019";
	const std::string coloured = "\033[01m\033[K" + source + ":1:2:\033[m\033[K \033[01;35m\033[K"
		"warning:\033[m\033[K this \u2018\033[01m\033[K]\033[m\033[K\u2019 closes no "
		"\u2018\033[01m\033[K[\033[m\033[K\u2019";
	const struct {
		const char* title;
		std::vector<std::string> environment;
		std::string line;
	} cases[] = {
		{"gcc's colours", {"TERM=xterm"}, coloured},
		{"GCC_COLORS's", {"TERM=xterm", "GCC_COLORS=warning=01;33:locus=:quote=4"},
			source + ":1:2: \033[01;33m\033[Kwarning:\033[m\033[K this \u2018\033[4m\033[K]"
			"\033[m\033[K\u2019 closes no \u2018\033[4m\033[K[\033[m\033[K\u2019"},
		{"NO_COLOR", {"TERM=xterm", "NO_COLOR=1"}, plain},
		{"an empty GCC_COLORS", {"TERM=xterm", "GCC_COLORS="}, plain},
		{"TERM=dumb", {"TERM=dumb"}, plain},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.title);
		std::vector<std::string> environment = fEnvironment;
		environment.insert(environment.end(), testCase.environment.begin(),
			testCase.environment.end());
		// script gives the builder a terminal for its standard output and error.
		ProgramRun run = RunProgram({"script", "-qec", BuiltProgram("tapesmith-build")
			+ " --no-optimize " + source + " " + fScratch / "odd", "/dev/null"}, "", 60, 0,
			&environment);
		EXPECT_EQ(run.exitStatus, 0) << run.output;
		EXPECT_NE(run.output.find(testCase.line + "\r\n"), std::string::npos) << run.output;
	}
	// Into a pipe, never.
	ProgramRun build = Builder({"--no-optimize", source, fScratch / "odd"});
	EXPECT_EQ(build.errorOutput.find('\033'), std::string::npos) << build.errorOutput;
}

// The work folder needs room for the source's commands alone: neither 100 MB
// of comments nor a sparse source of 20 GB fills a cache of 16 MB, and the
// program is right.
TEST_F(BuilderTest, ASmallCacheTakesSourcesOfFewCommandsWhateverTheirSize)
{
	std::string refusal = MountNamespaceRefusal();
	if (!refusal.empty())
		GTEST_SKIP() << "cannot mount a small file system in a namespace of its own: " << refusal;
	// $1 the cache on a small tmpfs, $2 the builder, $3 how the source is made.
	const char* script =
		"mount -t tmpfs -o size=16m,mode=0700 none \"$1\" || exit 9\n"
		"program='++++++++[>++++++++<-]>+.'\n"
		"case $3 in\n"
		"comments) yes 'a line of comment without a command in it' | head -c 100M > src\n"
		"  printf '%s' \"$program\" >> src ;;\n"
		"sparse) truncate -s 20G \"$1/src\" && ln -s \"$1/src\" src\n"
		"  printf 'text\\n%s\\n' \"$program\" | dd of=src bs=1M seek=10240 conv=notrunc"
		" status=none ;;\n"
		"esac\n"
		"\"$2\" --no-optimize src \"$1/prog\" > /dev/null || exit\n"
		"\"$1/prog\"\n";
	std::string cache = fScratch / "boot/var";
	mkdir(cache.c_str(), 0700);
	for (const char* kind : {"comments", "sparse"}) {
		SCOPED_TRACE(kind);
		ProgramRun run = RunProgram({"unshare", "--mount", "--propagation", "private", "sh", "-c",
			std::string("cd \"$4\" && ") + script, "sh", cache, BuiltProgram("tapesmith-build"),
			kind, fScratch.Path()}, "", 120, 0, &fEnvironment);
		EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
		EXPECT_EQ(run.output, "A");
		EXPECT_EQ(run.errorOutput, "");
		std::filesystem::remove(fScratch / "src");
	}
}

// An output inside a work folder would be removed with the work files: it is
// refused before anything is built, naming the path.
TEST_F(BuilderTest, OutputInsideAWorkFolderExitsWithTwo)
{
	ASSERT_EQ(Builder({fScratch / "hello.bf", fScratch / "hello"}).exitStatus, 0);
	std::string builds = fScratch / "boot/var/builds";
	std::string shared = fScratch / "boot/var/tmp";
	mkdir(shared.c_str(), 0700);
	const struct {
		std::string output;
		std::string folder;
	} cases[] = {
		{builds, builds},
		{builds + "/MyBFApp", builds},
		{shared, shared},
		{shared + "/bf.h", shared},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.output);
		ProgramRun build = Builder({fScratch / "hello.bf", testCase.output});
		EXPECT_EQ(build.exitStatus, 2);
		EXPECT_EQ(build.errorOutput, "tapesmith-build: The Output file " + testCase.output
			+ " lies inside the work folder " + testCase.folder
			+ ", which every build empties; choose another output file.\n");
		EXPECT_EQ(build.output, "");
	}
	EXPECT_EQ(FolderEntries(builds), std::vector<std::string>{});
	EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{});
}

// --verbose shows each command as it starts, as a line that a shell runs as
// it is: here, with quotes and spaces in the work folder's path.
TEST_F(BuilderTest, VerboseShowsEachCommandAsAShellRunsIt)
{
	std::string boot = fScratch / "a user's boot";
	mkdir(boot.c_str(), 0700);
	fEnvironment[0] = "TAPESMITH_BOOT=" + boot;
	ProgramRun build = Builder({"--verbose", "--no-optimize", fScratch / "hello.bf",
		fScratch / "hello"});
	ASSERT_EQ(build.exitStatus, 0) << build.errorOutput;
	std::vector<std::string> commands;
	std::istringstream lines(build.output);
	for (std::string line; std::getline(lines, line); ) {
		if (line.rfind("cd ", 0) == 0)
			commands.push_back(line);
	}
	const char* const tools[] = {" TMPDIR=tmp opsift bf-work", " TMPDIR=tmp gcc -O0 bf.cpp -o MyBFApp",
		" TMPDIR=tmp strip MyBFApp", " TMPDIR=tmp mimeset MyBFApp"};
	ASSERT_EQ(commands.size(), std::size(tools)) << build.output;
	for (size_t index = 0; index < commands.size(); index++) {
		const std::string& command = commands[index];
		EXPECT_EQ(command.substr(command.size() - strlen(tools[index])), tools[index]) << command;
	}

	// The stripper's line, run by a shell in a folder made anew where the
	// build's was, strips what it finds there.
	std::string folderWord = commands[0].substr(3, commands[0].find(" && ") - 3);
	ProgramRun folder = RunProgram({"sh", "-c", "printf %s " + folderWord});
	ASSERT_EQ(folder.output.rfind(boot + "/var/builds/", 0), 0u) << folder.output;
	mkdir(folder.output.c_str(), 0700);
	WriteFile(folder.output + "/bf-work", "+. and a comment.");
	ProgramRun pasted = RunProgram({"sh", "-c", commands[0]});
	EXPECT_EQ(pasted.exitStatus, 0) << pasted.errorOutput;
	EXPECT_EQ(ReadFile(folder.output + "/bf-work"), "+..");
}

// Builds from the command line each work in a folder of their own, so many
// run at once, as under make -j; the sources they leave are one build's pair.
TEST_F(BuilderTest, EightBuildsAtOnceAllSucceed)
{
	std::vector<std::unique_ptr<Process>> builds;
	for (int index = 0; index < 8; index++) {
		std::string name = fScratch / ("program" + std::to_string(index));
		WriteFile(name + ".bf", std::string(65 + index, '+') + ".");
		builds.push_back(std::make_unique<Process>(std::vector<std::string>{
			BuiltProgram("tapesmith-build"), "--no-optimize", "--leave-sources", name + ".bf", name},
			Environment{{"TAPESMITH_BOOT", fScratch / "boot"}}));
	}
	for (int index = 0; index < 8; index++) {
		SCOPED_TRACE(index);
		ASSERT_TRUE(builds[index]->Wait(120)) << "the build did not end";
		EXPECT_EQ(builds[index]->ExitStatus(), 0) << builds[index]->Errors();
		EXPECT_EQ(RunProgram({fScratch / ("program" + std::to_string(index))}).output,
			std::string(1, char(65 + index)));
	}
	EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
	std::string header = ReadFile(fScratch / "boot/home/bf.h");
	EXPECT_EQ(header.rfind("char PROG[] = \"+++", 0), 0u) << header;
	EXPECT_EQ(header.substr(header.size() - 3), ".\";") << header;
}

// Under low limits the build fails at the step that meets them, exit 1, with
// the work folder gone: a file-size limit is "File too large" on the file
// written, and the builder itself needs little memory whatever the source,
// so an address-space limit stops only gcc.
TEST_F(BuilderTest, LowLimitsFailAtTheirStepAndLeaveNothing)
{
	const struct {
		const char* limit;
		size_t sourceSize;
		const char* stage;
		std::string message;
	} cases[] = {
		{"--fsize=100000", 200000, "Stripping BF Source", "/bf-work: File too large"},
		{"--as=100000000", 40000000, "Compiling", "cc1plus: out of memory"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.limit);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
		if (strncmp(testCase.limit, "--as", 4) == 0) {
			// A sanitizer reserves terabytes of address space for its shadow.
			continue;
		}
#endif
		WriteFile(fScratch / "large.bf", std::string(testCase.sourceSize, '+'));
		ProgramRun build = RunProgram({"prlimit", testCase.limit, BuiltProgram("tapesmith-build"),
			fScratch / "large.bf", fScratch / "large"}, "", 60, 0, &fEnvironment);
		EXPECT_EQ(build.exitStatus, 1) << build.errorOutput;
		EXPECT_EQ(build.errorOutput.rfind(std::string("tapesmith-build: the build failed at \"")
			+ testCase.stage + "\":\n", 0), 0u) << build.errorOutput;
		EXPECT_NE(build.errorOutput.find(testCase.message), std::string::npos) << build.errorOutput;
		EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
		EXPECT_FALSE(Exists(fScratch / "large"));
	}
}

// The processes of a builder's session that are left after seconds, as
// "name (pid)" each, "" when none is.
std::string
LeftOf(const Process& builder, double seconds)
{
	std::string left;
	for (const FoundProcess& process : ProcessesLeftAfter(builder.Pid(), seconds))
		left += " " + process.name + " (" + std::to_string(process.pid) + ")";
	return left;
}

// A builder stopped during a slow compile takes its tools with it, even a
// tool's own child and even when the builder is killed outright, within a
// second then; the next build starts and never delivers a stale program.
TEST_F(BuilderTest, StoppedBuildLeavesNoToolNoWorkFileAndNoStaleProgram)
{
	std::string bin = fScratch / "bin";
	mkdir(bin.c_str(), 0700);
	std::string started = fScratch / "started";
	// A gcc whose own child outlives it unless every process of the tool is
	// stopped.
	const std::string slowCompiler = "#!/bin/sh\n"
		"sleep 30 &\n"
		"touch '" + started + "'\n"
		"wait\n";
	WriteFile(fScratch / "A.bf", "++++++++[>++++++++<-]>+.");
	std::string output = fScratch / "program";

	const struct {
		const char* name;
		int signal;
		int exitStatus;
		double seconds;	// until no process of the build is left
	} cases[] = {
		{"SIGTERM", SIGTERM, 143, 5},
		{"SIGINT", SIGINT, 130, 5},
		{"SIGHUP", SIGHUP, 129, 5},
		{"SIGKILL", SIGKILL, 128 + SIGKILL, 1},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		WriteFile(output, "the program before");
		WriteFile(bin + "/gcc", slowCompiler, true);
		unlink(started.c_str());

		Process builder({BuiltProgram("tapesmith-build"), fScratch / "hello.bf", output},
			{{"TAPESMITH_BOOT", fScratch / "boot"}, {"PATH", bin + ":" + getenv("PATH")}});
		ASSERT_TRUE(WaitForFile(started, 20)) << "the slow gcc never started; " << builder.Errors();

		kill(builder.Pid(), testCase.signal);
		ASSERT_TRUE(builder.Wait(10));
		EXPECT_EQ(builder.ExitStatus(), testCase.exitStatus);
		EXPECT_EQ(LeftOf(builder, testCase.seconds), "") << "processes outlived the build";
		EXPECT_EQ(ReadFile(output), "the program before");
		unlink((bin + "/gcc").c_str());
		if (testCase.signal != SIGKILL) {
			EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
		}

		// The next build removes what a killed one left.
		ProgramRun next = Builder({fScratch / "A.bf", output});
		ASSERT_EQ(next.exitStatus, 0) << next.errorOutput;
		EXPECT_EQ(RunProgram({output}).output, "A");
		EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
	}
}

// A stopping signal at any moment of a build, delivery included: a build
// that exits with 0 has put the new program in place, one that exits with
// the signal's status has left the old one, and no work folder is left.
TEST_F(BuilderTest, SignalsAtRandomMomentsGiveTheNewProgramOrTheOld)
{
	WriteFile(fScratch / "A.bf", "++++++++[>++++++++<-]>+.");
	std::vector<std::string> arguments = {BuiltProgram("tapesmith-build"), "--no-optimize",
		fScratch / "A.bf"};
	Environment environment = {{"TAPESMITH_BOOT", fScratch / "boot"}};
	double start = MonotonicSeconds();
	ProgramRun timed = Builder({"--no-optimize", fScratch / "A.bf", fScratch / "timed"});
	ASSERT_EQ(timed.exitStatus, 0) << timed.errorOutput;
	double buildSeconds = (MonotonicSeconds() - start) * 1.2;

	const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
	const int kAtOnce = 4;
	std::mt19937 random(20270105);
	std::uniform_real_distribution<double> moment(0, buildSeconds);
	int delivered = 0, kept = 0;
	for (int round = 0; round < 200 / kAtOnce; round++) {
		std::vector<std::unique_ptr<Process>> builds;
		std::vector<int> signals;
		for (int index = 0; index < kAtOnce; index++) {
			std::string output = fScratch / ("program" + std::to_string(index));
			WriteFile(output, "the program before");
			std::vector<std::string> words = arguments;
			words.push_back(output);
			builds.push_back(std::make_unique<Process>(words, environment));
			signals.push_back(kSignals[random() % std::size(kSignals)]);
		}
		std::vector<double> moments;
		for (int index = 0; index < kAtOnce; index++)
			moments.push_back(moment(random));
		double started = MonotonicSeconds();
		for (int index = 0; index < kAtOnce; index++) {
			double wait = started + moments[index] - MonotonicSeconds();
			if (wait > 0)
				Pause(wait);
			kill(builds[index]->Pid(), signals[index]);
		}
		for (int index = 0; index < kAtOnce; index++) {
			SCOPED_TRACE("build " + std::to_string(round * kAtOnce + index) + ", "
				+ sigabbrev_np(signals[index]));
			ASSERT_TRUE(builds[index]->Wait(60)) << "the build did not end";
			std::string output = fScratch / ("program" + std::to_string(index));
			int status = builds[index]->ExitStatus();
			if (status == 0) {
				delivered++;
				EXPECT_EQ(RunProgram({output}).output, "A");
			} else {
				kept++;
				EXPECT_EQ(status, 128 + signals[index]) << builds[index]->Errors();
				EXPECT_EQ(ReadFile(output), "the program before");
			}
		}
	}
	EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
	// Both outcomes are seen, or the moments missed the build.
	EXPECT_GT(delivered, 0);
	EXPECT_GT(kept, 0);
}

// A reader of the progress that has gone (tapesmith-build ... | true) stops
// nothing: the program is built, exit 0, and no work folder is left.
TEST_F(BuilderTest, ABrokenStandardOutputIsNoFailure)
{
	ProgramRun run = RunProgram({"sh", "-c",
		"{ \"$0\" \"$1\" \"$2\"; echo $? > \"$3\"; } | true; while [ ! -s \"$3\" ]; do sleep 0.01;"
		" done", BuiltProgram("tapesmith-build"), fScratch / "hello.bf", fScratch / "hello",
		fScratch / "status"}, "", 60, 0, &fEnvironment);
	EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
	EXPECT_EQ(ReadFile(fScratch / "status"), "0\n") << run.errorOutput;
	EXPECT_EQ(RunProgram({fScratch / "hello"}).output, "Hello World!\n");
	EXPECT_EQ(FolderEntries(fScratch / "boot/var/builds"), std::vector<std::string>{});
}

// SIGKILL of the builder in the middle of a real compile: a second later no
// process of the build is left (gcc's cc1plus, as and ld included, which hold
// the work folder's lock), and the next build starts.
TEST_F(BuilderTest, KilledBuilderLeavesNoProcessOfARealCompile)
{
	// A hundred million commands keep cc1plus busy for two seconds and more.
	WriteFile(fScratch / "long.bf", std::string(100000000, '+') + ".");
	WriteFile(fScratch / "A.bf", "++++++++[>++++++++<-]>+.");
	std::string output = fScratch / "program";
	Process builder({BuiltProgram("tapesmith-build"), fScratch / "long.bf", output},
		{{"TAPESMITH_BOOT", fScratch / "boot"}});

	bool compiling = false;
	for (double deadline = MonotonicSeconds() + 30; !compiling && MonotonicSeconds() < deadline;) {
		for (const FoundProcess& process : ProcessesInSession(builder.Pid()))
			compiling = compiling || process.name == "cc1plus";
		Pause(0.01);
	}
	ASSERT_TRUE(compiling) << "cc1plus never ran; " << builder.Errors();
	kill(builder.Pid(), SIGKILL);
	ASSERT_TRUE(builder.Wait(10));
	EXPECT_EQ(builder.ExitStatus(), 128 + SIGKILL);

	EXPECT_EQ(LeftOf(builder, 1), "") << "processes of the killed build ran a second later";

	ProgramRun next = Builder({fScratch / "A.bf", output});
	ASSERT_EQ(next.exitStatus, 0) << next.errorOutput;
	EXPECT_EQ(RunProgram({output}).output, "A");
}

TEST_F(BuilderTest, HelpAndVersionInShortLongAndAbbreviatedForms)
{
	for (const char* option : {"--help", "-h", "--he"}) {
		SCOPED_TRACE(option);
		ProgramRun help = Builder({option});
		EXPECT_EQ(help.exitStatus, 0);
		EXPECT_EQ(help.output.rfind("usage: tapesmith-build [--no-optimize] [--leave-sources] "
			"[--verbose] INPUT OUTPUT\n", 0), 0u);
	}
	for (const char* option : {"--version", "-V", "--vers"}) {
		SCOPED_TRACE(option);
		ProgramRun version = Builder({option});
		EXPECT_EQ(version.exitStatus, 0);
		EXPECT_EQ(version.output, "tapesmith-build (tapesmith) " TAPESMITH_VERSION "\n"
			"Copyright (C) 2026 the tapesmith authors.\n"
			"License: MIT <https://opensource.org/licenses/MIT>.\n"
			"This is free software: you are free to change and redistribute it.\n"
			"There is NO WARRANTY, to the extent permitted by law.\n");
	}
}

TEST_F(BuilderTest, HelpAndVersionThatCannotBeWrittenExitWithOne)
{
	const struct {
		const char* option;
		const char* text;
	} cases[] = {
		{"--help", "help"},
		{"--version", "version"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.option);
		ProgramRun run = RunProgram({"sh", "-c", "exec \"$0\" \"$1\" > /dev/full",
			BuiltProgram("tapesmith-build"), testCase.option});
		EXPECT_EQ(run.exitStatus, 1);
		EXPECT_EQ(run.errorOutput, std::string("tapesmith-build: cannot write the ")
			+ testCase.text + ": No space left on device\n");
	}
}

TEST_F(BuilderTest, AbbreviatedOptionsAndFilesAfterTheOptionsEnd)
{
	WriteFile(fScratch / "-dash.bf", ReadFile(fScratch / "hello.bf"));
	ProgramRun build = Builder({"--leave", "--no-opt", "--", fScratch / "-dash.bf", fScratch / "hello"});
	EXPECT_EQ(build.exitStatus, 0) << build.errorOutput;
	EXPECT_EQ(RunProgram({fScratch / "hello"}).output, "Hello World!\n");
	EXPECT_EQ(FolderEntries(fScratch / "boot/home"), (std::vector<std::string>{"bf.cpp", "bf.h"}));
}

}	// namespace
