// SPDX-License-Identifier: MIT
// The build pipeline end to end: the commands it runs, what it reports, the
// files it leaves, the paths it carries and how it fails.

#include "PipelineFixture.h"

#include <BootPath.h>
#include <InputCheck.h>
#include <ToolEnvironment.h>
#include <SourceSift.h>
#include <SystemCommandRunner.h>
#include <File.h>
#include <Resources.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <set>
#include <thread>

namespace {

using Command = std::vector<std::string>;

// The folder a descriptor names, read from /proc.
std::string
FolderOf(int descriptor)
{
	char path[PATH_MAX];
	ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path,
		sizeof(path));
	return length > 0 ? std::string(path, length) : "(no folder)";
}

// A file named relative to the folder a command runs in, as the tool sees it.
std::string
ToolFile(const CommandDescription& command, const std::string& name)
{
	return FolderOf(command.workingFolder) + "/" + name;
}

/// Runs commands for real, records them, and lets a test put something else
/// in place of a tool.
class CScriptedRunner : public CCommandRunner {
public:
	CommandResult Run(const CommandDescription& command) override
	{
		commands.push_back(command.arguments);
		folders.push_back(FolderOf(command.workingFolder));
		lockHeld.push_back(command.heldDescriptor == command.workingFolder);
		environments.push_back(command.environment);
		auto found = substitutes.find(command.arguments[0]);
		if (found != substitutes.end())
			return found->second(command);
		return fReal.Run(command);
	}

	std::vector<Command> commands;
	/// The folder each command ran in, and whether it held the lock there.
	std::vector<std::string> folders;
	std::vector<bool> lockHeld;
	std::vector<std::vector<std::string>> environments;
	std::map<std::string, std::function<CommandResult(const CommandDescription&)>> substitutes;

private:
	CSystemCommandRunner fReal;
};

class BuildTest : public PipelineTest {
protected:
	bool BuildWith(CScriptedRunner& runner, const std::string& source, const std::string& output,
		bool optimize = true, bool leaveSources = false)
	{
		WriteFile(Input(), source);
		return Build(CompileSettings{Input(), output, optimize, leaveSources}, &runner);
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

// Stands in for gcc, strip and mimeset, so that a test that looks only at
// the header runs no compile: gcc leaves a file where the executable goes.
void
SkipCompiling(CScriptedRunner& runner)
{
	runner.substitutes["gcc"] = [](const CommandDescription& command) {
		WriteFile(ToolFile(command, command.arguments.back()), "not a program");
		return CommandResult();
	};
	for (const char* tool : {"strip", "mimeset"})
		runner.substitutes[tool] = [](const CommandDescription&) { return CommandResult(); };
}

// Every tool runs inside the locked work folder, holding its lock, on
// relative names, with its temporaries in a folder there.
TEST_F(BuildTest, RunsTheCommandsInOrderInsideTheWorkFolder)
{
	for (bool optimize : {true, false}) {
		for (bool leaveSources : {false, true}) {
			SCOPED_TRACE(std::string(optimize ? "optimize" : "no optimize")
				+ (leaveSources ? ", leave sources" : ""));
			CScriptedRunner runner;
			ASSERT_TRUE(BuildWith(runner, "+.", Output(), optimize, leaveSources))
				<< fResult.message;

			std::vector<Command> expected = {
				{"opsift", "bf-work"},
				{"gcc", optimize ? "-O3" : "-O0", "bf.cpp", "-o", "MyBFApp"},
				{"strip", "MyBFApp"},
				{"mimeset", "MyBFApp"},
			};
			EXPECT_EQ(runner.commands, expected);
			EXPECT_EQ(runner.folders, std::vector<std::string>(4, WorkFolder()));
			EXPECT_EQ(runner.lockHeld, std::vector<bool>(4, true));
			EXPECT_EQ(runner.environments,
				std::vector<std::vector<std::string>>(4, {"TMPDIR=tmp"}));
			ExpectProgramWritesOne(Output());
			std::vector<std::string> left;
			if (leaveSources)
				left = {"bf.cpp", "bf.h"};
			EXPECT_EQ(FolderEntries(Home()), left);
			std::filesystem::remove_all(Home());
			mkdir(Home().c_str(), 0700);
		}
	}
}

TEST_F(BuildTest, ReportsEachStageOnceAndLeavesAnEmptyWorkFolder)
{
	ASSERT_TRUE(Build("+.", Output())) << fResult.message;
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCount, true));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	EXPECT_EQ(FolderEntries(Home()), std::vector<std::string>{});
	EXPECT_EQ(fResult.message, "");
}

TEST_F(BuildTest, LeftSourcesAreTheTemplateAndTheHeader)
{
	WriteFile(Home() + "/bf.h", "an earlier run's header");
	ASSERT_TRUE(Build("+. comment\n", Output(), true, true)) << fResult.message;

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

	RuntimeTemplate loaded = LoadRuntimeTemplate();
	EXPECT_EQ(loaded.problem, "");
	EXPECT_EQ(loaded.text, text.substr(0, size - 1));
}

// A template that could not be loaded fails the build where it is written.
TEST_F(BuildTest, MissingTemplateFailsWhileGenerating)
{
	BApplication* application = be_app;
	be_app = NULL;
	fTemplate = LoadRuntimeTemplate();
	be_app = application;
	EXPECT_EQ(fTemplate.problem, "cannot load the runtime template: there is no application object.");
	EXPECT_FALSE(Build("+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageGenerateSources, false));
	EXPECT_EQ(fResult.message, fTemplate.problem);
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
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
		// Longer than the blocks the header is written in.
		{"a long first line", std::string(200000, '+') + "\n", std::string(150000, '+') + "\n+",
			"char PROG[] = \"" + std::string(150000, '+') + "\\012\";"},
		{"a long line cut", std::string(100001, '+'), std::string(300000, '+'),
			"char PROG[] = \"" + std::string(100001, '+') + "\";"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.title);
		CScriptedRunner runner;
		SkipCompiling(runner);
		runner.substitutes["opsift"] = [&](const CommandDescription& command) {
			WriteFile(ToolFile(command, command.arguments[1]), testCase.stripped);
			return CommandResult();
		};
		ASSERT_TRUE(BuildWith(runner, testCase.source, Output(), false, true))
			<< fResult.message;
		EXPECT_TRUE(ReadFile(Home() + "/bf.h") == testCase.header);
	}
}

TEST_F(BuildTest, EmptyProgramWritesNothing)
{
	ASSERT_TRUE(Build("", Output(), true, true)) << fResult.message;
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
			<< fResult.message;
		ExpectProgramWritesOne(output);
	}
}

TEST_F(BuildTest, LeadingDashPathsAreNotOptions)
{
	ASSERT_EQ(chdir(fScratch.Path().c_str()), 0);
	WriteFile(fScratch / "-in.bf", "+.");
	bool built = Build(CompileSettings{"-in.bf", "-out", false, false});
	ASSERT_EQ(chdir("/"), 0);
	ASSERT_TRUE(built) << fResult.message;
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
	runner.substitutes["opsift"] = [&](const CommandDescription& command) {
		struct stat copy;
		copyMode = stat(ToolFile(command, command.arguments[1]).c_str(), &copy) == 0
			? copy.st_mode & 0777 : 0;
		return CSystemCommandRunner().Run(command);
	};
	ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, &runner))
		<< fResult.message;
	EXPECT_EQ(copyMode, 0644u);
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
	ASSERT_TRUE(Build("+.", Output(), false)) << fResult.message;
	ExpectProgramWritesOne(Output());
}

TEST_F(BuildTest, OutputFolderReceivesMyBFApp)
{
	std::string folder = fScratch / "folder";
	mkdir(folder.c_str(), 0755);
	ASSERT_TRUE(Build("+.", folder, false)) << fResult.message;
	ExpectProgramWritesOne(folder + "/MyBFApp");
}

// The first failing step stops the build: its stage and the later ones are
// reported failed, the tool's message is kept, the output stays as it was
// and the work folder is emptied of whatever the tool left there (strip's
// temporary, gcc's in TMPDIR).
TEST_F(BuildTest, FailingToolStopsTheBuildAndLeavesNothing)
{
	struct Case {
		const char* tool;
		BuildStage failedStage;
		CommandResult result;
		std::string message;
	} cases[] = {
		{"opsift", kStageStripSource, {1, "opsift: cannot read x\n"}, "opsift: cannot read x"},
		{"gcc", kStageCompile, {1, "bf.cpp:1: error: simulated\n"}, "bf.cpp:1: error: simulated"},
		{"gcc", kStageCompile, {128 + 9, ""}, "gcc was ended by signal 9 (Killed)."},
		{"strip", kStageStripBinary, {128 + 15, ""}, "strip was ended by signal 15 (Terminated)."},
		{"strip", kStageStripBinary, {1, ""}, "strip failed with exit status 1."},
		{"mimeset", kStageMimeset, {1, "mimeset: simulated"}, "mimeset: simulated"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.message);
		WriteFile(Output(), "the output as it was");
		CScriptedRunner runner;
		runner.substitutes[testCase.tool] = [&](const CommandDescription& command) {
			WriteFile(ToolFile(command, "stR4nd0m"), "a tool's temporary");
			std::filesystem::create_directories(ToolFile(command, "tmp/cc/deeper"));
			WriteFile(ToolFile(command, "tmp/cc/deeper/ccXYZ.s"), "gcc's temporary");
			return testCase.result;
		};

		EXPECT_FALSE(BuildWith(runner, "+.", Output()));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(testCase.failedStage, false));
		EXPECT_EQ(fResult.failedStage, testCase.failedStage);
		EXPECT_EQ(fResult.message, testCase.message);
		EXPECT_EQ(ReadFile(Output()), "the output as it was");
		EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	}
}

// Memory that runs out in the builder fails the step where it happened, not
// the process.
TEST_F(BuildTest, RunningOutOfMemoryFailsTheStepItHappensIn)
{
	CScriptedRunner runner;
	runner.substitutes["strip"] = [](const CommandDescription&) -> CommandResult {
		throw std::bad_alloc();
	};
	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripBinary, false));
	EXPECT_EQ(fResult.message, "not enough memory to go on: Cannot allocate memory");
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

TEST_F(BuildTest, MissingInputFailsAtTheFirstStage)
{
	EXPECT_FALSE(Build(CompileSettings{fScratch / "missing.bf", Output(), true, false}));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
	EXPECT_EQ(fResult.message, "cannot open " + fScratch / "missing.bf"
		+ ": No such file or directory");
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

// The check before a build says each refusal once, for the setup window's
// alert and for tapesmith-build.
TEST_F(BuildTest, InputCheckWordsEachRefusalForBothCallers)
{
	WriteFile(Input(), "+.");
	std::string folder = fScratch / "folder";
	mkdir(folder.c_str(), 0700);
	const std::string outputIsSource =
		"The Output file is the BF source itself; choose another output file.";
	const struct {
		CompileSettings settings;
		std::string alert;
		std::string reason;
	} cases[] = {
		{{"", Output()}, "You need to enter a filename into both the Input and the Output "
			"textboxes.", "the INPUT file name is empty"},
		{{Input(), ""}, "You need to enter a filename into both the Input and the Output "
			"textboxes.", "the OUTPUT file name is empty"},
		{{folder, Output()}, "The Input filename is invalid.",
			"cannot read " + folder + ": it is a folder, not a BF program"},
		{{Input(), Input()}, outputIsSource, Input() + ": " + outputIsSource},
		{{Input(), Output()}, "", ""},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.reason);
		InputRefusal refusal = CheckInput(testCase.settings,
			CSourceFile(testCase.settings.inputPath));
		EXPECT_EQ(refusal.alert, testCase.alert);
		EXPECT_EQ(refusal.reason, testCase.reason);
		EXPECT_EQ(static_cast<bool>(refusal), !testCase.alert.empty());
	}
}

// Outputs the build would destroy are refused before anything runs: the
// source itself (by name or as a folder's MyBFApp), and any path inside a
// work folder, which every build empties, however it is spelled.
TEST_F(BuildTest, OutputsTheBuildWouldDestroyAreRefused)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	std::string builds = fScratch / "boot/var/builds";
	ASSERT_EQ(prepare_private_folder(builds, &error), B_OK) << error;
	std::filesystem::create_directory(fScratch / "folder");
	ASSERT_EQ(symlink(WorkFolder().c_str(), (fScratch / "work link").c_str()), 0);
	const std::string sourceItself = "is the BF source itself";
	const std::string insideWork = " lies inside the work folder " + WorkFolder() + ", which";
	struct Case {
		std::string input;
		std::string output;
		std::string refusal;
	} cases[] = {
		{Input(), Input(), sourceItself},
		{Input(), fScratch / "./program.bf", sourceItself},
		{fScratch / "folder/MyBFApp", fScratch / "folder", sourceItself},
		{Input(), WorkFolder(), insideWork},
		{Input(), Work("MyBFApp"), insideWork},
		{Input(), Work("bf.h"), insideWork},
		{Input(), WorkFolder() + "/../tmp/new", insideWork},
		{Input(), fScratch / "work link/program", insideWork},
		{Input(), builds + "/program", " lies inside the work folder " + builds + ", which"},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.output);
		WriteFile(testCase.input, "+.");
		CScriptedRunner runner;
		EXPECT_FALSE(Build(CompileSettings{testCase.input, testCase.output, true, false},
			&runner));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
		EXPECT_NE(fResult.message.find(testCase.refusal), std::string::npos) << fResult.message;
		EXPECT_NE(fResult.message.find(testCase.output), std::string::npos) << fResult.message;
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
		EXPECT_EQ(fResult.failedStage, kStageCount);
		EXPECT_EQ(fResult.message,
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

	ASSERT_TRUE(Build("+.", Output())) << fResult.message;
	ASSERT_TRUE(Build("+.", fScratch / "folder link")) << fResult.message;
	EXPECT_EQ(ReadFile(fScratch / "target"), "the file the link names");
	EXPECT_FALSE(std::filesystem::is_symlink(Output()));
	ExpectProgramWritesOne(Output());
	ExpectProgramWritesOne(fScratch / "folder/MyBFApp");
}

// Entries planted in the work folder before a build, links to files outside
// it or a folder, are removed, never written through or reused; so is every
// other entry, whatever its name or kind, and what a link leads to stays.
TEST_F(BuildTest, WorkFolderIsEmptiedOfEveryEntryWithoutFollowingLinks)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		std::string victim = fScratch / (std::string("victim-") + name);
		WriteFile(victim, "not to be changed");
		ASSERT_EQ(symlink(victim.c_str(), Work(name).c_str()), 0);
	}
	std::string outside = fScratch / "outside";
	std::filesystem::create_directories(outside + "/inner");
	WriteFile(outside + "/inner/kept", "not to be removed");
	ASSERT_EQ(symlink(outside.c_str(), Work("link to a folder").c_str()), 0);
	WriteFile(Work("stAbC123"), "strip's temporary from a build that was stopped");
	std::filesystem::create_directories(Work("tmp/ccFolder/deeper"));
	WriteFile(Work("tmp/ccFolder/deeper/cc1.s"), "gcc's");
	ASSERT_EQ(mkfifo(Work("a pipe").c_str(), 0600), 0);

	ASSERT_TRUE(Build("+.", Output())) << fResult.message;
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		EXPECT_EQ(ReadFile(fScratch / (std::string("victim-") + name)), "not to be changed")
			<< name;
	}
	EXPECT_EQ(ReadFile(outside + "/inner/kept"), "not to be removed");
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	ExpectProgramWritesOne(Output());
}

TEST_F(BuildTest, FailedCompileNeverDeliversAnEarlierExecutable)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	WriteFile(Work("MyBFApp"), "an executable an earlier run left behind");
	CScriptedRunner runner;
	runner.substitutes["gcc"] = [](const CommandDescription&) { return CommandResult{1, "error"}; };

	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCompile, false));
	EXPECT_FALSE(Exists(Output()));
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
}

// An editor saves by writing a new file and renaming it over the source.
// Whenever that happens during builds, each build's program is one whole
// version: never a mix, never cut to the other version's size.
TEST_F(BuildTest, SourceSavedDuringBuildsGivesOneWholeVersion)
{
	const std::string versions[] = {"+.", "++++++++++.++++++++++.[-]with a comment to be longer"};
	const std::set<std::string> headers = {ProgramHeader("+."),
		ProgramHeader("++++++++++.++++++++++.[-]")};
	WriteFile(Input(), versions[0]);
	std::atomic<bool> stop(false);
	std::thread editor([&] {
		for (int saves = 0; !stop.load(); saves++) {
			std::string saved = fScratch / "program.bf~";
			WriteFile(saved, versions[saves % 2]);
			rename(saved.c_str(), Input().c_str());
		}
	});
	std::set<std::string> seen;
	for (int build = 0; build < 100; build++) {
		CScriptedRunner runner;
		SkipCompiling(runner);
		if (!Build(CompileSettings{Input(), Output(), false, true}, &runner)) {
			ADD_FAILURE() << fResult.message;
			break;
		}
		std::string header = ReadFile(Home() + "/bf.h");
		EXPECT_TRUE(headers.count(header) == 1) << header;
		seen.insert(header);
	}
	stop.store(true);
	editor.join();
	EXPECT_EQ(seen.size(), 2u) << "the saves never came between two builds";
}

// An editor that saves in place truncates the source and writes it again.
// Whenever that happens during builds, each build's program is one whole
// version, or the build fails naming the source: never empty, never a mix.
TEST_F(BuildTest, SourceRewrittenInPlaceGivesOneWholeVersionOrAFailure)
{
	const std::string versions[] = {"+." + std::string(3000, ' ') + "+.",
		"++++++++++.++++++++++.[-]" + std::string(5000, 'x') + "--.."};
	const std::set<std::string> headers = {ProgramHeader("+.+."),
		ProgramHeader("++++++++++.++++++++++.[-]--..")};
	WriteFile(Input(), versions[0]);
	std::atomic<bool> stop(false);
	// Saves come in bursts, with a pause after each, as when an editor saves
	// on every keystroke; then without a pause.
	std::atomic<bool> pauses(true);
	std::thread editor([&] {
		std::mt19937 random(29);
		for (int saves = 0; !stop.load(); saves++) {
			if (saves % 50 == 49 && pauses.load())
				std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 90));
			int file = open(Input().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
			const std::string& version = versions[random() % 2];
			// Written in two pieces, as an editor's buffered writes come.
			size_t half = version.size() / 2;
			if (file < 0 || write(file, version.data(), half) != (ssize_t)half
				|| write(file, version.data() + half, version.size() - half)
					!= (ssize_t)(version.size() - half)) {
				ADD_FAILURE() << "the editor cannot write " << Input();
				break;
			}
			close(file);
		}
	});
	const std::string failure = Input() + " changed while it was read, "
		+ std::to_string(kSourceReadings) + " times in a row; build it again once it has been saved.";
	int built = 0, failed = 0;
	for (int build = 0; build < 100; build++) {
		if (build == 80)
			pauses.store(false);
		CScriptedRunner runner;
		SkipCompiling(runner);
		if (Build(CompileSettings{Input(), Output(), false, true}, &runner)) {
			std::string header = ReadFile(Home() + "/bf.h");
			EXPECT_TRUE(headers.count(header) == 1) << header;
			built++;
		} else {
			EXPECT_EQ(fResult.failedStage, kStageStripSource);
			EXPECT_EQ(fResult.message, failure);
			failed++;
		}
	}
	stop.store(true);
	editor.join();
	EXPECT_GT(built, 0) << "no build came between the bursts of saves";
	EXPECT_GT(failed, 0) << "every build found a pause in saves that had none";
}

// A source is refused when what is open is no regular file, and a name
// swapped for a pipe or a device once the source is open changes nothing:
// the build reads the file it checked, and never waits.
TEST_F(BuildTest, SourceSwappedForAPipeOrADeviceIsNeverRead)
{
	std::string pipe = fScratch / "pipe";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	std::string zeroLink = fScratch / "zero";
	ASSERT_EQ(symlink("/dev/zero", zeroLink.c_str()), 0);
	for (const std::string& swapped : {pipe, zeroLink}) {
		SCOPED_TRACE(swapped);
		EXPECT_FALSE(Build(CompileSettings{swapped, Output(), false, true}));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
		EXPECT_EQ(fResult.message, "cannot read " + swapped + ": it is not a regular file");

		WriteFile(Input(), "+.");
		CSourceFile source(Input());
		ASSERT_EQ(rename(swapped.c_str(), Input().c_str()), 0);
		CScriptedRunner runner;
		SkipCompiling(runner);
		EXPECT_TRUE(Build(CompileSettings{Input(), Output(), false, true}, source, &runner))
			<< fResult.message;
		EXPECT_EQ(ReadFile(Home() + "/bf.h"), ProgramHeader("+."));
		ASSERT_EQ(rename(Input().c_str(), swapped.c_str()), 0);
	}
}

// A file whose size reads as 0, as in /proc, is read to its end.
TEST_F(BuildTest, SourceWhoseSizeReadsZeroIsReadToItsEnd)
{
	std::string text = ReadFile("/proc/self/cmdline");
	std::string commands;
	for (char byte : text) {
		if (strchr("+-<>[].,", byte) != NULL && byte != '\0')
			commands += byte;
	}
	ASSERT_FALSE(commands.empty()) << "the test's command line holds no BF commands";
	struct stat info;
	ASSERT_EQ(stat("/proc/self/cmdline", &info), 0);
	ASSERT_EQ(info.st_size, 0);
	CScriptedRunner runner;
	SkipCompiling(runner);
	ASSERT_TRUE(Build(CompileSettings{"/proc/self/cmdline", Output(), false, true}, &runner))
		<< fResult.message;
	EXPECT_EQ(ReadFile(Home() + "/bf.h"), ProgramHeader(commands));
}

// On another file system the program is copied beside the output into a file
// that has no name until it is whole, so nothing can stay behind there; the
// named temporaries of builds that were killed where that cannot be made are
// removed by the next build into that folder, those still in use are not.
TEST_F(BuildTest, OutputOnAnotherFileSystemLeavesNoTemporary)
{
	struct stat scratch, shared;
	ASSERT_EQ(stat(fScratch.Path().c_str(), &scratch), 0);
	ASSERT_EQ(stat("/dev/shm", &shared), 0) << "the test needs /dev/shm";
	ASSERT_NE(scratch.st_dev, shared.st_dev)
		<< "the test needs /dev/shm on a file system apart from " << fScratch.Path();
	char folderName[] = "/dev/shm/tapesmith-test-XXXXXX";
	ASSERT_NE(mkdtemp(folderName), nullptr);
	std::string folder = folderName;
	std::string abandoned = folder + "/.tapesmith-AbCdEfGhIjKl";
	std::string inUse = folder + "/.tapesmith-MnOpQrStUvWx";
	WriteFile(abandoned, "a killed build's partial program");
	WriteFile(inUse, "a running build's partial program");
	int held = open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_EQ(flock(held, LOCK_EX), 0);
	// Names a build once chose from its pid, planted by someone else.
	for (int next = 0; next < 100; next++)
		WriteFile(folder + "/.tapesmith-" + std::to_string(getpid() + next) + "-0", "planted");

	WriteFile(folder + "/program", "the old program");
	bool built = Build("+.", folder + "/program");
	std::vector<std::string> entries = FolderEntries(folder);
	close(held);
	std::filesystem::remove_all(folder);
	ASSERT_TRUE(built) << fResult.message;
	EXPECT_EQ(std::count(entries.begin(), entries.end(), "program"), 1);
	EXPECT_EQ(std::count(entries.begin(), entries.end(), ".tapesmith-AbCdEfGhIjKl"), 0);
	EXPECT_EQ(std::count(entries.begin(), entries.end(), ".tapesmith-MnOpQrStUvWx"), 1);
	EXPECT_EQ(entries.size(), 102u);
}

// Another process, which holds the lock of a folder until Release.
class CLockHolder {
public:
	explicit CLockHolder(const std::string& folder)
	{
		int ready[2], release[2];
		if (pipe(ready) != 0 || pipe(release) != 0)
			return;
		fHolder = fork();
		if (fHolder == 0) {
			close(ready[0]);
			close(release[1]);
			int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
			char byte = flock(held, LOCK_EX) == 0 ? 'y' : 'n';
			if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0)
				_exit(1);
			_exit(0);
		}
		close(ready[1]);
		close(release[0]);
		fRelease = release[1];
		char locked = 0;
		fLocked = read(ready[0], &locked, 1) == 1 && locked == 'y';
		close(ready[0]);
	}

	~CLockHolder() { Release(); }

	bool Locked() const { return fLocked; }

	void Release()
	{
		if (fRelease >= 0)
			close(fRelease);
		if (fHolder > 0)
			waitpid(fHolder, NULL, 0);
		fRelease = -1;
		fHolder = -1;
	}

private:
	pid_t fHolder = -1;
	int fRelease = -1;
	bool fLocked = false;
};

// Another process holds the work folder: the build fails at once and leaves
// that run's files alone.
TEST_F(BuildTest, SecondBuildFailsWhileOneIsRunning)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	WriteFile(Work("bf-work"), "the other run's source");
	CLockHolder holder(WorkFolder());
	ASSERT_TRUE(holder.Locked());

	CScriptedRunner runner;
	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageStripSource, false));
	EXPECT_EQ(fResult.message, "A build is already running.");
	EXPECT_EQ(runner.commands, std::vector<Command>{});
	EXPECT_EQ(ReadFile(Work("bf-work")), "the other run's source");
	EXPECT_FALSE(Exists(Output()));

	holder.Release();
	EXPECT_TRUE(Build("+.", Output(), false)) << fResult.message;
}

// A build with a work folder of its own runs beside one in the shared folder,
// works in a new folder below "builds", removes it whole, and first removes
// what killed builds left there, but not the folder of one still running.
TEST_F(BuildTest, OwnWorkFolderRunsBesideOthersAndRemovesLeftovers)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	std::string builds = fScratch / "boot/var/builds";
	std::filesystem::create_directories(builds + "/killed/tmp");
	WriteFile(builds + "/killed/bf-work", "a killed build's copy");
	std::filesystem::create_directories(builds + "/running");
	CLockHolder shared(WorkFolder());
	CLockHolder running(builds + "/running");
	ASSERT_TRUE(shared.Locked() && running.Locked());

	WriteFile(Input(), "+.");
	CScriptedRunner runner;
	ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, &runner, kOwnWorkFolder))
		<< fResult.message;
	ExpectProgramWritesOne(Output());
	ASSERT_FALSE(runner.folders.empty());
	EXPECT_EQ(runner.folders[0].rfind(builds + "/", 0), 0u) << runner.folders[0];
	EXPECT_EQ(FolderEntries(builds), std::vector<std::string>{"running"});

	running.Release();
	ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, NULL, kOwnWorkFolder))
		<< fResult.message;
	EXPECT_EQ(FolderEntries(builds), std::vector<std::string>{});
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
	EXPECT_NE(fResult.message.find("symbolic link"), std::string::npos)
		<< fResult.message;
	EXPECT_EQ(runner.commands, std::vector<Command>{});
	EXPECT_EQ(FolderEntries(elsewhere), std::vector<std::string>{});
}

}	// namespace
