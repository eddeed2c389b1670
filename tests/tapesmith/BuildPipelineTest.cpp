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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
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
			ASSERT_EQ(runner.folders.size(), 4u);
			EXPECT_EQ(runner.folders[0].rfind(WorkFolder() + "/", 0), 0u) << runner.folders[0];
			EXPECT_EQ(runner.folders, std::vector<std::string>(4, runner.folders[0]));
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

// An output the build cannot put its program at is refused before anything
// runs, named with the reason: a named pipe, a device or a socket (never
// replaced by a file), or a folder that does not exist or cannot be written.
TEST_F(BuildTest, OutputsThatCannotBeWrittenAreRefusedFirst)
{
	std::string outputs = fScratch / "outputs";
	mkdir(outputs.c_str(), 0700);
	WriteFile(fScratch / "a file", "");
	std::string readOnly = fScratch / "read-only";
	mkdir(readOnly.c_str(), 0500);
	ASSERT_EQ(mkfifo((outputs + "/pipe").c_str(), 0600), 0);
	int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::string socketPath = outputs + "/socket";
	ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, socketPath.c_str());
	ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	bool device = mknod((outputs + "/device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
	auto refused = [&](const std::string& output, const char* kind) {
		return "The Output file " + output + " is " + kind
			+ ", which a build does not replace; choose another output file.";
	};
	auto folderRefused = [&](const std::string& folder, const std::string& output,
		const std::string& why) {
		return "The folder " + folder + " of the Output file " + output + " " + why
			+ "; choose another output file.";
	};
	struct Case {
		std::string output;
		std::string refusal;
	};
	std::vector<Case> cases = {
		{outputs + "/pipe", refused(outputs + "/pipe", "a named pipe")},
		{socketPath, refused(socketPath, "a socket")},
		{fScratch / "no such folder/program", folderRefused(fScratch / "no such folder",
			fScratch / "no such folder/program", "does not exist")},
		{fScratch / "a file/program", folderRefused(fScratch / "a file",
			fScratch / "a file/program", "is not a folder")},
	};
	std::string noDevice = device ? "" : strerror(errno);
	if (device)
		cases.push_back({outputs + "/device", refused(outputs + "/device", "a device")});
	if (geteuid() != 0) {
		cases.push_back({readOnly + "/program", folderRefused(readOnly, readOnly + "/program",
			"cannot be written (Permission denied)")});
	}
	WriteFile(Input(), "+.");
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.output);
		InputRefusal refusal = CheckInput(CompileSettings{Input(), testCase.output},
			CSourceFile(Input()));
		EXPECT_EQ(refusal.alert, testCase.refusal);
		EXPECT_EQ(refusal.reason, testCase.refusal);
		CScriptedRunner runner;
		EXPECT_FALSE(Build(CompileSettings{Input(), testCase.output}, &runner));
		EXPECT_EQ(fResult.message, testCase.refusal);
		EXPECT_EQ(runner.commands, std::vector<Command>{});
	}
	close(listening);
	struct stat info;
	ASSERT_EQ(lstat((outputs + "/pipe").c_str(), &info), 0);
	EXPECT_TRUE(S_ISFIFO(info.st_mode));
	ASSERT_EQ(lstat(socketPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISSOCK(info.st_mode));
	if (device) {
		ASSERT_EQ(lstat((outputs + "/device").c_str(), &info), 0);
		EXPECT_TRUE(S_ISCHR(info.st_mode));
	}
	chmod(readOnly.c_str(), 0700);
	if (!noDevice.empty())
		GTEST_SKIP() << "the other cases passed; a device could not be made (mknod: " << noDevice
			<< "), so the device case was not tried";
}

// A move that cannot be made names the user's output path and what failed,
// after the stages, and leaves nothing behind: not in the output's folder,
// not in the work folder. So does an output that became a pipe, or whose
// folder went, during the build.
TEST_F(BuildTest, FailedMoveNamesTheOutputAndLeavesNothing)
{
	std::string changing = fScratch / "changing";
	const struct {
		std::string output;
		std::function<void()> duringBuild;
		std::string reason;
	} cases[] = {
		{fScratch / std::string(256, 'n'), [] {}, "File name too long"},
		{changing + "/program", [&] { std::filesystem::remove_all(changing); },
			"No such file or directory"},
		{changing + "/program", [&] { mkfifo((changing + "/program").c_str(), 0600); },
			"it is not a regular file"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.reason);
		std::filesystem::remove_all(changing);
		mkdir(changing.c_str(), 0700);
		WriteFile(Input(), "+.");
		std::vector<std::string> before = FolderEntries(fScratch.Path());
		CScriptedRunner runner;
		runner.substitutes["mimeset"] = [&](const CommandDescription&) {
			testCase.duringBuild();
			return CommandResult();
		};
		EXPECT_FALSE(Build(CompileSettings{Input(), testCase.output}, &runner));
		EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCount, false));
		EXPECT_EQ(fResult.failedStage, kStageCount);
		EXPECT_EQ(fResult.message,
			"cannot write " + testCase.output + ": " + testCase.reason);
		std::filesystem::remove_all(changing);
		mkdir(changing.c_str(), 0700);
		EXPECT_EQ(FolderEntries(fScratch.Path()), before);
		EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{});
	}
}

// With Leave C Sources, the sources are left before the program is moved:
// when they cannot be left, the build fails and the output is as it was.
TEST_F(BuildTest, SourcesThatCannotBeLeftLeaveTheOutputAsItWas)
{
	WriteFile(Output(), "the program before");
	for (const char* name : {"bf.cpp", "bf.h"}) {
		SCOPED_TRACE(name);
		std::filesystem::remove_all(Home());
		std::filesystem::create_directories(Home() + "/" + name + "/inside");
		EXPECT_FALSE(Build("+.", Output(), false, true));
		EXPECT_EQ(fResult.failedStage, kStageCount);
		EXPECT_EQ(fResult.message.rfind("cannot write " + Home() + "/" + name + ": ", 0), 0u)
			<< fResult.message;
		EXPECT_EQ(ReadFile(Output()), "the program before");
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

// What a killed build left in a folder of its own is removed by the next
// build, links there not followed, whatever the entries' names or kinds; a
// link in the place of such a folder is not followed either. A build never
// starts from another's files: a failed compile delivers nothing.
TEST_F(BuildTest, LeftoversOfAKilledBuildAreRemovedWithoutFollowingLinks)
{
	std::string error;
	ASSERT_EQ(prepare_private_folder(WorkFolder(), &error), B_OK) << error;
	std::string killed = Work("killed");
	mkdir(killed.c_str(), 0700);
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		std::string victim = fScratch / (std::string("victim-") + name);
		WriteFile(victim, "not to be changed");
		ASSERT_EQ(symlink(victim.c_str(), (killed + "/" + name).c_str()), 0);
	}
	std::string outside = fScratch / "outside";
	std::filesystem::create_directories(outside + "/inner");
	WriteFile(outside + "/inner/kept", "not to be removed");
	ASSERT_EQ(symlink(outside.c_str(), (killed + "/link to a folder").c_str()), 0);
	ASSERT_EQ(symlink(outside.c_str(), Work("link").c_str()), 0);
	WriteFile(killed + "/stAbC123", "strip's temporary from a build that was stopped");
	std::filesystem::create_directories(killed + "/tmp/ccFolder/deeper");
	WriteFile(killed + "/tmp/ccFolder/deeper/cc1.s", "gcc's");
	ASSERT_EQ(mkfifo((killed + "/a pipe").c_str(), 0600), 0);

	CScriptedRunner runner;
	runner.substitutes["gcc"] = [](const CommandDescription&) { return CommandResult{1, "error"}; };
	EXPECT_FALSE(BuildWith(runner, "+.", Output()));
	EXPECT_EQ(fReceiver.events, ExpectedEvents(kStageCompile, false));
	EXPECT_FALSE(Exists(Output()));
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		EXPECT_EQ(ReadFile(fScratch / (std::string("victim-") + name)), "not to be changed")
			<< name;
	}
	EXPECT_EQ(ReadFile(outside + "/inner/kept"), "not to be removed");
	EXPECT_EQ(FolderEntries(WorkFolder()), std::vector<std::string>{"link"});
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
	// Without pauses, builds go on until one fails: on a loaded machine the
	// editor's thread can itself be held up long enough to make a pause.
	int built = 0, failed = 0;
	for (int build = 0; build < 80 || (failed == 0 && build < 1000); build++) {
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
// named temporaries of builds that were killed where that cannot be made
// (marked as a build's, and not locked) are removed by the next build into
// that folder; those still in use are not, nor a file of the user's that
// has such a name.
TEST_F(BuildTest, OutputOnAnotherFileSystemLeavesNoTemporary)
{
	struct stat scratch;
	ASSERT_EQ(stat(fScratch.Path().c_str(), &scratch), 0);
	// A folder of its own on the first of these that is another file system
	// and can be written; a build root or a container may offer none.
	std::string folder;
	for (const std::string& candidate :
		std::vector<std::string>{"/dev/shm", "/run/shm", "/run/user/" + std::to_string(getuid())}) {
		struct stat other;
		if (stat(candidate.c_str(), &other) != 0 || other.st_dev == scratch.st_dev)
			continue;
		std::string name = candidate + "/tapesmith-test-XXXXXX";
		if (mkdtemp(name.data()) != nullptr) {
			folder = name;
			break;
		}
	}
	if (folder.empty())
		GTEST_SKIP() << "no file system apart from " << fScratch.Path()
			<< " can be written here (/dev/shm, /run/shm and /run/user/"
			<< getuid() << " are missing, on the same one or read-only)";
	std::string abandoned = folder + "/.tapesmith-AbCdEfGhIjKl";
	std::string inUse = folder + "/.tapesmith-MnOpQrStUvWx";
	std::string users = folder + "/.tapesmith-UsErSoWnFiLe";
	WriteFile(abandoned, "a killed build's partial program");
	WriteFile(inUse, "a running build's partial program");
	WriteFile(users, "the user's own");
	for (const std::string& temporary : {abandoned, inUse}) {
		ASSERT_EQ(setxattr(temporary.c_str(), "user.tapesmith.temporary", "1", 1, 0), 0)
			<< "/dev/shm keeps no user attributes: " << strerror(errno);
	}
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
	EXPECT_EQ(std::count(entries.begin(), entries.end(), ".tapesmith-UsErSoWnFiLe"), 1);
	EXPECT_EQ(entries.size(), 103u);
}

// Another process, which holds a lock of a folder (exclusive, or shared
// with operation LOCK_SH) until Release.
class CLockHolder {
public:
	explicit CLockHolder(const std::string& folder, int operation = LOCK_EX)
	{
		int ready[2], release[2];
		if (pipe(ready) != 0 || pipe(release) != 0)
			return;
		fHolder = fork();
		if (fHolder == 0) {
			// Another holder's release pipe, held here, would keep it from
			// ever seeing its release.
			for (int descriptor = 3; descriptor < 1024; descriptor++) {
				if (descriptor != ready[1] && descriptor != release[0])
					close(descriptor);
			}
			int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
			char byte = flock(held, operation) == 0 ? 'y' : 'n';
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

// Each build works in a new folder of its own below its kind's location,
// beside the running builds of other apps and other tapesmith-build, and
// removes it whole. It first removes what killed builds left there, but not
// the folder of one still running, nor one that a build has just made and
// not yet locked: that build holds the location's shared lock meanwhile.
TEST_F(BuildTest, BuildsRunBesideOthersAndRemoveOnlyLeftovers)
{
	const struct {
		const char* name;
		WorkFolderKind kind;
		std::string location;
	} cases[] = {
		{"the app's", kAppWorkFolder, WorkFolder()},
		{"tapesmith-build's", kBuilderWorkFolder, fScratch / "boot/var/builds"},
	};
	WriteFile(Input(), "+.");
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		const std::string& location = testCase.location;
		std::filesystem::create_directories(location + "/killed/tmp");
		WriteFile(location + "/killed/bf-work", "a killed build's copy");
		std::filesystem::create_directories(location + "/running");
		CLockHolder running(location + "/running");
		ASSERT_TRUE(running.Locked());

		CScriptedRunner runner;
		ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, &runner,
			testCase.kind)) << fResult.message;
		ExpectProgramWritesOne(Output());
		ASSERT_FALSE(runner.folders.empty());
		EXPECT_EQ(runner.folders[0].rfind(location + "/", 0), 0u) << runner.folders[0];
		EXPECT_EQ(FolderEntries(location), std::vector<std::string>{"running"});

		std::filesystem::create_directories(location + "/being made");
		CLockHolder making(location, LOCK_SH);
		ASSERT_TRUE(making.Locked());
		running.Release();
		ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, NULL, testCase.kind))
			<< fResult.message;
		EXPECT_EQ(FolderEntries(location), (std::vector<std::string>{"being made", "running"}));

		making.Release();
		ASSERT_TRUE(Build(CompileSettings{Input(), Output(), false, false}, NULL, testCase.kind))
			<< fResult.message;
		EXPECT_EQ(FolderEntries(location), std::vector<std::string>{});
	}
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
