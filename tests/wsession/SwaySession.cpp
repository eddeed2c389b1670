// SPDX-License-Identifier: MIT
// Starting sway headless, and the xsession calls made with wtype, swaymsg,
// jq and grim.
#include "SwaySession.h"

#include <Files.h>

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace wsession {

namespace {

// sway refuses to run as root; the tests, run as root, start it as nobody.
const uid_t kUnprivileged = 65534;

bool
OnPath(const std::string& program)
{
	const char* path = getenv("PATH");
	std::stringstream folders(path != NULL ? path : "/usr/bin:/bin");
	std::string folder;
	while (std::getline(folders, folder, ':')) {
		if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

// The first entry of the folder whose name starts with prefix and ends
// with suffix; "" for none.
std::string
EntryLike(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
	for (const std::string& entry : FolderEntries(folder)) {
		if (entry.compare(0, prefix.size(), prefix) == 0 && entry.size() >= suffix.size()
			&& entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
			return entry;
	}
	return "";
}

std::vector<std::string>
Split(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	std::stringstream stream(text);
	std::string part;
	while (std::getline(stream, part, separator))
		parts.push_back(part);
	return parts;
}

}	// namespace


std::string
SwayServer::Unavailable()
{
	for (const char* program : {"sway", "swaymsg", "wtype", "grim", "jq", "wl-copy"}) {
		if (!OnPath(program))
			return std::string(program) + " is not installed (scripts/install-deps installs it)";
	}
	return "";
}

SwayServer::SwayServer(int width, int height, int scale)
{
	fProblem = Unavailable();
	if (!fProblem.empty())
		return;
	char folder[] = "/tmp/tapesmith-sway-XXXXXX";
	if (mkdtemp(folder) == NULL) {
		fProblem = std::string("cannot make a runtime folder for sway: ") + strerror(errno);
		return;
	}
	fRuntime = folder;
	bool root = geteuid() == 0;
	if (root && chown(folder, kUnprivileged, kUnprivileged) != 0) {
		fProblem = std::string("cannot hand ") + folder + " to nobody: " + strerror(errno);
		return;
	}
	std::string config = fRuntime + "/config";
	WriteFile(config, "output HEADLESS-1 resolution " + std::to_string(width) + "x"
		+ std::to_string(height) + " scale " + std::to_string(scale) + "\n"
		"xwayland disable\n"
		"default_border normal\n");
	chmod(config.c_str(), 0644);

	std::vector<std::string> argv = {"sway", "-c", config};
	if (root) {
		argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(kUnprivileged),
			"--regid=" + std::to_string(kUnprivileged), "--clear-groups", "--"});
	}
	fCompositor = std::make_unique<Process>(argv, Environment{{"XDG_RUNTIME_DIR", fRuntime},
		{"HOME", fRuntime}, {"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"},
		{"WLR_RENDERER", "pixman"}, {"WAYLAND_DISPLAY", "\x01"}, {"DISPLAY", "\x01"},
		{"SWAYSOCK", "\x01"}});
	double deadline = MonotonicSeconds() + 15;
	std::string display, ipc;
	while (MonotonicSeconds() < deadline && fCompositor->Running()) {
		display = EntryLike(fRuntime, "wayland-", "");
		if (display.size() > 5 && display.compare(display.size() - 5, 5, ".lock") == 0)
			display.clear();
		ipc = EntryLike(fRuntime, "sway-ipc.", ".sock");
		if (!display.empty() && !ipc.empty())
			break;
		Pause(0.02);
	}
	if (display.empty() || ipc.empty()) {
		fProblem = "sway did not open its sockets within 15 seconds: "
			+ fCompositor->Errors();
		return;
	}
	fDisplay = display;
	fIpcSocket = fRuntime + "/" + ipc;

	// The devices stay for the session, so that every client sees the same
	// seat from its start.
	fKeyboard = std::make_unique<Process>(std::vector<std::string>{"wtype", "-s", "86400000",
		""}, ClientEnvironment());
	fPointer = std::make_unique<Process>(std::vector<std::string>{WLPOINTER_PATH},
		ClientEnvironment());
	SwayInput input(*this);
	while (MonotonicSeconds() < deadline) {
		if (input.Run({"swaymsg", "-t", "get_seats", "-r"}).find("\"capabilities\": 3")
				!= std::string::npos)
			return;
		Pause(0.02);
	}
	fProblem = "sway's seat got no keyboard and pointer within 15 seconds: "
		+ fKeyboard->Errors() + fPointer->Errors();
	fDisplay.clear();
}

SwayServer::~SwayServer()
{
	fPointer.reset();
	fKeyboard.reset();
	fCompositor.reset();
	if (!fRuntime.empty())
		RunProgram({"rm", "-rf", fRuntime});
}

Environment
SwayServer::ClientEnvironment() const
{
	return {{"WAYLAND_DISPLAY", fDisplay}, {"XDG_RUNTIME_DIR", fRuntime},
		{"SWAYSOCK", fIpcSocket}, {"DISPLAY", "\x01"}};
}

void
SwayServer::Kill()
{
	if (fCompositor != nullptr)
		fCompositor->Kill();
}


SwayInput::SwayInput(const SwayServer& server)
	:
	Input(""),
	fEnvironment(EnvironmentWith(server.ClientEnvironment()))
{
}

std::string
SwayInput::Run(const std::vector<std::string>& argv, int* status, double seconds) const
{
	ProgramRun run = RunProgram(argv, "", seconds, 0, &fEnvironment);
	if (status != nullptr)
		*status = run.exitStatus;
	return run.output;
}

std::vector<SwayInput::View>
SwayInput::Views() const
{
	std::string tree = Run({"sh", "-c", "swaymsg -t get_tree -r | jq -r '.. | objects"
		" | select(.pid? != null) | [.id, .focused, .visible, .type,"
		" .rect.x + .window_rect.x, .rect.y + .window_rect.y, .window_rect.width,"
		" .window_rect.height, .urgent, .name] | @tsv'"});
	std::vector<View> views;
	for (const std::string& line : Split(tree, '\n')) {
		std::vector<std::string> fields = Split(line, '\t');
		if (fields.size() < 9)
			continue;
		View view;
		view.id = fields[0];
		view.focused = fields[1] == "true";
		view.visible = fields[2] == "true";
		view.floating = fields[3] == "floating_con";
		view.x = atoi(fields[4].c_str());
		view.y = atoi(fields[5].c_str());
		view.width = atoi(fields[6].c_str());
		view.height = atoi(fields[7].c_str());
		view.urgent = fields[8] == "true";
		view.title = fields.size() > 9 ? fields[9] : "";
		views.push_back(view);
	}
	return views;
}

std::string
SwayInput::WaitForWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		for (const View& view : Views()) {
			if (view.title == title && view.visible && view.width > 0)
				return view.id;
		}
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return "";
}

bool
SwayInput::WaitForNoWindow(const std::string& title, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		bool found = false;
		for (const View& view : Views())
			found = found || (view.title == title && view.visible);
		if (!found)
			return true;
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

bool
SwayInput::WaitForFocus(const std::string& window, double seconds) const
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		for (const View& view : Views()) {
			if (view.id == window && view.focused)
				return true;
		}
		Pause(0.02);
	} while (MonotonicSeconds() < deadline);
	return false;
}

std::vector<std::string>
SwayInput::VisibleTitles() const
{
	std::vector<std::string> titles;
	for (const View& view : Views()) {
		if (view.visible)
			titles.push_back(view.title);
	}
	return titles;
}

void
SwayInput::Focus(const std::string& window) const
{
	Run({"swaymsg", "[con_id=" + window + "]", "focus"});
}

void
SwayInput::Type(const std::string& text) const
{
	Run({"wtype", "--", text});
}

void
SwayInput::Key(const std::string& keys) const
{
	std::vector<std::string> parts = Split(keys, '+');
	if (parts.empty())
		return;
	std::vector<std::string> argv = {"wtype"};
	std::vector<std::string> modifiers(parts.begin(), parts.end() - 1);
	for (std::string& modifier : modifiers) {
		if (modifier == "super")
			modifier = "logo";
		argv.insert(argv.end(), {"-M", modifier});
	}
	argv.insert(argv.end(), {"-k", parts.back()});
	for (const std::string& modifier : modifiers)
		argv.insert(argv.end(), {"-m", modifier});
	Run(argv);
}

void
SwayInput::Click(const std::string& window, int x, int y, int button) const
{
	int left, top, width, height;
	if (!Geometry(window, &left, &top, &width, &height))
		return;
	Run({"swaymsg", "seat - cursor set " + std::to_string(left + x) + " "
		+ std::to_string(top + y)});
	std::string name = "button" + std::to_string(button);
	Run({"swaymsg", "seat - cursor press " + name});
	Run({"swaymsg", "seat - cursor release " + name});
}

bool
SwayInput::Geometry(const std::string& window, int* x, int* y, int* width, int* height) const
{
	for (const View& view : Views()) {
		if (view.id == window) {
			*x = view.x;
			*y = view.y;
			*width = view.width;
			*height = view.height;
			return true;
		}
	}
	return false;
}

bool
SwayInput::Snapshot(const std::string& window, xsession::Image* image) const
{
	int x, y, width, height;
	if (!Geometry(window, &x, &y, &width, &height))
		return false;
	std::string region = std::to_string(x) + "," + std::to_string(y) + " "
		+ std::to_string(width) + "x" + std::to_string(height);
	int status;
	std::string ppm = Run({"grim", "-g", region, "-t", "ppm", "-"}, &status, 20);
	// "P6\n<width> <height>\n255\n" and the pixels.
	std::istringstream header(ppm);
	std::string magic;
	int maximum = 0;
	header >> magic >> image->width >> image->height >> maximum;
	if (status != 0 || magic != "P6" || maximum != 255)
		return false;
	size_t start = (size_t)header.tellg() + 1;
	image->rgb = ppm.substr(start);
	return image->rgb.size() == (size_t)image->width * image->height * 3;
}

bool
SwayInput::SavePng(const std::string& window, const std::string& path) const
{
	int x, y, width, height;
	if (!Geometry(window, &x, &y, &width, &height))
		return false;
	int status;
	Run({"grim", "-g", std::to_string(x) + "," + std::to_string(y) + " "
		+ std::to_string(width) + "x" + std::to_string(height), path}, &status, 20);
	return status == 0;
}

}
