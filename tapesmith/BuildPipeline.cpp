// The build pipeline. RunBuild (at the end) makes a CBuildRun, whose
// Execute() goes through the stages in order: Prepare (work folder and lock),
// StripSource, GenerateSources, Compile (with strip and mimeset), Finish (move,
// sources, removals). Every outside command goes through a CCommandRunner;
// the first failure ends the run in Fail().

#include "BuildPipeline.h"

#include "CommandRunner.h"

#include <Application.h>
#include <BootPath.h>
#include <File.h>
#include <Resources.h>
#include <Roster.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

const char* const kStageLabels[] = {
	"Stripping BF Source",
	"Generating C++ Sources",
	"Compiling",
	"Stripping Binary",
	"Mimesetting Binary",
	"Finishing"
};

std::string
trimmed(const std::string& text)
{
	size_t end = text.find_last_not_of(" \t\r\n");
	return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string
system_error(const char* action, const std::string& path)
{
	return std::string("cannot ") + action + " " + path + ": " + strerror(errno);
}

bool
write_file(const std::string& path, const char* data, size_t size, std::string* error)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0) {
		*error = system_error("write", path);
		return false;
	}
	size_t done = 0;
	while (done < size) {
		ssize_t count = write(fd, data + done, size - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			*error = system_error("write", path);
			close(fd);
			return false;
		}
		done += count;
	}
	if (close(fd) != 0) {
		*error = system_error("write", path);
		return false;
	}
	return true;
}

// The first line of the file at path, with its line feed if it has one, cut
// to at most limit bytes.
bool
read_first_line(const std::string& path, off_t limit, std::string* line, std::string* error)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		*error = system_error("open", path);
		return false;
	}
	line->clear();
	char buffer[65536];
	while ((off_t)line->size() < limit) {
		size_t wanted = std::min<off_t>(sizeof(buffer), limit - line->size());
		ssize_t count = read(fd, buffer, wanted);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			*error = system_error("read", path);
			close(fd);
			return false;
		}
		if (count == 0)
			break;
		const char* lineFeed = static_cast<const char*>(memchr(buffer, '\n', count));
		if (lineFeed != NULL) {
			line->append(buffer, lineFeed - buffer + 1);
			break;
		}
		line->append(buffer, count);
	}
	close(fd);
	return true;
}

// Whether moving the executable to outputPath would put it in place of the
// BF source: the entry the move replaces (MyBFApp inside a folder, else the
// path itself, a symbolic link not followed) is the source file.
bool
replaces_source(const CompileSettings& settings)
{
	struct stat source;
	if (stat(settings.inputPath.c_str(), &source) != 0)
		return false;
	std::string destination = settings.outputPath;
	struct stat target;
	if (stat(destination.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
		destination += "/MyBFApp";
	return lstat(destination.c_str(), &target) == 0 && target.st_dev == source.st_dev
		&& target.st_ino == source.st_ino;
}

}	// namespace


// One run of the pipeline: the work paths, the lock, the stage bookkeeping.
class CBuildRun {
public:
	CBuildRun(const CompileSettings& settings, CBuildReceiver& receiver,
		CCommandRunner& runner);
	~CBuildRun();

	bool Execute();

private:
	bool Prepare();
	bool StripSource();
	bool GenerateSources();
	bool Compile();
	bool Finish();

	bool RunTool(const std::vector<std::string>& arguments, std::string* error);
	bool RunStep(BuildStage stage, const std::vector<std::string>& arguments);
	void StageSucceeded(BuildStage stage);
	bool Fail(BuildStage stage, const std::string& message);
	void RemoveWorkFiles();
	void Unlock();

	const CompileSettings fSettings;
	CBuildReceiver& fReceiver;
	CCommandRunner& fRunner;

	const std::string fWorkFolder;
	const std::string fSourceCopy;
	const std::string fTemplateFile;
	const std::string fHeaderFile;
	const std::string fExecutable;

	int fLockDescriptor = -1;
	int fNextStage = kStageStripSource;
};


CBuildRun::CBuildRun(const CompileSettings& settings, CBuildReceiver& receiver,
	CCommandRunner& runner)
	:
	fSettings(settings),
	fReceiver(receiver),
	fRunner(runner),
	fWorkFolder(boot_path("/boot/var/tmp")),
	fSourceCopy(boot_path("/boot/var/tmp/bf-work")),
	fTemplateFile(boot_path("/boot/var/tmp/bf.cpp")),
	fHeaderFile(boot_path("/boot/var/tmp/bf.h")),
	fExecutable(boot_path("/boot/var/tmp/MyBFApp"))
{
}

CBuildRun::~CBuildRun()
{
	Unlock();
}

bool
CBuildRun::Execute()
{
	fReceiver.fFailedStage = kStageCount;
	fReceiver.fFailureMessage.clear();
	if (!Prepare() || !StripSource() || !GenerateSources() || !Compile() || !Finish())
		return false;
	Unlock();
	fReceiver.BuildFinished(true);
	return true;
}

bool
CBuildRun::Prepare()
{
	if (replaces_source(fSettings)) {
		return Fail(kStageStripSource, "The output path " + fSettings.outputPath
			+ " is the BF source itself; choose another output file.");
	}

	std::string error;
	if (prepare_private_folder(fWorkFolder, &error) != B_OK)
		return Fail(kStageStripSource, error);

	fLockDescriptor = open(fWorkFolder.c_str(),
		O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (fLockDescriptor < 0)
		return Fail(kStageStripSource, system_error("open", fWorkFolder));
	if (flock(fLockDescriptor, LOCK_EX | LOCK_NB) != 0) {
		// Another run owns the work files: report, but leave them alone.
		std::string message = errno == EWOULDBLOCK ? "A build is already running."
			: system_error("lock", fWorkFolder);
		close(fLockDescriptor);
		fLockDescriptor = -1;
		return Fail(kStageStripSource, message);
	}
	return true;
}

bool
CBuildRun::StripSource()
{
	if (!RunStep(kStageStripSource, {"cp", "--", fSettings.inputPath, fSourceCopy})
		|| !RunStep(kStageStripSource, {"opsift", fSourceCopy}))
		return false;
	StageSucceeded(kStageStripSource);
	return true;
}

bool
CBuildRun::GenerateSources()
{
	// The application may be quitting on another thread: its lock keeps it
	// alive while the info is read, and locking one that is gone fails.
	BApplication* application = be_app;
	if (application == NULL || !application->Lock())
		return Fail(kStageGenerateSources,
			"cannot load the runtime template: there is no application object.");
	app_info info;
	application->GetAppInfo(&info);
	application->Unlock();
	std::string executable = info.ref.path != NULL ? info.ref.path : "the application";
	BFile applicationFile(&info.ref, B_READ_ONLY);
	BResources resources;
	resources.SetTo(&applicationFile, false);
	size_t size = 0;
	const char* text = static_cast<const char*>(
		resources.LoadResource(B_STRING_TYPE, "bf.cpp", &size));
	if (text == NULL) {
		return Fail(kStageGenerateSources, "cannot load the runtime template: "
			+ executable + " has no 'CSTR' resource named bf.cpp.");
	}
	const char* end = static_cast<const char*>(memchr(text, '\0', size));
	size_t length = end != NULL ? end - text : size;

	std::string error;
	if (!write_file(fTemplateFile, text, length, &error))
		return Fail(kStageGenerateSources, error);

	struct stat source;
	if (stat(fSettings.inputPath.c_str(), &source) != 0)
		return Fail(kStageGenerateSources, system_error("read the size of", fSettings.inputPath));

	std::string program;
	if (!read_first_line(fSourceCopy, source.st_size, &program, &error))
		return Fail(kStageGenerateSources, error);

	std::string header = ProgramHeader(program);
	if (!write_file(fHeaderFile, header.data(), header.size(), &error))
		return Fail(kStageGenerateSources, error);

	StageSucceeded(kStageGenerateSources);
	return true;
}

bool
CBuildRun::Compile()
{
	// An executable left by an earlier run must never pass for this one's.
	if (unlink(fExecutable.c_str()) != 0 && errno != ENOENT)
		return Fail(kStageCompile, system_error("remove", fExecutable));

	if (!RunStep(kStageCompile, {"gcc", fSettings.optimize ? "-O3" : "-O0",
			fTemplateFile, "-o", fExecutable}))
		return false;
	StageSucceeded(kStageCompile);

	if (!RunStep(kStageStripBinary, {"strip", fExecutable}))
		return false;
	StageSucceeded(kStageStripBinary);

	if (!RunStep(kStageMimeset, {"mimeset", fExecutable}))
		return false;
	StageSucceeded(kStageMimeset);
	return true;
}

bool
CBuildRun::Finish()
{
	std::string home = boot_path("/boot/home");
	std::vector<std::vector<std::string>> commands = {
		{"mv", "--", fExecutable, fSettings.outputPath}
	};
	if (fSettings.leaveSources) {
		commands.push_back({"cp", "--", fTemplateFile, home + "/bf.cpp"});
		commands.push_back({"cp", "--", fHeaderFile, home + "/bf.h"});
	}
	// One rm for the three work files: each command costs a process start,
	// and the whole build should cost little more than its compile.
	commands.push_back({"rm", "--", fTemplateFile, fHeaderFile, fSourceCopy});

	for (const std::vector<std::string>& command : commands) {
		if (!RunStep(kStageCount, command))
			return false;
	}
	return true;
}

bool
CBuildRun::RunTool(const std::vector<std::string>& arguments, std::string* error)
{
	CommandResult result = fRunner.Run(arguments);
	if (result.Succeeded())
		return true;
	*error = trimmed(result.errorOutput);
	if (error->empty()) {
		*error = arguments[0] + (result.exitStatus > 128
			? " was ended by signal " + std::to_string(result.exitStatus - 128) + "."
			: " failed with exit status " + std::to_string(result.exitStatus) + ".");
	}
	return false;
}

bool
CBuildRun::RunStep(BuildStage stage, const std::vector<std::string>& arguments)
{
	std::string error;
	return RunTool(arguments, &error) || Fail(stage, error);
}

void
CBuildRun::StageSucceeded(BuildStage stage)
{
	fNextStage = stage + 1;
	fReceiver.StageDone(stage, true);
}

// Reports stage and the stages after it as failed, cleans up and ends the
// run. Returns false, so steps can end with "return Fail(...)".
bool
CBuildRun::Fail(BuildStage stage, const std::string& message)
{
	fReceiver.fFailedStage = stage;
	fReceiver.fFailureMessage = message;
	if (fLockDescriptor >= 0)
		RemoveWorkFiles();
	Unlock();
	for (int next = fNextStage; next < kStageCount; next++)
		fReceiver.StageDone(static_cast<BuildStage>(next), false);
	fNextStage = kStageCount;
	fReceiver.BuildFinished(false);
	return false;
}

void
CBuildRun::RemoveWorkFiles()
{
	for (const std::string* path : {&fSourceCopy, &fTemplateFile, &fHeaderFile, &fExecutable})
		unlink(path->c_str());
}

void
CBuildRun::Unlock()
{
	if (fLockDescriptor >= 0)
		close(fLockDescriptor);
	fLockDescriptor = -1;
}


const char*
BuildStageLabel(BuildStage stage)
{
	return stage >= kStageStripSource && stage <= kStageCount ? kStageLabels[stage] : "";
}

bool
RunBuild(const CompileSettings& settings, CBuildReceiver& receiver)
{
	CSystemCommandRunner runner;
	return RunBuild(settings, receiver, runner);
}

bool
RunBuild(const CompileSettings& settings, CBuildReceiver& receiver, CCommandRunner& runner)
{
	CBuildRun run(settings, receiver, runner);
	return run.Execute();
}

std::string
ProgramHeader(const std::string& text)
{
	std::string header = "char PROG[] = \"";
	header.reserve(header.size() + text.size() + 2);
	for (unsigned char byte : text) {
		if (byte < 0x20 || byte > 0x7e || byte == '"' || byte == '\\'
			|| byte == '?') {
			char escape[5];
			snprintf(escape, sizeof(escape), "\\%03o", byte);
			header += escape;
		} else {
			header += static_cast<char>(byte);
		}
	}
	header += "\";";
	return header;
}
