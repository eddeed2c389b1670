/*
 * Runs a child program under a time limit and collects what it writes, and gives callers a
 * temporary directory and whole-file helpers. run_command spawns the child with its outputs on two
 * pipes, drains both in one poll loop until they end or the deadline passes, and only then reaps
 * the child and decides between exit status and failure text. TempDir ties a directory's life to
 * an object.
 */
#include "RunCommand.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CommandResult
run_command(const std::vector<std::string>& argv, int timeoutSeconds)
{
	CommandResult result;
	int outPipe[2], errPipe[2];
	if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
		result.failure = std::string("cannot create a pipe: ") + strerror(errno);
		return result;
	}

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
	posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
	std::vector<char*> args;
	for (const std::string& arg : argv)
		args.push_back(const_cast<char*>(arg.c_str()));
	args.push_back(NULL);
	pid_t child;
	int spawned = posix_spawnp(&child, args[0], &actions, NULL, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	// The parent's write ends must go: while one stays open here, the read ends never report end
	// of file and the loop would run to its deadline.
	close(outPipe[1]);
	close(errPipe[1]);
	if (spawned != 0) {
		close(outPipe[0]);
		close(errPipe[0]);
		result.failure = "cannot run " + argv[0] + ": " + strerror(spawned);
		return result;
	}

	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
	pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
	std::string* sinks[2] = { &result.output, &result.errors };
	int open = 2;
	while (open > 0) {
		// Taken afresh each round, so steady output cannot stretch the limit. Fractions are cut:
		// 0.4 ms left counts as 0 and ends the wait.
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0) {
			kill(child, SIGKILL);
			result.failure = argv[0] + " was still running after "
				+ std::to_string(timeoutSeconds) + " seconds and was killed";
			break;
		}
		int ready = poll(fds, 2, int(left));
		if (ready < 0 && errno == EINTR)
			continue;
		for (int i = 0; i < 2; i++) {
			// A hangup sets revents too, although only POLLIN was asked for; the read then returns
			// 0 and closes the stream.
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char buffer[4096];
			ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
			if (got > 0) {
				sinks[i]->append(buffer, got);
			} else if (got == 0 || errno != EINTR) {
				close(fds[i].fd);
				fds[i].fd = -1;
				open--;
			}
		}
	}
	for (pollfd& fd : fds) {
		if (fd.fd >= 0)
			close(fd.fd);
	}

	int status;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	// A failure set earlier wins, so a timeout is not reported again as "ended by signal 9".
	if (result.failure.empty() && WIFEXITED(status))
		result.status = WEXITSTATUS(status);
	else if (result.failure.empty())
		result.failure = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
	return result;
}


TempDir::TempDir()
{
	// mkdtemp fills in the X's in place. If it fails, fPath stays empty and the destructor removes
	// nothing.
	std::string pattern = (std::filesystem::temp_directory_path() / "tapesmith-XXXXXX").string();
	if (mkdtemp(pattern.data()) != NULL)
		fPath = pattern;
}


TempDir::~TempDir()
{
	if (!fPath.empty()) {
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
}


std::string
read_file(const std::string& path)
{
	std::ifstream input(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}


void
write_file(const std::string& path, const std::string& content)
{
	std::ofstream output(path, std::ios::binary | std::ios::trunc);
	output << content;
}
