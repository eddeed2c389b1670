// SPDX-License-Identifier: MIT
// The build pipeline end to end: the commands it runs, what it reports, the
// files it leaves, the paths it carries and how it fails.

#include "PipelineFixture.h"

#include <BootPath.h>
#include <ToolEnvironment.h>
#include <SystemCommandRunner.h>
#include <File.h>
#include <Resources.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

using Command = std::vector<std::string>;

/// Runs commands for real, records them, and lets a test put something else
/// in place of a tool.
class CScriptedRunner : public CCommandRunner {
public:
	CommandResult Run(const CommandDescription& command) override
	{
		commands.push_back(command.arguments);
		auto found = substitutes.find(command.arguments[0]);
		if (found != substitutes.end())
			return found->second(command.arguments);
		return fReal.Run(command);
	}

	std::vector<Command> commands;
	std::map<std::string, std::function<CommandResult(const Command&)>> substitutes;

private:
	CSystemCommandRunner fReal;
};

class BuildTest : public PipelineTest {
protected:
	bool BuildWith(CScriptedRunner& runner, const std::string& source, const std::string& output,
		bool optimize = true, bool leaveSources = false)
	{
		WriteFile(Input(), source);
		fReceiver = CRecordingReceiver();
		return RunBuild(CompileSettings{Input(), output, optimize, leaveSources}, fReceiver,
			runner);
	}

	std::string Input() const { return fScratch / "program.bf"; }
	std::string Output() const { return fScratch / "program"; }
	std::string Work(const char* name) const { return WorkFolder() + "/" + name; }

	void ExpectProgramWritesOne(const std::string& program)
	{
		ProgramRun run = RunProgram({program});
		EXPECT_EQ(run.output, "\x01") << program;
		EXPECT_EQ(run.exitStatus, 0) << program;
	}
};

TEST_F(BuildTest, RunsTheCommandsInOrder)
{
	for (bool optimize : {true, false}) {
		for (bool leaveSources : {false, true}) {
			SCOPED_TRACE(std::string(optimize ? "optimize" : "no optimize")
				+ (leaveSources ? ", leave sources" : ""));
			CScriptedRunner runner;
			ASSERT_TRUE(BuildWith(runner, "+.", Output(), optimize, leaveSources))
				<< fReceiver.FailureMessage();

			std::vector<Command> expected = {
				{"cp", "--", Input(), Work("bf-work")},
				{"opsift", Work("bf-work")},
				{"gcc", optimize ? "-O3" : "-O0", Work("bf.cpp"), "-o", Work("MyBFApp")},
				{"strip", Work("MyBFApp")},
				{"mimeset", Work("MyBFApp")},
			};
			if (leaveSources) {
				expected.push_back({"cp", "--", Work("bf.cpp"), Home() + "/bf.cpp"});
				expected.push_back({"cp", "--", Work("bf.h"), Home() + "/bf.h"});
			}
			expected.push_back({"rm", "--", Work("bf.cpp"), Work("bf.h"), Work("bf-work")});
			EXPECT_EQ(runner.commands, expected);
			ExpectProgramWritesOne(Output());
		}
	}
}

TEST_F(BuildTest, ReportsEachStageOnceAndLeavesAnEmptyWorkFolder)
{
	ASSERT_TRUE(Build("+.", Output())) << fReceiver.FailureMessage();
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCount, true));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	EXPECT_EQ(FolderEntries(Home()), std::vector<std::string>{});
	EXPECT_EQ(fReceiver.FailureMessage(), "");
}

TEST_F(BuildTest, LeftSourcesAreTheTemplateAndTheHeader)
{
	WriteFile(Home() + "/bf.h", "an earlier run's header");
	ASSERT_TRUE(Build("+. comment\n", Output(), true, true)) << fReceiver.FailureMessage();

	EXPECT_EQ(ReadFile(Home() + "/bf.cpp"), ReadFile(SourceFolder() + "/tapesmith/resources/bf.cpp"));
	EXPECT_EQ(ReadFile(Home() + "/bf.h"), "char PROG[] = \"+.\";");
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});

	// A user who builds the left sources by hand, with the headers on -I and
	// every warning on, gets a clean compile and the same program.
	ProgramRun compile = RunProgram({"gcc", "-Wall", "-Wextra", "-Werror", "-I",
		ProgramHeaderFolder(), Home() + "/bf.cpp", "-o", fScratch / "by-hand"});
	ASSERT_EQ(compile.exitStatus, 0) << compile.errorOutput;
	ExpectProgramWritesOne(fScratch / "by-hand");
}

TEST_F(BuildTest, TemplateResourceEndsInItsOnlyNul)
{
	BFile self("/proc/self/exe", B_READ_ONLY);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&self, false), B_OK);
	size_t size = 0;
	const char* data = static_cast<const char*>(
		resources.LoadResource(B_STRING_TYPE, "bf.cpp", &size));
	ASSERT_NE(data, nullptr);
	std::string text(data, size);
	EXPECT_EQ(text.find('\0'), size - 1);
	EXPECT_EQ(text.substr(0, size - 1), ReadFile(SourceFolder() + "/tapesmith/resources/bf.cpp"));
}

// What the stripper leaves decides the program text: its first line with the
// line feed, cut to the source file's size.
TEST_F(BuildTest, ProgramTextIsTheFirstLineCutToTheSourceSize)
{
	struct Case {
		const char* title;
		std::string source;
		std::string stripped;
		std::string header;
	} cases[] = {
		{"only the first line", "+.\n++.\n", "+.\n++.", "char PROG[] = \"+.\\012\";"},
		{"cut to the source size", "+.+", "+.+.+.+.", "char PROG[] = \"+.+\";"},
		{"empty", "no commands", "", "char PROG[] = \"\";"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.title);
		CScriptedRunner runner;
		runner.substitutes["opsift"] = [&](const Command& arguments) {
			WriteFile(arguments[1], testCase.stripped);
			return CommandResult();
		};
		ASSERT_TRUE(BuildWith(runner, testCase.source, Output(), false, true))
			<< fReceiver.FailureMessage();
		EXPECT_EQ(ReadFile(Home() + "/bf.h"), testCase.header);
	}
}

TEST_F(BuildTest, EmptyProgramWritesNothing)
{
	ASSERT_TRUE(Build("", Output(), true, true)) << fReceiver.FailureMessage();
	EXPECT_EQ(ReadFile(Home() + "/bf.h"), "char PROG[] = \"\";");
	ProgramRun run = RunProgram({Output()});
	EXPECT_EQ(run.output, "");
	EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(BuildTest, UnusualPathsReachTheToolsWhole)
{
	std::string longName = fScratch.Path();
	while (longName.size() < 998 - 10)
		longName += "/" + std::string(std::min<size_t>(200, 998 - 11 - longName.size()), 'd');
	std::string longerName = longName;
	while (longerName.size() < 3000)
		longerName += "/" + std::string(200, 'e');

	const std::string names[] = {
		fScratch / "with space",
		fScratch / "quote\" and 'single'",
		fScratch / "semi;colon; rm -rf x",
		fScratch / "dollar $HOME $(false) `false`",
		fScratch / "back\\slash*?[x]",
		fScratch / "line\nfeed",
		longName,
		longerName,
	};
	for (const std::string& name : names) {
		SCOPED_TRACE(name.substr(fScratch.Path().size()));
		std::filesystem::create_directories(name);
		std::string input = name + "/in.bf";
		std::string output = name + "/out";
		if (name == longName) {
			input = name + "/" + std::string(998 - name.size() - 1, 'i');
			output = name + "/" + std::string(998 - name.size() - 1, 'o');
			ASSERT_EQ(input.size(), 998u);
		}
		WriteFile(input, "+.");
		ASSERT_TRUE(Build(CompileSettings{input, output, false, false}))
			<< fReceiver.FailureMessage();
		ExpectProgramWritesOne(output);
	}
}

TEST_F(BuildTest, LeadingDashPathsAreNotOptions)
{
	ASSERT_EQ(chdir(fScratch.Path().c_str()), 0);
	WriteFile(fScratch / "-in.bf", "+.");
	bool built = Build(CompileSettings{"-in.bf", "-out", false, false});
	ASSERT_EQ(chdir("/"), 0);
	ASSERT_TRUE(built) << fReceiver.FailureMessage();
	ExpectProgramWritesOne(fScratch / "-out");
}

// The work copy of a read-only source is rewritten in place all the same,
// and the source itself stays as it was.
TEST_F(BuildTest, ReadOnlySourceBuildsAndStaysAsItWas)
{
	WriteFile(Input(), "+. a comment");
	ASSERT_EQ(chmod(Input().c_str(), 0444), 0);
	// Permissions do not bind root, so the mode opsift finds is checked too.
	CScriptedRunner runner;
	mode_t copyMode = 0;
	runner.substitutes["opsift"] = [&](const Command& arguments) {
		struct stat copy;
		copyMode = stat(arguments[1].c_str(), &copy) == 0 ? copy.st_mode & 0777 : 0;
		return CSystemCommandRunner().Run({arguments});
	};
	fReceiver = CRecordingReceiver();
	ASSERT_TRUE(RunBuild(CompileSettings{Input(), Output(), false, false}, fReceiver, runner))
		<< fReceiver.FailureMessage();
	EXPECT_EQ(copyMode, 0600u);
	ExpectProgramWritesOne(Output());
	EXPECT_EQ(ReadFile(Input()), "+. a comment");
	struct stat info;
	ASSERT_EQ(stat(Input().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0444u);
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

TEST_F(BuildTest, ExistingOutputFileIsReplaced)
{
	WriteFile(Output(), "an older file");
	ASSERT_TRUE(Build("+.", Output(), false)) << fReceiver.FailureMessage();
	ExpectProgramWritesOne(Output());
}

TEST_F(BuildTest, OutputFolderReceivesMyBFApp)
{
	std::string folder = fScratch / "folder";
	mkdir(folder.c_str(), 0755);
	ASSERT_TRUE(Build("+.", folder, false)) << fReceiver.FailureMessage();
	ExpectProgramWritesOne(folder + "/MyBFApp");
}

// The first failing step stops the build: its stage and the later ones are
// reported failed, the tool's message is kept, the output stays as it was
// and the work folder is emptied.
TEST_F(BuildTest, FailingToolStopsTheBuild)
{
	struct Case {
		const char* tool;
		BuildStage failedStage;
		CommandResult result;
		std::string message;
	} cases[] = {
		{"cp", kStageStripSource, {1, "cp: simulated\n"}, "cp: simulated"},
		{"opsift", kStageStripSource, {1, "opsift: cannot read x\n"}, "opsift: cannot read x"},
		{"gcc", kStageCompile, {1, "bf.cpp:1: error: simulated\n"}, "bf.cpp:1: error: simulated"},
		{"gcc", kStageCompile, {128 + 9, ""}, "gcc was ended by signal 9."},
		{"strip", kStageStripBinary, {1, ""}, "strip failed with exit status 1."},
		{"mimeset", kStageMimeset, {1, "mimeset: simulated"}, "mimeset: simulated"},
		{"rm", kStageCount, {1, "rm: simulated"}, "rm: simulated"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.tool);
		WriteFile(Output(), "the output as it was");
		CScriptedRunner runner;
		runner.substitutes[testCase.tool] = [&](const Command&) { return testCase.result; };

		EXPECT_FALSE(BuildWith(runner, "+.", Output()));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(testCase.failedStage, false));
		EXPECT_EQ(fReceiver.FailedStage(), testCase.failedStage);
		EXPECT_EQ(fReceiver.FailureMessage(), testCase.message);
		if (strcmp(testCase.tool, "rm") != 0) {
			EXPECT_EQ(ReadFile(Output()), "the output as it was");
		}
		EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	}
}

TEST_F(BuildTest, MissingInputFailsAtTheFirstStage)
{
	fReceiver = CRecordingReceiver();
	EXPECT_FALSE(RunBuild(CompileSettings{fScratch / "missing.bf", Output(), true, false},
		fReceiver));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
	EXPECT_NE(fReceiver.FailureMessage().find("No such file or directory"), std::string::npos)
		<< fReceiver.FailureMessage();
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

// The move would replace the BF source with the program: refused before
// anything runs, whether the output names the source or a folder whose
// MyBFApp it is.
TEST_F(BuildTest, OutputThatIsTheSourceIsRefused)
{
	std::filesystem::create_directory(fScratch / "folder");
	struct Case {
		std::string input;
		std::string output;
	} cases[] = {
		{Input(), Input()},
		{Input(), fScratch / "./program.bf"},
		{fScratch / "folder/MyBFApp", fScratch / "folder"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.output);
		WriteFile(testCase.input, "+.");
		CScriptedRunner runner;
		fReceiver = CRecordingReceiver();
		EXPECT_FALSE(RunBuild(CompileSettings{testCase.input, testCase.output, true, false},
			fReceiver, runner));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
		EXPECT_NE(fReceiver.FailureMessage().find("is the BF source itself"), std::string::npos)
			<< fReceiver.FailureMessage();
		EXPECT_TRUE(runner.commands.empty());
		EXPECT_EQ(ReadFile(testCase.input), "+.");
	}
}

// A move that cannot be made names the user's output path and what failed,
// after the stages, and leaves nothing behind: not in the output's folder,
// not in the work folder.
TEST_F(BuildTest, FailedMoveNamesTheOutputAndLeavesNothing)
{
	WriteFile(fScratch / "a file", "");
	WriteFile(Input(), "+.");
	const struct {
		std::string output;
		const char* reason;
	} cases[] = {
		{fScratch / "no such folder/program", "No such file or directory"},
		{fScratch / "a file/program", "Not a directory"},
		{fScratch / std::string(256, 'n'), "File name too long"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.reason);
		std::vector<std::string> before = FolderEntries(fScratch.Path());
		EXPECT_FALSE(Build("+.", testCase.output));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCount, false));
		EXPECT_EQ(fReceiver.FailedStage(), kStageCount);
		EXPECT_EQ(fReceiver.FailureMessage(),
			"cannot write " + testCase.output + ": " + testCase.reason);
		EXPECT_EQ(FolderEntries(fScratch.Path()), before);
		EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	}
}

// A link as the output is replaced by the program, never written through;
// a link to a folder puts the program in that folder.
TEST_F(BuildTest, OutputLinkIsReplacedNotFollowed)
{
	WriteFile(fScratch / "target", "the file the link names");
	ASSERT_EQ(symlink((fScratch / "target").c_str(), Output().c_str()), 0);
	std::filesystem::create_directory(fScratch / "folder");
	ASSERT_EQ(symlink((fScratch / "folder").c_str(), (fScratch / "folder link").c_str()), 0);

	ASSERT_TRUE(Build("+.", Output())) << fReceiver.FailureMessage();
	ASSERT_TRUE(Build("+.", fScratch / "folder link")) << fReceiver.FailureMessage();
	EXPECT_EQ(ReadFile(fScratch / "target"), "the file the link names");
	EXPECT_FALSE(std::filesystem::is_symlink(Output()));
	ExpectProgramWritesOne(Output());
	ExpectProgramWritesOne(fScratch / "folder/MyBFApp");
}

// Entries planted in the work folder before a build, links to files outside
// it or a folder, are removed, never written through or reused.
TEST_F(BuildTest, EntriesPlantedInTheWorkFolderAreNeverFollowed)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		std::string victim = fScratch / (std::string("victim-") + name);
		WriteFile(victim, "not to be changed");
		ASSERT_EQ(symlink(victim.c_str(), Work(name).c_str()), 0);
	}
	ASSERT_TRUE(Build("+.", Output())) << fReceiver.FailureMessage();
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		EXPECT_EQ(ReadFile(fScratch / (std::string("victim-") + name)), "not to be changed")
			<< name;
	}
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	ExpectProgramWritesOne(Output());

	mkdir(Work("bf.cpp").c_str(), 0700);
	EXPECT_TRUE(Build("+.", Output())) << fReceiver.FailureMessage();
}

TEST_F(BuildTest, FailedCompileNeverDeliversAnEarlierExecutable)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	WriteFile(Work("MyBFApp"), "an executable an earlier run left behind");
	CScriptedRunner runner;
	runner.substitutes["gcc"] = [](const Command&) { return CommandResult{1, "error"}; };

	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCompile, false));
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

TEST_F(BuildTest, MissingApplicationObjectFailsWhileGenerating)
{
	BApplication* application = be_app;
	be_app = NULL;
	bool built = Build("+.", Output());
	be_app = application;
	EXPECT_FALSE(built);
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageGenerateSources, false));
	EXPECT_NE(fReceiver.FailureMessage().find("runtime template"), std::string::npos);
	EXPECT_FALSE(Exists(Output()));
}

// Another process holds the work folder: the build fails at once and leaves
// that run's files alone.
TEST_F(BuildTest, SecondBuildFailsWhileOneIsRunning)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	WriteFile(Work("bf-work"), "the other run's source");

	int ready[2], release[2];
	ASSERT_EQ(pipe(ready), 0);
	ASSERT_EQ(pipe(release), 0);
	pid_t holder = fork();
	if (holder == 0) {
		close(ready[0]);
		close(release[1]);
		int folder = open(WorkFolder().c_str(), O_RDONLY | O_DIRECTORY);
		char byte = flock(folder, LOCK_EX) == 0 ? 'y' : 'n';
		if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0)
			_exit(1);
		_exit(0);
	}
	close(ready[1]);
	close(release[0]);
	char locked = 0;
	ASSERT_EQ(read(ready[0], &locked, 1), 1);
	ASSERT_EQ(locked, 'y');

	CScriptedRunner runner;
	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
	EXPECT_EQ(fReceiver.FailureMessage(), "A build is already running.");
	EXPECT_EQ(runner.commands, std::vector<Command>{});
	EXPECT_EQ(ReadFile(Work("bf-work")), "the other run's source");
	EXPECT_FALSE(Exists(Output()));

	close(release[1]);
	waitpid(holder, NULL, 0);
	EXPECT_TRUE(Build("+.", Output(), false)) << fReceiver.FailureMessage();
}

TEST_F(BuildTest, SymbolicLinkAsWorkFolderIsRefused)
{
	std::string elsewhere = fScratch / "elsewhere";
	mkdir(elsewhere.c_str(), 0700);
	mkdir((fScratch / "boot/var").c_str(), 0700);
	ASSERT_EQ(symlink(elsewhere.c_str(), WorkFolder().c_str()), 0);

	CScriptedRunner runner;
	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
	EXPECT_NE(fReceiver.FailureMessage().find("symbolic link"), std::string::npos)
		<< fReceiver.FailureMessage();
	EXPECT_EQ(runner.commands, std::vector<Command>{});
	EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{});
}

}	// namespace
