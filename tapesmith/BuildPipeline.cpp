// SPDX-License-Identifier: MIT
// The build pipeline. RunBuild (at the end) makes a CBuildRun, whose
// Execute() goes through the stages in order: Prepare (work folder and lock),
// StripSource, GenerateSources, Compile (with strip and mimeset), Finish (the
// output replaced in one rename, sources, removals). Every outside command
// goes through a CCommandRunner; the first failure ends the run in Fail().

#include "BuildPipeline.h"

#include "SystemCommandRunner.h"
#include "InputCheck.h"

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
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
Trimmed(const std::string& text)
{
	size_t end = text.find_last_not_of(" \t\r\n");
	return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string
SystemError(const char* action, const std::string& path)
{
	return std::string("cannot ") + action + " " + path + ": " + strerror(errno);
}

// Writes a new file name in folder; an entry of that name, a link
// included, is never followed or reused. path names it in messages.
bool
WriteFile(int folder, const char* name, const std::string& path, const char* data,
	size_t size, std::string* error)
{
	int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
	if (fd < 0) {
		*error = SystemError("write", path);
		return false;
	}
	size_t done = 0;
	while (done < size) {
		ssize_t count = write(fd, data + done, size - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			*error = SystemError("write", path);
			close(fd);
			return false;
		}
		done += count;
	}
	if (close(fd) != 0) {
		*error = SystemError("write", path);
		return false;
	}
	return true;
}

// The first line of the file name in folder (path in messages), with its
// line feed if it has one, cut to at most limit bytes. The file is read
// straight into the line, which is sized once for all of it.
bool
ReadFirstLine(int folder, const char* name, const std::string& path, off_t limit,
	std::string* line, std::string* error)
{
	int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	struct stat info;
	if (fd < 0 || fstat(fd, &info) != 0) {
		*error = SystemError("open", path);
		if (fd >= 0)
			close(fd);
		return false;
	}
	// A file that grows after fstat is read on in blocks of this size.
	const size_t kBlock = 1 << 16;
	line->resize(std::min<off_t>(limit, std::max<off_t>(info.st_size, kBlock)));
	size_t length = 0;
	while (length < line->size()) {
		ssize_t count = read(fd, line->data() + length, line->size() - length);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			*error = SystemError("read", path);
			close(fd);
			return false;
		}
		if (count == 0)
			break;
		const char* lineFeed = static_cast<const char*>(memchr(line->data() + length, '\n', count));
		if (lineFeed != NULL) {
			length = lineFeed - line->data() + 1;
			break;
		}
		length += count;
		if (length == line->size() && (off_t)length < limit)
			line->resize(std::min<off_t>(limit, length + kBlock));
	}
	line->resize(length);
	close(fd);
	return true;
}

// Copies the bytes, the permissions and the file type attribute of the file
// open at from to the one open at to.
bool
CopyFileContents(int from, int to)
{
	struct stat info;
	if (fstat(from, &info) != 0 || fchmod(to, info.st_mode & 07777) != 0)
		return false;
	for (;;) {
		ssize_t count = copy_file_range(from, NULL, to, NULL, 1 << 30, 0);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL))
			count = sendfile(to, from, NULL, 1 << 30);
		if (count < 0)
			return false;
		if (count == 0)
			break;
	}
	char type[256];
	ssize_t length = fgetxattr(from, "user.mime_type", type, sizeof(type));
	if (length >= 0 && fsetxattr(to, "user.mime_type", type, length, 0) != 0
		&& errno != ENOTSUP)
		return false;
	return fsync(to) == 0;
}

// Puts the file name in workFolder in place of destination in one rename, so
// that destination is either the old file or the whole new one. Across file
// systems the file is first copied under a temporary name of our own beside
// destination, which a failure removes again.
bool
ReplaceAtomically(int workFolder, const char* name, const std::string& destination)
{
	size_t slash = destination.rfind('/');
	std::string folderPath = slash == std::string::npos ? "."
		: slash == 0 ? "/" : destination.substr(0, slash);
	std::string entry = slash == std::string::npos ? destination : destination.substr(slash + 1);
	if (entry.empty()) {
		errno = EISDIR;
		return false;
	}
	int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder < 0)
		return false;
	bool renamed = renameat(workFolder, name, folder, entry.c_str()) == 0;
	if (renamed || errno != EXDEV) {
		int saved = errno;
		close(folder);
		errno = saved;
		return renamed;
	}

	std::string temporary;
	int to = -1;
	for (int attempt = 0; to < 0 && attempt < 100; attempt++) {
		temporary = ".tapesmith-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
		to = openat(folder, temporary.c_str(),
			O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (to < 0 && errno != EEXIST)
			break;
	}
	int from = to >= 0 ? openat(workFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
	bool moved = from >= 0 && CopyFileContents(from, to);
	int saved = errno;
	if (from >= 0)
		close(from);
	if (to >= 0 && close(to) != 0 && moved) {
		moved = false;
		saved = errno;
	}
	if (moved && renameat(folder, temporary.c_str(), folder, entry.c_str()) != 0) {
		moved = false;
		saved = errno;
	}
	if (to >= 0 && !moved)
		unlinkat(folder, temporary.c_str(), 0);
	close(folder);
	errno = saved;
	return moved;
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
	bool MoveIntoPlace();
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

	// The work folder, open and locked for the whole run; every tool inherits
	// it, so the lock lasts as long as any of them can still write there.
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
	if (OutputReplacesSource(fSettings)) {
		return Fail(kStageStripSource, "The output path " + fSettings.outputPath
			+ " is the BF source itself; choose another output file.");
	}

	std::string error;
	int folder = -1;
	if (prepare_private_folder(fWorkFolder, &error, &folder) != B_OK)
		return Fail(kStageStripSource, error);
	if (flock(folder, LOCK_EX | LOCK_NB) != 0) {
		// Another run owns the work files: report, but leave them alone.
		std::string message = errno == EWOULDBLOCK ? "A build is already running."
			: SystemError("lock", fWorkFolder);
		close(folder);
		return Fail(kStageStripSource, message);
	}
	fLockDescriptor = folder;

	// Whatever an earlier run left (or someone planted: a link, say) goes
	// before anything is written here, and an old executable can never pass
	// for this run's.
	RemoveWorkFiles();
	return true;
}

bool
CBuildRun::StripSource()
{
	if (!RunStep(kStageStripSource, {"cp", "--", fSettings.inputPath, fSourceCopy}))
		return false;
	// cp gives the copy the source's permissions; opsift rewrites it in
	// place, so a read-only source's copy is made writable by us, its owner.
	int copy = openat(fLockDescriptor, "bf-work", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	bool writable = copy >= 0 && fchmod(copy, 0600) == 0;
	int saved = errno;
	if (copy >= 0)
		close(copy);
	errno = saved;
	if (!writable)
		return Fail(kStageStripSource, SystemError("make writable", fSourceCopy));
	if (!RunStep(kStageStripSource, {"opsift", fSourceCopy}))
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
	if (!WriteFile(fLockDescriptor, "bf.cpp", fTemplateFile, text, length, &error))
		return Fail(kStageGenerateSources, error);

	struct stat source;
	if (stat(fSettings.inputPath.c_str(), &source) != 0)
		return Fail(kStageGenerateSources, SystemError("read the size of", fSettings.inputPath));

	std::string program;
	if (!ReadFirstLine(fLockDescriptor, "bf-work", fSourceCopy, source.st_size, &program,
			&error))
		return Fail(kStageGenerateSources, error);

	std::string header = ProgramHeader(program);
	if (!WriteFile(fLockDescriptor, "bf.h", fHeaderFile, header.data(), header.size(), &error))
		return Fail(kStageGenerateSources, error);

	StageSucceeded(kStageGenerateSources);
	return true;
}

bool
CBuildRun::Compile()
{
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
	if (!MoveIntoPlace())
		return false;

	std::string home = boot_path("/boot/home");
	std::vector<std::vector<std::string>> commands;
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
CBuildRun::MoveIntoPlace()
{
	if (!ReplaceAtomically(fLockDescriptor, "MyBFApp", OutputEntry(fSettings.outputPath)))
		return Fail(kStageCount, SystemError("write", fSettings.outputPath));
	unlinkat(fLockDescriptor, "MyBFApp", 0);
	return true;
}

bool
CBuildRun::RunTool(const std::vector<std::string>& arguments, std::string* error)
{
	CommandResult result = fRunner.Run({arguments, -1, fLockDescriptor, {}});
	if (result.Succeeded())
		return true;
	*error = Trimmed(result.errorOutput);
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
	for (const char* name : {"bf-work", "bf.cpp", "bf.h", "MyBFApp"}) {
		if (unlinkat(fLockDescriptor, name, 0) != 0 && errno == EISDIR)
			unlinkat(fLockDescriptor, name, AT_REMOVEDIR);
	}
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
	// Stretches of plain bytes, most of a program, are appended whole.
	static constexpr struct PlainBytes {
		bool plain[256] = {};

		constexpr PlainBytes()
		{
			for (int byte = 0x20; byte <= 0x7e; byte++)
				plain[byte] = byte != '"' && byte != '\\' && byte != '?';
		}
	} kPlain;
	for (size_t at = 0; at < text.size(); ) {
		size_t end = at;
		while (end < text.size() && kPlain.plain[(unsigned char)text[end]])
			end++;
		header.append(text, at, end - at);
		if (end == text.size())
			break;
		char escape[5];
		snprintf(escape, sizeof(escape), "\\%03o", (unsigned char)text[end]);
		header += escape;
		at = end + 1;
	}
	header += "\";";
	return header;
}
