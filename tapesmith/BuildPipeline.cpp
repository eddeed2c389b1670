// SPDX-License-Identifier: MIT
// The build pipeline. RunBuild (at the end) makes a CBuildRun, whose
// Execute() is the build in order: Prepare (the input check and the work
// folder), then each stage's step from kStageSteps, then Deliver (the left
// sources, then the output). Each step returns the problem that stops the build,
// or "" to go on. Every tool runs through a CCommandRunner inside the locked
// work folder, on the relative names below; the pipeline's own file work goes
// through the CWorkFolder.

#include "BuildPipeline.h"

#include "CommandRunner.h"
#include "InputCheck.h"
#include "RuntimeTemplate.h"
#include "SourceFile.h"
#include "SourceSift.h"
#include "SystemCommandRunner.h"

#include <BootPath.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

namespace {

// The work files, named relative to the work folder.
const char kSourceCopy[] = "bf-work";
const char kTemplateFile[] = "bf.cpp";
const char kHeaderFile[] = "bf.h";
const char kExecutable[] = "MyBFApp";
// The tools' TMPDIR, so that what they leave is in the folder that is emptied.
const char kToolTemporaries[] = "tmp";

const char kHeaderStart[] = "char PROG[] = \"";
const char kHeaderEnd[] = "\";";

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char UnalignedBytes16 __attribute__((vector_size(16), aligned(1), may_alias));
typedef unsigned long long Words2 __attribute__((vector_size(16)));

// Whether none of the 16 bytes at data needs an escape in a string literal.
bool
AllPlain16(const char* data)
{
	Bytes16 bytes = *reinterpret_cast<const UnalignedBytes16*>(data);
	Words2 special = reinterpret_cast<Words2>((bytes < 0x20) | (bytes > 0x7e) | (bytes == '"')
		| (bytes == '\\') | (bytes == '?'));
	return (special[0] | special[1]) == 0;
}

// Appends data to header as the inside of a string literal. Stretches of
// plain bytes, most of a program, are found 16 bytes at a time and appended
// whole.
void
AppendEscaped(std::string* header, const char* data, size_t size)
{
	static constexpr struct PlainBytes {
		bool plain[256] = {};

		constexpr PlainBytes()
		{
			for (int byte = 0x20; byte <= 0x7e; byte++)
				plain[byte] = byte != '"' && byte != '\\' && byte != '?';
		}
	} kPlain;
	for (size_t at = 0; at < size; ) {
		size_t end = at;
		while (size - end >= 16 && AllPlain16(data + end))
			end += 16;
		while (end < size && kPlain.plain[(unsigned char)data[end]])
			end++;
		header->append(data + at, end - at);
		if (end == size)
			break;
		char escape[5];
		snprintf(escape, sizeof(escape), "\\%03o", (unsigned char)data[end]);
		*header += escape;
		at = end + 1;
	}
}

std::string
Trimmed(const std::string& text)
{
	size_t start = text.find_first_not_of(" \t\r\n");
	size_t end = text.find_last_not_of(" \t\r\n");
	return start == std::string::npos ? "" : text.substr(start, end + 1 - start);
}

}	// namespace


// One run of the pipeline.
class CBuildRun {
public:
	CBuildRun(const BuildRequest& request, CBuildReceiver& receiver, CCommandRunner& runner);

	BuildResult Execute();

private:
	using Step = std::string (CBuildRun::*)();

	std::string Prepare();
	std::string StripSource();
	std::string GenerateSources();
	std::string Compile();
	std::string StripBinary();
	std::string Mimeset();
	std::string Deliver();

	std::string Attempt(Step step);
	std::string WriteHeader();
	std::string RunTool(const std::vector<std::string>& arguments);
	BuildResult Finish(BuildStage stage, std::string problem);

	const BuildRequest& fRequest;
	CBuildReceiver& fReceiver;
	CCommandRunner& fRunner;
	std::unique_ptr<CWorkFolder> fWork;
	// The length of the source that was read: the program text is cut to it.
	off_t fSourceSize = 0;
	// Its brackets that match nothing, which the result reports.
	BracketReport fBrackets;
	// The program is at the output path; nothing after that fails the build.
	bool fDelivered = false;
};


CBuildRun::CBuildRun(const BuildRequest& request, CBuildReceiver& receiver,
	CCommandRunner& runner)
	:
	fRequest(request),
	fReceiver(receiver),
	fRunner(runner)
{
}

BuildResult
CBuildRun::Execute()
{
	// Each stage's step, in the order of kBuildStages.
	static constexpr Step kStageSteps[] = {
		&CBuildRun::StripSource,
		&CBuildRun::GenerateSources,
		&CBuildRun::Compile,
		&CBuildRun::StripBinary,
		&CBuildRun::Mimeset,
	};
	static_assert(std::size(kStageSteps) == kStageCount, "every stage has its step");

	std::string problem = Attempt(&CBuildRun::Prepare);
	int stage = kStageStripSource;
	while (problem.empty() && stage < kStageCount) {
		problem = Attempt(kStageSteps[stage]);
		if (problem.empty())
			fReceiver.StageDone(static_cast<BuildStage>(stage++), true);
	}
	if (problem.empty())
		problem = Attempt(&CBuildRun::Deliver);
	return Finish(static_cast<BuildStage>(stage), problem);
}

std::string
CBuildRun::Prepare()
{
	InputRefusal refusal = CheckInput(fRequest.settings, fRequest.source);
	if (refusal)
		return refusal.reason;
	fWork = std::make_unique<CWorkFolder>(fRequest.workFolder);
	if (!fWork->Problem().empty())
		return fWork->Problem();
	return fWork->MakeFolder(kToolTemporaries);
}

std::string
CBuildRun::StripSource()
{
	std::string problem;
	int copy = fWork->CreateFile(kSourceCopy, &problem);
	if (copy < 0)
		return problem;
	SourceSift sift;
	problem = SiftSource(fRequest.source.Descriptor(), fRequest.source.Path(), copy,
		fWork->PathOf(kSourceCopy), &sift);
	if (close(copy) != 0 && problem.empty())
		problem = "cannot write " + fWork->PathOf(kSourceCopy) + ": " + strerror(errno);
	if (!problem.empty())
		return problem;
	fSourceSize = sift.size;
	fBrackets = sift.brackets;
	return RunTool({"opsift", kSourceCopy});
}

std::string
CBuildRun::GenerateSources()
{
	if (!fRequest.runtimeTemplate.problem.empty())
		return fRequest.runtimeTemplate.problem;
	std::string problem = fWork->Write(kTemplateFile, fRequest.runtimeTemplate.text);
	return problem.empty() ? WriteHeader() : problem;
}

std::string
CBuildRun::Compile()
{
	return RunTool({"gcc", fRequest.settings.optimize ? "-O3" : "-O0", kTemplateFile, "-o",
		kExecutable});
}

std::string
CBuildRun::StripBinary()
{
	return RunTool({"strip", kExecutable});
}

std::string
CBuildRun::Mimeset()
{
	return RunTool({"mimeset", kExecutable});
}

// The left sources first, so that a failure there leaves the output as it
// was: the program's move is the last thing a build changes, and is not
// made once the build has been abandoned.
std::string
CBuildRun::Deliver()
{
	if (fRequest.settings.leaveSources) {
		std::string home = boot_path("/boot/home");
		for (const char* name : {kTemplateFile, kHeaderFile}) {
			std::string problem = fWork->MoveOut(name, home + "/" + name);
			if (!problem.empty())
				return problem;
		}
	}
	if (CSystemCommandRunner::Abandoned())
		return "The build was abandoned before its program was delivered.";
	std::string problem = fWork->MoveOut(kExecutable, OutputEntry(fRequest.settings.outputPath));
	fDelivered = problem.empty();
	return problem;
}

// Runs step; running out of memory there fails the step instead of the
// process.
std::string
CBuildRun::Attempt(Step step)
{
	try {
		return (this->*step)();
	} catch (const std::bad_alloc&) {
		return std::string("not enough memory to go on: ") + strerror(ENOMEM);
	}
}

// The header from the stripped copy's first line, line feed included, cut
// to the size of the source; read and written a block at a time, so that
// the memory used does not grow with the program.
std::string
CBuildRun::WriteHeader()
{
	std::string problem;
	int from = fWork->OpenFile(kSourceCopy, &problem);
	int to = from >= 0 ? fWork->CreateFile(kHeaderFile, &problem) : -1;
	std::string header = kHeaderStart;
	std::vector<char> block(64 * 1024);
	for (off_t left = fSourceSize; to >= 0 && problem.empty(); ) {
		ssize_t count = left > 0 ? read(from, block.data(), std::min<off_t>(block.size(), left)) : 0;
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			problem = "cannot read " + fWork->PathOf(kSourceCopy) + ": " + strerror(errno);
			break;
		}
		const char* lineFeed = static_cast<const char*>(memchr(block.data(), '\n', count));
		if (lineFeed != NULL)
			count = lineFeed - block.data() + 1;
		AppendEscaped(&header, block.data(), count);
		left -= count;
		bool last = count == 0 || lineFeed != NULL;
		if (last)
			header += kHeaderEnd;
		if (!WriteAll(to, header.data(), header.size()))
			problem = "cannot write " + fWork->PathOf(kHeaderFile) + ": " + strerror(errno);
		header.clear();
		if (last)
			break;
	}
	if (from >= 0)
		close(from);
	if (to >= 0 && close(to) != 0 && problem.empty())
		problem = "cannot write " + fWork->PathOf(kHeaderFile) + ": " + strerror(errno);
	return problem;
}

std::string
CBuildRun::RunTool(const std::vector<std::string>& arguments)
{
	CommandResult result = fRunner.Run({arguments, fWork->Descriptor(), fWork->Descriptor(),
		{std::string("TMPDIR=") + kToolTemporaries}});
	if (result.Succeeded())
		return "";
	std::string message = Trimmed(result.errorOutput);
	if (!message.empty())
		return message;
	int signal = result.exitStatus - 128;
	return arguments[0] + (signal > 0
		? " was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")."
		: " failed with exit status " + std::to_string(result.exitStatus) + ".");
}

// Empties the work folder and gives it up, so that the next build may start
// as soon as this one is reported over; then reports stage and the later
// ones failed if problem says the build failed there. A delivered build
// stays delivered: a folder that cannot be emptied after that is only told.
BuildResult
CBuildRun::Finish(BuildStage stage, std::string problem)
{
	std::string closing = fWork != nullptr ? fWork->Close() : "";
	if (fDelivered) {
		BuildResult result{true, kStageCount, closing};
		result.brackets = fBrackets;
		fReceiver.BuildFinished(result);
		return result;
	}
	if (problem.empty())
		problem = closing;
	for (int later = stage; later < kStageCount; later++)
		fReceiver.StageDone(static_cast<BuildStage>(later), false);
	BuildResult result{false, stage, problem};
	result.brackets = fBrackets;
	fReceiver.BuildFinished(result);
	return result;
}


BuildResult
RunBuild(const BuildRequest& request, CBuildReceiver& receiver)
{
	CSystemCommandRunner runner;
	return RunBuild(request, receiver, runner);
}

BuildResult
RunBuild(const BuildRequest& request, CBuildReceiver& receiver, CCommandRunner& runner)
{
	// A file-size limit then shows as EFBIG ("File too large") on the write
	// that passes it, named in the failure, instead of ending the process.
	// The tools start with every signal at its default.
	signal(SIGXFSZ, SIG_IGN);
	CBuildRun run(request, receiver, runner);
	return run.Execute();
}

std::string
ProgramHeader(const std::string& text)
{
	std::string header = kHeaderStart;
	header.reserve(header.size() + text.size() + 2);
	AppendEscaped(&header, text.data(), text.size());
	return header + kHeaderEnd;
}
