// SPDX-License-Identifier: MIT
// Starting sway headless, and the xsession calls made with wtype, swaymsg,
// jq and grim.
#include "SwaySession.h"

#include "PpmImage.h"

#include <Files.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <sstream>

namespace wsession {

// Brings up sway with a keyboard and a pointer on its seat, then drives it by running command-line
// clients. The server's constructor works in a fixed order: configuration, compositor, IPC socket,
// input devices, and a wait until the seat has both. SwayInput copies the server's client
// environment when it is built, so fIpcSocket must be set by then. Clicks and pictures first ask
// Geometry for the window's place and stop if it finds none.
std::string
SwayServer::Unavailable()
{
	return CompositorProcess::Missing({"sway", "swaymsg", "wtype", "grim", "jq", "wl-copy"});
}

SwayServer::SwayServer(int width, int height, int scale)
	:
	fCompositor("sway", Unavailable())
{
	if (!fCompositor.Problem().empty())
		return;
	std::string config = fCompositor.Runtime() + "/config";
	WriteFile(config, "output HEADLESS-1 resolution " + std::to_string(width) + "x"
		+ std::to_string(height) + " scale " + std::to_string(scale) + "\n"
		"xwayland disable\n"
		"default_border normal\n");
	chmod(config.c_str(), 0644);

	// One deadline covers the start, the wait for the socket and the wait for the seat, so a slow
	// earlier step leaves less time for the later ones.
	double deadline = MonotonicSeconds() + 15;
	if (!fCompositor.Start({"sway", "-c", config}, {{"WLR_BACKENDS", "headless"},
			{"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"},
			{"SWAYSOCK", "\x01"}}))
		return;
	// sway puts its user and process ids into the middle of the socket's name, so the name is
	// found by its two ends.
	std::string ipc = fCompositor.WaitForEntry("sway-ipc.", ".sock", deadline);
	if (ipc.empty()) {
		fCompositor.Fail("sway did not open its IPC socket within 15 seconds: "
			+ fCompositor.Errors());
		return;
	}
	fIpcSocket = fCompositor.Runtime() + "/" + ipc;

	// The devices stay for the session, so that every client sees the same
	// seat from its start.
	Process& keyboard = fCompositor.StartClient({"wtype", "-s", "86400000", ""},
		{{"SWAYSOCK", fIpcSocket}});
	Process& pointer = fCompositor.StartClient({WLPOINTER_PATH}, {{"SWAYSOCK", fIpcSocket}});
	// Built only after fIpcSocket is assigned; an earlier copy of the environment would carry an
	// empty SWAYSOCK, and swaymsg could not be pointed at this sway.
	SwayInput input(*this);
	while (MonotonicSeconds() < deadline) {
		// The capabilities are wl_seat's bit mask: 1 for a pointer plus 2 for a keyboard makes 3,
		// so one device alone does not end the wait.
		if (input.Run({"swaymsg", "-t", "get_seats", "-r"}).find("\"capabilities\": 3")
				!= std::string::npos)
			return;
		Pause(0.02);
	}
	fCompositor.Fail("sway's seat got no keyboard and pointer within 15 seconds: "
		+ keyboard.Errors() + pointer.Errors());
}

SwayServer::~SwayServer() = default;

Environment
SwayServer::ClientEnvironment() const
{
	Environment environment = fCompositor.ClientEnvironment();
	environment.push_back({"SWAYSOCK", fIpcSocket});
	return environment;
}


SwayInput::SwayInput(const SwayServer& server)
	:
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
	// Only nodes with a pid are windows; outputs, workspaces and plain containers drop out.
	// window_rect is relative to rect, so the sum is the content's place on the desktop: rect.x
	// 100 and window_rect.x 2 give 102. @tsv escapes tabs and newlines in a title, which keeps
	// each window on one row.
	std::string tree = Run({"sh", "-c", "swaymsg -t get_tree -r | jq -r '.. | objects"
		" | select(.pid? != null) | [.id, .focused, .visible, .type,"
		" .rect.x + .window_rect.x, .rect.y + .window_rect.y, .window_rect.width,"
		" .window_rect.height, .urgent, .rect.width, .rect.height, .name] | @tsv'"});
	std::vector<View> views;
	for (const std::string& line : Split(tree, '\n')) {
		std::vector<std::string> fields = Split(line, '\t');
		// Skips rows without the eleven leading fields, such as an empty line; only the title may
		// be absent.
		if (fields.size() < 11)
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
		view.frameWidth = atoi(fields[9].c_str());
		view.frameHeight = atoi(fields[10].c_str());
		view.title = fields.size() > 11 ? fields[11] : "";
		views.push_back(view);
	}
	return views;
}

void
SwayInput::Focus(const std::string& window) const
{
	Run({"swaymsg", "[con_id=" + window + "]", "focus"});
}

void
SwayInput::Type(const std::string& text) const
{
	// The "--" ends wtype's options, so text that begins with a dash is still typed.
	Run({"wtype", "--", text});
}

void
SwayInput::Key(const std::string& keys) const
{
	std::vector<std::string> parts = Split(keys, '+');
	// Without this, parts.end() - 1 and parts.back() below would be undefined on an empty list.
	if (parts.empty())
		return;
	std::vector<std::string> argv = {"wtype"};
	std::vector<std::string> modifiers(parts.begin(), parts.end() - 1);
	// "super+shift+t" becomes -M logo -M shift -k t -m logo -m shift. The loop variable is a
	// reference so that the renamed modifier is also the one released afterwards.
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
	// x and y count from the content's corner and the cursor takes desktop coordinates: left 102
	// and x 10 give 112. The move comes first so that the press lands there.
	Run({"swaymsg", "seat - cursor set " + std::to_string(left + x) + " "
		+ std::to_string(top + y)});
	std::string name = "button" + std::to_string(button);
	Run({"swaymsg", "seat - cursor press " + name});
	Run({"swaymsg", "seat - cursor release " + name});
}

bool
SwayInput::Snapshot(const std::string& window, xsession::Image* image) const
{
	int x, y, width, height;
	if (!Geometry(window, &x, &y, &width, &height))
		return false;
	// grim takes the region as "x,y WxH" in logical pixels; the image's own size comes from the
	// PPM header, so a 300x200 window at scale 2 gives 600x400.
	std::string region = std::to_string(x) + "," + std::to_string(y) + " "
		+ std::to_string(width) + "x" + std::to_string(height);
	int status;
	std::string ppm = Run({"grim", "-g", region, "-t", "ppm", "-"}, &status, 20);
	return status == 0 && ReadPpm(ppm, image);
}

bool
SwayInput::SavePng(const std::string& window, const std::string& path) const
{
	int x, y, width, height;
	if (!Geometry(window, &x, &y, &width, &height))
		return false;
	int status;
	// grim writes PNG by default, so its file needs no conversion.
	Run({"grim", "-g", std::to_string(x) + "," + std::to_string(y) + " "
		+ std::to_string(width) + "x" + std::to_string(height), path}, &status, 20);
	return status == 0;
}

}
