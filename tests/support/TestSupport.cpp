/*
 * Gives GoogleTest programs scratch folders, whole-file access, a runner for child programs and a
 * main that limits the time of each test. main registers a listener that arms an alarm before a
 * test and cancels it afterwards; if the alarm fires, the whole test process ends, not just that
 * test. RunProgram keeps a separate deadline per child, feeds and drains it in one poll loop, and
 * reaps it before returning. The alarm, its message buffer and the ignored SIGPIPE are
 * process-wide state.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

CScratchFolder::CScratchFolder()
{
	const char* base = getenv("TMPDIR");
	std::string pattern = std::string(base != NULL && base[0] != '\0' ? base : "/tmp")
		+ "/tapesmith-test-XXXXXX";
	// mkdtemp puts the real name into pattern, so it is stored only after this succeeds.
	if (mkdtemp(pattern.data()) == NULL)
		throw std::runtime_error("cannot create a scratch folder: " + std::string(strerror(errno)));
	fPath = pattern;
}

CScratchFolder::~CScratchFolder()
{
	// Leftovers that cannot be removed are passed over, because throwing from a destructor would
	// end the program.
	std::error_code ignored;
	std::filesystem::remove_all(fPath, ignored);
}

namespace {

double
now()
{
	struct timespec time;
	// Monotonic, so deadlines hold when the system time is set; only differences are meaningful.
	clock_gettime(CLOCK_MONOTONIC, &time);
	return time.tv_sec + time.tv_nsec / 1e9;
}

}	// namespace

ProgramRun
RunProgram(const std::vector<std::string>& arguments, const std::string& input, double seconds,
	size_t outputLimit, const std::vector<std::string>* environment)
{
	int inputPipe[2], outputPipe[2], errorPipe[2];
	// The child gets its ends through the dup2 actions below; the originals close on exec, so it
	// holds no stray end that would keep a stream open.
	if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0
		|| pipe2(errorPipe, O_CLOEXEC) != 0)
		throw std::runtime_error("cannot create pipes");

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
	posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
	posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);

	// posix_spawnp takes non-const pointers, so they point into copies that live until the call is
	// done.
	std::vector<std::string> argumentCopy = arguments;
	std::vector<char*> argv;
	for (std::string& argument : argumentCopy)
		argv.push_back(argument.data());
	argv.push_back(NULL);
	std::vector<std::string> environmentCopy;
	std::vector<char*> envp;
	if (environment != NULL) {
		environmentCopy = *environment;
		for (std::string& entry : environmentCopy)
			envp.push_back(entry.data());
		envp.push_back(NULL);
	}

	pid_t child;
	int error = posix_spawnp(&child, argv[0], &actions, NULL, argv.data(),
		environment != NULL ? envp.data() : environ);
	posix_spawn_file_actions_destroy(&actions);
	// Without these closes the parent would itself keep the outputs open and never see them end.
	close(inputPipe[0]);
	close(outputPipe[1]);
	close(errorPipe[1]);
	if (error != 0)
		throw std::runtime_error("cannot run " + arguments[0] + ": " + strerror(error));

	ProgramRun run;
	// Never restored. It turns a write to a closed pipe into an error return instead of the death
	// of the test program.
	signal(SIGPIPE, SIG_IGN);
	size_t written = 0;
	int inputFd = inputPipe[1];
	if (input.empty()) {
		close(inputFd);
		inputFd = -1;
	}
	// A read that finds nothing returns EAGAIN, which leaves the stream open; only 0 bytes or
	// another error ends it.
	fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
	fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
	double deadline = now() + seconds;
	bool outputOpen = true, errorOpen = true, killed = false;
	while (outputOpen || errorOpen) {
		double left = deadline - now();
		if (left <= 0) {
			run.timedOut = true;
			break;
		}
		// Finished streams go in as -1, which poll ignores, so the indexes 0 to 2 stay fixed.
		struct pollfd fds[3] = {
			{outputOpen ? outputPipe[0] : -1, POLLIN, 0},
			{errorOpen ? errorPipe[0] : -1, POLLIN, 0},
			{inputFd, POLLOUT, 0}
		};
		// Rounded up by 1 ms: the last fraction of a millisecond would otherwise become a timeout
		// of 0 and a busy loop.
		if (poll(fds, 3, (int)(left * 1000) + 1) < 0 && errno != EINTR)
			break;
		char buffer[65536];
		if (fds[0].revents != 0) {
			ssize_t count = read(outputPipe[0], buffer, sizeof(buffer));
			if (count > 0)
				run.output.append(buffer, count);
			else if (count == 0 || errno != EAGAIN)
				outputOpen = false;
		}
		if (fds[1].revents != 0) {
			ssize_t count = read(errorPipe[0], buffer, sizeof(buffer));
			if (count > 0)
				run.errorOutput.append(buffer, count);
			else if (count == 0 || errno != EAGAIN)
				errorOpen = false;
		}
		if (inputFd >= 0 && fds[2].revents != 0) {
			// A write may take only part of the input; written marks where the next round goes on.
			ssize_t count = write(inputFd, input.data() + written, input.size() - written);
			if (count > 0)
				written += count;
			if (count < 0 || written == input.size()) {
				close(inputFd);
				inputFd = -1;
			}
		}
		// Checked after each round, so the text can pass the limit by part of a read and is cut
		// back to it. Error output does not count.
		if (outputLimit > 0 && run.output.size() >= outputLimit) {
			run.output.resize(outputLimit);
			killed = true;
			break;
		}
	}
	if (inputFd >= 0)
		close(inputFd);
	if (run.timedOut || killed)
		kill(child, SIGKILL);
	close(outputPipe[0]);
	close(errorPipe[0]);
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	// A normal end gives its own status and a signal gives 128 plus its number, so 15 gives 143.
	// After a kill from here, exitStatus keeps its initial value.
	if (!run.timedOut && !killed)
		run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
	return run;
}

std::string
ReadFile(const std::string& path)
{
	std::ifstream input(path, std::ios::binary);
	if (!input)
		throw std::runtime_error("cannot open " + path);
	std::ostringstream contents;
	contents << input.rdbuf();
	return contents.str();
}

void
WriteFile(const std::string& path, const std::string& contents)
{
	std::ofstream output(path, std::ios::binary | std::ios::trunc);
	output << contents;
	// Buffered bytes may fail only when they reach the file, so the flush comes before success is
	// assumed.
	if (!output.flush())
		throw std::runtime_error("cannot write " + path);
}

bool
Exists(const std::string& path)
{
	struct stat info;
	// Does not follow a final symbolic link, so one with a missing target still exists.
	return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string>
FolderEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* directory = opendir(folder.c_str());
	if (directory == NULL)
		return names;
	while (struct dirent* entry = readdir(directory)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	}
	closedir(directory);
	// readdir promises no order; sorting lets tests compare the list directly.
	std::sort(names.begin(), names.end());
	return names;
}

std::string
BuildFolder()
{
	return TAPESMITH_TEST_BUILD_DIR;
}

std::string
SourceFolder()
{
	return TAPESMITH_TEST_SOURCE_DIR;
}

namespace {

// Filled before the alarm is set, because a signal handler may neither format nor allocate.
char sWatchdogMessage[512];

void
watchdog_fired(int)
{
	// write and _exit may be called from a signal handler, unlike stdio or exit. Status 1 marks
	// the run as failed, and later tests do not run.
	ssize_t ignored = write(STDERR_FILENO, sWatchdogMessage, strlen(sWatchdogMessage));
	(void)ignored;
	_exit(1);
}

// Arms the watchdog before each test and disarms it after.
class CWatchdogListener : public testing::EmptyTestEventListener {
	void OnTestStart(const testing::TestInfo& test) override
	{
		ArmWatchdog(120, std::string(test.test_suite_name()) + "." + test.name());
	}

	void OnTestEnd(const testing::TestInfo&) override
	{
		// Without this the alarm would go on counting after the test and could fire under the old
		// test's name.
		alarm(0);
	}
};

}	// namespace

void
ArmWatchdog(unsigned seconds, const std::string& what)
{
	// A long name is cut to fit, with the terminating null kept, so the handler's strlen stays
	// inside the buffer.
	snprintf(sWatchdogMessage, sizeof(sWatchdogMessage),
		"\n%s did not finish within %u seconds and was stopped.\n", what.c_str(), seconds);
	signal(SIGALRM, watchdog_fired);
	// A process has one alarm: a second call replaces the first, so a test can set its own limit
	// after OnTestStart.
	alarm(seconds);
}

int
main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	// GoogleTest takes ownership of the listener and deletes it.
	testing::UnitTest::GetInstance()->listeners().Append(new CWatchdogListener);
	return RUN_ALL_TESTS();
}
