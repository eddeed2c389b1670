#include "XSession.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace xsession {

namespace {

void
Pause(double seconds)
{
	timespec pause = {time_t(seconds), long((seconds - time_t(seconds)) * 1e9)};
	while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
	}
}

std::string
EscapeRegex(const std::string& text)
{
	std::string escaped;
	for (char c : text) {
		if (strchr("\\^$.|?*+()[]{}", c) != NULL)
			escaped += '\\';
		escaped += c;
	}
	return escaped;
}

std::vector<std::string>
Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line)) {
		if (!line.empty())
			lines.push_back(line);
	}
	return lines;
}

}

Display::Display(int width, int height)
	:
	fServerPid(-1)
{
	int ready[2];
	if (pipe2(ready, O_CLOEXEC) != 0) {
		fProblem = std::string("cannot make a pipe for Xvfb: ") + strerror(errno);
		return;
	}
	std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
	fServerPid = fork();
	if (fServerPid == 0) {
		// The write end stays open across exec so Xvfb can report its display.
		fcntl(ready[1], F_SETFD, 0);
		int null = open("/dev/null", O_RDWR);
		dup2(null, 0);
		dup2(null, 1);
		dup2(null, 2);
		std::string fd = std::to_string(ready[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
			"-nolisten", "tcp", "-noreset", (char*)NULL);
		_exit(127);
	}
	close(ready[1]);
	if (fServerPid < 0) {
		fProblem = std::string("cannot start Xvfb: ") + strerror(errno);
		close(ready[0]);
		return;
	}

	std::string number;
	double deadline = MonotonicSeconds() + 15;
	while (MonotonicSeconds() < deadline) {
		pollfd wait = {ready[0], POLLIN, 0};
		if (poll(&wait, 1, 100) <= 0)
			continue;
		char c;
		ssize_t got = read(ready[0], &c, 1);
		if (got <= 0 || c == '\n')
			break;
		number += c;
	}
	close(ready[0]);
	if (number.empty()) {
		fProblem = "Xvfb did not report a display within 15 seconds (is it installed?)";
		return;
	}
	fName = ":" + number;
}

Display::~Display()
{
	if (fServerPid > 0) {
		kill(fServerPid, SIGTERM);
		waitpid(fServerPid, NULL, 0);
	}
}

Process::Process(const std::vector<std::string>& argv, const Environment& environment,
	const std::string& workingDirectory)
	:
	fPid(-1),
	fStatus(-1),
	fEnded(false)
{
	char outputTemplate[] = "/tmp/xsession-out-XXXXXX";
	char errorTemplate[] = "/tmp/xsession-err-XXXXXX";
	int output = mkostemp(outputTemplate, O_CLOEXEC);
	int errors = mkostemp(errorTemplate, O_CLOEXEC);
	fOutputPath = outputTemplate;
	fErrorPath = errorTemplate;

	fPid = fork();
	if (fPid == 0) {
		// A group of its own, so Kill also ends whatever the program started.
		setpgid(0, 0);
		int null = open("/dev/null", O_RDONLY);
		dup2(null, 0);
		dup2(output, 1);
		dup2(errors, 2);
		for (const auto& [name, value] : environment) {
			if (value == "\x01")
				unsetenv(name.c_str());
			else
				setenv(name.c_str(), value.c_str(), 1);
		}
		if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
			_exit(126);
		std::vector<char*> arguments;
		for (const std::string& argument : argv)
			arguments.push_back(const_cast<char*>(argument.c_str()));
		arguments.push_back(NULL);
		execvp(arguments[0], arguments.data());
		dprintf(2, "cannot run %s: %s\n", arguments[0], strerror(errno));
		_exit(127);
	}
	close(output);
	close(errors);
	if (fPid < 0)
		fEnded = true;
}

Process::~Process()
{
	Kill();
	unlink(fOutputPath.c_str());
	unlink(fErrorPath.c_str());
}

bool
Process::Running()
{
	return !Wait(0);
}

bool
Process::Wait(double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	while (!fEnded) {
		int status;
		pid_t done = waitpid(fPid, &status, WNOHANG);
		if (done == fPid) {
			fEnded = true;
			fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			break;
		}
		if (MonotonicSeconds() >= deadline)
			return false;
		Pause(0.005);
	}
	return true;
}

void
Process::Kill()
{
	if (fEnded)
		return;
	kill(-fPid, SIGKILL);
	kill(fPid, SIGKILL);
	Wait(10);
}

std::string
Process::Output() const
{
	return ReadFile(fOutputPath);
}

std::string
Process::Errors() const
{
	return ReadFile(fErrorPath);
}

std::string
Run(const std::vector<std::string>& argv, const Environment& environment, double seconds,
	int* status)
{
	Process process(argv, environment);
	bool ended = process.Wait(seconds);
	if (status != NULL)
		*status = ended ? process.ExitStatus() : -1;
	return process.Output();
}

std::string
Input::Xdotool(const std::vector<std::string>& arguments, int* status) const
{
	std::vector<std::string> argv = {"xdotool"};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	return Run(argv, {{"DISPLAY", fDisplay}}, 10, status);
}

std::string
Input::WaitForWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		std::vector<std::string> found = Lines(Xdotool(
			{"search", "--onlyvisible", "--name", "^" + EscapeRegex(title) + "$"}));
		if (!found.empty())
			return found.front();
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return "";
}

bool
Input::WaitForNoWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		if (Lines(Xdotool({"search", "--onlyvisible", "--name",
				"^" + EscapeRegex(title) + "$"})).empty())
			return true;
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

std::vector<std::string>
Input::VisibleTitles() const
{
	std::vector<std::string> titles;
	for (const std::string& window : Lines(Xdotool({"search", "--onlyvisible", "--name", ""})))
		titles.push_back(Xdotool({"getwindowname", window}));
	for (std::string& title : titles) {
		while (!title.empty() && title.back() == '\n')
			title.pop_back();
	}
	return titles;
}

void
Input::Focus(const std::string& window) const
{
	Xdotool({"windowfocus", "--sync", window});
}

void
Input::Type(const std::string& text) const
{
	Xdotool({"type", "--delay", "5", "--", text});
}

void
Input::Key(const std::string& keys) const
{
	Xdotool({"key", "--delay", "20", keys});
}

void
Input::Click(const std::string& window, int x, int y) const
{
	Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y),
		"click", "1"});
}

bool
Input::Geometry(const std::string& window, int* x, int* y, int* width, int* height) const
{
	int status;
	std::string shell = Xdotool({"getwindowgeometry", "--shell", window}, &status);
	if (status != 0)
		return false;
	std::map<std::string, int> values;
	for (const std::string& line : Lines(shell)) {
		size_t equals = line.find('=');
		if (equals != std::string::npos)
			values[line.substr(0, equals)] = atoi(line.c_str() + equals + 1);
	}
	*x = values["X"];
	*y = values["Y"];
	*width = values["WIDTH"];
	*height = values["HEIGHT"];
	return values.count("WIDTH") != 0;
}

bool
Image::Contains(unsigned char red, unsigned char green, unsigned char blue) const
{
	for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
		if ((unsigned char)rgb[i] == red && (unsigned char)rgb[i + 1] == green
			&& (unsigned char)rgb[i + 2] == blue)
			return true;
	}
	return false;
}

bool
Input::Snapshot(const std::string& window, Image* image) const
{
	int x, y;
	if (!Geometry(window, &x, &y, &image->width, &image->height))
		return false;
	int status;
	image->rgb = Run({"import", "-window", window, "-depth", "8", "rgb:-"},
		{{"DISPLAY", fDisplay}}, 20, &status);
	return status == 0 && image->rgb.size() == size_t(image->width) * image->height * 3;
}

bool
Input::SavePng(const std::string& window, const std::string& path) const
{
	int status;
	Run({"import", "-window", window, path}, {{"DISPLAY", fDisplay}}, 20, &status);
	return status == 0;
}

bool
AnswerFileChooser(const Input& input, const std::string& name,
	const std::function<bool()>& answered, double seconds)
{
	input.Type(name);
	double deadline = MonotonicSeconds() + seconds;
	while (MonotonicSeconds() < deadline) {
		input.Key("Return");
		double settle = MonotonicSeconds() + 2;
		while (MonotonicSeconds() < settle) {
			if (answered())
				return true;
			Pause(0.02);
		}
	}
	return false;
}

double
MonotonicSeconds()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

TemporaryDirectory::TemporaryDirectory()
{
	char pathTemplate[] = "/tmp/tapesmith-test-XXXXXX";
	if (mkdtemp(pathTemplate) != NULL)
		fPath = pathTemplate;
}

TemporaryDirectory::~TemporaryDirectory()
{
	if (!fPath.empty()) {
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
}

std::string
ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::ostringstream contents;
	contents << file.rdbuf();
	return contents.str();
}

void
WriteFile(const std::string& path, const std::string& contents, bool executable)
{
	{
		std::ofstream file(path, std::ios::binary | std::ios::trunc);
		file << contents;
	}
	if (executable)
		chmod(path.c_str(), 0755);
}

bool
FileExists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

}
