// SPDX-License-Identifier: MIT
// The xdotool and import wrappers, and the file chooser's answer loop.
#include "XSession.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>

namespace xsession {

namespace {

// Puts a backslash before each regex metacharacter so that the text matches only itself: "a.b (1)"
// becomes "a\.b \(1\)".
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

// Empty lines are dropped, so a search that prints nothing gives an empty vector, which the waits
// below take as "no such window".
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

std::string
RunOnDisplay(const std::vector<std::string>& argv, const std::string& display, double seconds,
	int* status)
{
	std::vector<std::string> environment = EnvironmentWith({{"DISPLAY", display}});
	ProgramRun run = RunProgram(argv, "", seconds, 0, &environment);
	if (status != NULL)
		*status = run.exitStatus;
	return run.output;
}

// Each call may take up to 10 s. The waits check their deadline only between calls, so a slow call
// can carry them past it.
std::string
Input::Xdotool(const std::vector<std::string>& arguments, int* status) const
{
	std::vector<std::string> argv = {"xdotool"};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	return RunOnDisplay(argv, fDisplay, 10, status);
}

std::string
Input::WaitForWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	// The test comes last, so even a wait of 0 seconds searches once.
	do {
		std::vector<std::string> found = WindowsTitled(title);
		if (!found.empty())
			return found.front();
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return "";
}

std::vector<std::string>
Input::WindowsTitled(const std::string& title) const
{
	// xdotool looks for the pattern anywhere in a title; without the anchors "Open" would also
	// find "Open File".
	std::vector<std::string> search = {"search", "--onlyvisible", "--name",
		"^" + EscapeRegex(title) + "$"};
	// xdotool takes windows meeting any one condition unless told --all, so a pid alone would let
	// in other titles. The options go in right after the "search" word.
	if (fPid != 0)
		search.insert(search.begin() + 1, {"--all", "--pid", std::to_string(fPid)});
	return Lines(Xdotool(search));
}

bool
Input::WaitForNoWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		if (WindowsTitled(title).empty())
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
	// xdotool ends the name with a line feed, which would spoil comparisons with a plain title.
	for (std::string& title : titles) {
		while (!title.empty() && title.back() == '\n')
			title.pop_back();
	}
	return titles;
}

bool
Input::WaitForFocus(const std::string& window, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		std::vector<std::string> focused = Lines(Xdotool({"getwindowfocus"}));
		// Ids are compared as text, so window must be in the decimal form xdotool prints; the same
		// id in hexadecimal never matches.
		if (!focused.empty() && focused.front() == window)
			return true;
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

void
Input::Focus(const std::string& window) const
{
	Xdotool({"windowfocus", "--sync", window});
}

void
Input::Type(const std::string& text) const
{
	// "--" lets text that starts with a dash be typed rather than read as an option. At 5 ms a
	// key, about 2000 characters use up the 10 s that Xdotool allows.
	Xdotool({"type", "--delay", "5", "--", text});
}

void
Input::Key(const std::string& keys) const
{
	Xdotool({"key", "--delay", "20", keys});
}

void
Input::Click(const std::string& window, int x, int y, int button) const
{
	// One xdotool run does both commands in order, so the pointer is in place before the button
	// goes down.
	Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y),
		"click", std::to_string(button)});
}

bool
Input::Geometry(const std::string& window, int* x, int* y, int* width, int* height) const
{
	int status;
	std::string shell = Xdotool({"getwindowgeometry", "--shell", window}, &status);
	// On this path the caller's four outputs are left untouched.
	if (status != 0)
		return false;
	std::map<std::string, int> values;
	for (const std::string& line : Lines(shell)) {
		size_t equals = line.find('=');
		// A line such as "WIDTH=760" is stored as 760 under "WIDTH".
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
		// char may be signed: without the casts a byte of 0xFF would be -1 and never equal 255.
		if ((unsigned char)rgb[i] == red && (unsigned char)rgb[i + 1] == green
			&& (unsigned char)rgb[i + 2] == blue)
			return true;
	}
	return false;
}

// Rows follow each other without padding: at width 10, the point 2, 1 starts at byte (1 * 10 + 2)
// * 3 = 36. The point must lie inside the image.
unsigned
Image::Pixel(int x, int y) const
{
	size_t at = ((size_t)y * width + x) * 3;
	return (unsigned char)rgb[at] << 16 | (unsigned char)rgb[at + 1] << 8
		| (unsigned char)rgb[at + 2];
}

bool
Input::Snapshot(const std::string& window, Image* image) const
{
	int x, y;
	if (!Geometry(window, &x, &y, &image->width, &image->height))
		return false;
	int status;
	image->rgb = RunOnDisplay({"import", "-window", window, "-depth", "8", "rgb:-"}, fDisplay, 20,
		&status);
	// The raw output has no header, so its length is the only check that it fits the size asked
	// for earlier, as when the window was resized in between. A 760 by 520 window needs 1185600
	// bytes.
	return status == 0 && image->rgb.size() == size_t(image->width) * image->height * 3;
}

bool
Input::SavePng(const std::string& window, const std::string& path) const
{
	int status;
	// import picks the format from the file name, so path should end in ".png".
	RunOnDisplay({"import", "-window", window, path}, fDisplay, 20, &status);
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
		// Each Return gets 2 s to take effect before the next, so 30 s allow about 15. The name is
		// typed only once, and a round begun just before the deadline still runs its full 2 s.
		double settle = MonotonicSeconds() + 2;
		while (MonotonicSeconds() < settle) {
			if (answered())
				return true;
			Pause(0.02);
		}
	}
	return false;
}

bool
SetResourceDpi(const std::string& display, int dpi)
{
	int status;
	// -merge keeps the server's other resources. The shell reports the status of the pipeline's
	// last command, which is xrdb's.
	RunOnDisplay({"sh", "-c", "echo 'Xft.dpi: " + std::to_string(dpi) + "' | xrdb -nocpp -merge"},
		display, 10, &status);
	return status == 0;
}

WindowManager::WindowManager(const std::string& display, const std::vector<std::string>& command)
	:
	fProcess(command, {{"DISPLAY", display}}),
	fReady(false)
{
	// A window manager announces itself on the root window as it starts, but
	// may still miss a window mapped before it has set up the screen, which
	// it says by publishing the work area.
	double deadline = MonotonicSeconds() + 10;
	// Stops early if the window manager exits, rather than waiting out the 10 s.
	while (!fReady && MonotonicSeconds() < deadline && fProcess.Running()) {
		std::string answer = RunOnDisplay({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
			"_NET_WORKAREA"}, display, 10, NULL);
		// xprop names the type, as in "(CARDINAL)", only for a property that is set, so finding
		// the bare property name would not be enough.
		fReady = answer.find("window id") != std::string::npos
			&& answer.find("_NET_WORKAREA(CARDINAL)") != std::string::npos;
		if (!fReady)
			Pause(0.05);
	}
}

}
