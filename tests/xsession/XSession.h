#ifndef XSESSION_H
#define XSESSION_H

// Helpers for tests that run a program as a user would: a private Xvfb, the
// program as a child process with its output captured, and xdotool for input.
// Every wait has a deadline; a test that gives up says what it waited for.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace xsession {

typedef std::vector<std::pair<std::string, std::string>> Environment;

/// An Xvfb server of its own, on the first free display number; stopped when
/// the object goes. Ready() is false (and Problem() says why) if it did not start.
class Display {
public:
	explicit Display(int width = 1600, int height = 1200);
	~Display();

	bool Ready() const { return !fName.empty(); }
	const std::string& Name() const { return fName; }
	const std::string& Problem() const { return fProblem; }

private:
	int fServerPid;
	std::string fName;
	std::string fProblem;
};

/// A child program with standard output and error kept in files. A program still
/// running when the object goes is killed.
class Process {
public:
	/// argv[0] is looked up on PATH. `environment` is added to (and overrides)
	/// this process's own; a value of "\x01" removes the variable.
	Process(const std::vector<std::string>& argv, const Environment& environment = {},
		const std::string& workingDirectory = "");
	~Process();

	Process(const Process&) = delete;
	Process& operator=(const Process&) = delete;

	int Pid() const { return fPid; }
	bool Running();

	/// Waits for the program to end; false if it is still running after `seconds`.
	bool Wait(double seconds);

	/// After Wait: the exit status, or 128 + signal number for a killed program.
	int ExitStatus() const { return fStatus; }

	std::string Output() const;
	std::string Errors() const;

	void Kill();

private:
	int fPid;
	int fStatus;
	bool fEnded;
	std::string fOutputPath;
	std::string fErrorPath;
};

/// Runs a command to its end (at most `seconds`) and returns its standard output.
/// Sets *status to the exit status (-1 on time-out) when given.
std::string Run(const std::vector<std::string>& argv, const Environment& environment,
	double seconds = 10, int* status = nullptr);

/// A window's pixels, three bytes (red, green, blue) each, rows top to bottom.
struct Image {
	int width = 0;
	int height = 0;
	std::string rgb;

	/// Whether any pixel has exactly this colour.
	bool Contains(unsigned char red, unsigned char green, unsigned char blue) const;
};

/// xdotool (and ImageMagick's import, for snapshots) on the given display.
class Input {
public:
	explicit Input(const std::string& display) : fDisplay(display) {}

	/// Waits until a visible window whose title is exactly `title` exists; "" on time-out.
	std::string WaitForWindow(const std::string& title, double seconds = 10) const;

	/// True once no visible window has exactly this title (within `seconds`).
	bool WaitForNoWindow(const std::string& title, double seconds = 10) const;

	/// Titles of all visible windows.
	std::vector<std::string> VisibleTitles() const;

	void Focus(const std::string& window) const;
	void Type(const std::string& text) const;
	void Key(const std::string& keys) const;
	/// Clicks at a point of the window given in its own coordinates.
	void Click(const std::string& window, int x, int y) const;

	/// Position and size of a window on the screen.
	bool Geometry(const std::string& window, int* x, int* y, int* width, int* height) const;

	/// The window's pixels as they are on the screen now.
	bool Snapshot(const std::string& window, Image* image) const;
	/// Writes the window's pixels as a PNG file.
	bool SavePng(const std::string& window, const std::string& path) const;

	std::string Xdotool(const std::vector<std::string>& arguments, int* status = nullptr) const;

private:
	std::string fDisplay;
};

/// Types name into the focused file chooser and presses Return until
/// answered() says the chooser took it (at most `seconds`). A name that exists
/// pops up the chooser's completion list, which may take a Return of its own.
bool AnswerFileChooser(const Input& input, const std::string& name,
	const std::function<bool()>& answered, double seconds = 30);

/// A fresh directory under /tmp, removed with its contents when the object goes.
class TemporaryDirectory {
public:
	TemporaryDirectory();
	~TemporaryDirectory();
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

/// Seconds on the monotonic clock.
double MonotonicSeconds();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents, bool executable = false);
bool FileExists(const std::string& path);

}

#endif
