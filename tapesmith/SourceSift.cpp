// SPDX-License-Identifier: MIT
// The build's copy of its source: only the commands, from one whole version.

#include "SourceSift.h"

#include "CommandSifter.h"
#include "SourceBlocks.h"
#include "WorkFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The source is read in blocks small enough to stay in the processor's
// cache while they are sifted; its commands are written in larger ones.
const size_t kReadSize = 256 * 1024;
const size_t kWriteSize = 1 << 20;

// How long a source must have been left alone before it is read: when no
// other program can be seen to have it open for writing, and when one has.
const double kQuietSeconds = 0.05;
const double kQuietWhileOpenSeconds = 1.0;

enum Writers { kNoWriter, kWriter, kWritersUnknown };

// Whether another program has file open for writing: a read lease can be
// had only when none has, and is given up at once. Were a writer to open the
// file in between, the kernel would tell with SIGURG, which is ignored
// unless a program asks for it, instead of SIGIO, which ends it.
Writers
WritersOf(int file)
{
	if (fcntl(file, F_SETSIG, SIGURG) == 0 && fcntl(file, F_SETLEASE, F_RDLCK) == 0) {
		fcntl(file, F_SETLEASE, F_UNLCK);
		return kNoWriter;
	}
	// The lease is refused on another's file, or on file systems that keep
	// none.
	return errno == EAGAIN ? kWriter : kWritersUnknown;
}

// Tells whether an open file changed between the watch's start and
// Changed: its size, modification and change times, and, where the kernel
// can watch it, any write to it at all, which times of a coarse clock can
// miss. The process keeps one inotify instance, since closing one waits for
// the kernel's grace period, milliseconds; a watch holds it alone.
class CChangeWatch {
public:
	explicit CChangeWatch(int file)
		:
		fFile(file),
		fHold(sLock)
	{
		if (sWatches == kNotMade)
			sWatches = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
		if (sWatches >= 0) {
			// What earlier watches left (their end, mostly) is dropped.
			while (read(sWatches, fEvents, sizeof(fEvents)) > 0) {
			}
			std::string self = "/proc/self/fd/" + std::to_string(file);
			fWatch = inotify_add_watch(sWatches, self.c_str(), IN_MODIFY);
		}
		fStarted = fstat(file, &fBefore) == 0;
	}

	/// Seconds since the file last changed (its data or its entry), as the
	/// watch started; negative for a time still to come, as from a clock
	/// that differs.
	double Age() const
	{
		struct timespec now;
		clock_gettime(CLOCK_REALTIME, &now);
		const struct timespec& last = fBefore.st_mtim.tv_sec > fBefore.st_ctim.tv_sec
			|| (fBefore.st_mtim.tv_sec == fBefore.st_ctim.tv_sec
				&& fBefore.st_mtim.tv_nsec > fBefore.st_ctim.tv_nsec)
			? fBefore.st_mtim : fBefore.st_ctim;
		return (now.tv_sec - last.tv_sec) + (now.tv_nsec - last.tv_nsec) / 1e9;
	}

	~CChangeWatch()
	{
		if (fWatch >= 0)
			inotify_rm_watch(sWatches, fWatch);
	}

	CChangeWatch(const CChangeWatch&) = delete;
	CChangeWatch& operator=(const CChangeWatch&) = delete;

	bool Changed()
	{
		struct stat after;
		if (!fStarted || fstat(fFile, &after) != 0)
			return true;
		bool written = false;
		for (ssize_t count; fWatch >= 0
				&& (count = read(sWatches, fEvents, sizeof(fEvents))) > 0; ) {
			for (ssize_t at = 0; at < count; ) {
				const struct inotify_event* event
					= reinterpret_cast<const struct inotify_event*>(fEvents + at);
				written = written || (event->wd == fWatch && (event->mask & IN_MODIFY) != 0);
				at += sizeof(struct inotify_event) + event->len;
			}
		}
		return written || after.st_size != fBefore.st_size
			|| after.st_mtim.tv_sec != fBefore.st_mtim.tv_sec
			|| after.st_mtim.tv_nsec != fBefore.st_mtim.tv_nsec
			|| after.st_ctim.tv_sec != fBefore.st_ctim.tv_sec
			|| after.st_ctim.tv_nsec != fBefore.st_ctim.tv_nsec;
	}

private:
	static constexpr int kNotMade = -2;
	static std::mutex sLock;
	static int sWatches;

	int fFile;
	std::lock_guard<std::mutex> fHold;
	int fWatch = -1;
	bool fStarted = false;
	struct stat fBefore;
	alignas(struct inotify_event) char fEvents[4096];
};

std::mutex CChangeWatch::sLock;
int CChangeWatch::sWatches = CChangeWatch::kNotMade;

// One reading of source into to.
std::string
SiftOnce(int source, const std::string& sourcePath, int to, const std::string& toPath,
	SourceSift* result)
{
	// Emptied only after a reading that wrote something: some file systems
	// (ext4) write an emptied file out to disk when it is closed.
	off_t written = lseek(to, 0, SEEK_END);
	if (written < 0 || (written > 0 && ftruncate(to, 0) != 0) || lseek(to, 0, SEEK_SET) != 0)
		return "cannot write " + toPath + ": " + strerror(errno);
	CSourceBlocks blocks(source, kReadSize);
	CCommandSifter sifter;
	// The commands go out in whole pieces of kWriteSize: file systems take
	// large aligned writes many times faster than ragged ones.
	std::vector<char> commands;
	commands.reserve(kWriteSize + kReadSize);
	auto writeOut = [&](size_t size) {
		bool written = WriteAll(to, commands.data(), size);
		commands.erase(commands.begin(), commands.begin() + size);
		return written;
	};
	for (;;) {
		ssize_t count = blocks.Next();
		if (count < 0)
			return "cannot read " + sourcePath + ": " + strerror(errno);
		if (count == 0)
			break;
		size_t kept = sifter.Sift(blocks.Data(), count);
		commands.insert(commands.end(), blocks.Data(), blocks.Data() + kept);
		if (commands.size() >= kWriteSize && !writeOut(kWriteSize))
			return "cannot write " + toPath + ": " + strerror(errno);
	}
	if (!writeOut(commands.size()))
		return "cannot write " + toPath + ": " + strerror(errno);
	result->size = blocks.End();
	result->brackets = BracketReport();
	return sifter.BracketsUnmatched()
		? FindUnmatchedBrackets(source, sourcePath, &result->brackets) : "";
}

}	// namespace


std::string
SiftSource(int source, const std::string& sourcePath, int to, const std::string& toPath,
	SourceSift* result)
{
	for (int reading = 0; reading < kSourceReadings; reading++) {
		CChangeWatch watch(source);
		// A file that is open for writing, or changed a moment ago, may be in
		// the middle of a save in place (emptied, then written again, and the
		// emptying can wait for the disk): it is read once it has been left
		// alone for a while.
		Writers writers = WritersOf(source);
		double quiet = writers == kNoWriter ? 0
			: writers == kWriter ? kQuietWhileOpenSeconds : kQuietSeconds;
		double age = watch.Age();
		if (age >= 0 && age < quiet) {
			double wait = std::min(quiet - age, kQuietSeconds);
			struct timespec pause = {0, (long)(wait * 1e9)};
			nanosleep(&pause, NULL);
			continue;
		}
		std::string problem = SiftOnce(source, sourcePath, to, toPath, result);
		if (!problem.empty())
			return problem;
		if (!watch.Changed())
			return "";
	}
	return sourcePath + " changed while it was read, " + std::to_string(kSourceReadings)
		+ " times in a row; build it again once it has been saved.";
}
