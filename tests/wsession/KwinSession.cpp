// SPDX-License-Identifier: MIT
// Starting KWin's virtual backend with a session bus of its own, and the
// xsession calls made with kwininput, KWin's scripting and kwinshot.
#include "KwinSession.h"

#include "PpmImage.h"

#include <Files.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <numeric>
#include <sstream>

namespace wsession {

namespace {

// A JavaScript string literal of text.
std::string
Quoted(const std::string& text)
{
	std::string quoted = "\"";
	for (char c : text) {
		if (c == '"' || c == '\\')
			quoted += '\\';
		quoted += c;
	}
	return quoted + "\"";
}

}	// namespace


std::string
KwinServer::Unavailable()
{
	return CompositorProcess::Missing({"kwin_wayland", "dbus-daemon", "gdbus", "convert"});
}

KwinServer::KwinServer(int width, int height, double scale)
	:
	fCompositor("kwin", Unavailable()),
	fScale120((int)std::lround(scale * 120))
{
	if (!fCompositor.Problem().empty())
		return;
	const std::string& runtime = fCompositor.Runtime();
	// A copy of KWin, without the file capabilities the installed one has,
	// which a container's bounding set can refuse to exec. KWin takes its
	// own window-system plugin only under its own name.
	ProgramRun copy = RunProgram({"sh", "-c", "cp \"$(command -v kwin_wayland)\" \"$1\" && "
		"cp \"$2\" \"$3\" \"$4\"", "sh", runtime + "/kwin_wayland", KWININPUT_PATH,
		KWINSHOT_PATH, runtime});
	if (copy.exitStatus != 0) {
		fCompositor.Fail("cannot copy KWin and its tools into " + runtime + ": "
			+ copy.errorOutput);
		return;
	}
	// KWin offers its fake input only to the programs whose desktop file
	// asks for it, found by their executable.
	std::string applications = runtime + "/.local/share/applications";
	ProgramRun folder = RunProgram(fCompositor.AsCompositorUser({"mkdir", "-p", applications}));
	if (folder.exitStatus != 0) {
		fCompositor.Fail("cannot make " + applications + ": " + folder.errorOutput);
		return;
	}
	WriteFile(applications + "/tapesmith-kwininput.desktop", "[Desktop Entry]\n"
		"Type=Application\nName=tapesmith test input\nNoDisplay=true\n"
		"Exec=" + Tool("kwininput") + "\n"
		"X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
	chmod((applications + "/tapesmith-kwininput.desktop").c_str(), 0644);

	double deadline = MonotonicSeconds() + 20;
	fBus = "unix:path=" + runtime + "/bus";
	Process& bus = fCompositor.StartClient(fCompositor.AsCompositorUser({"dbus-daemon",
		"--session", "--nofork", "--address=" + fBus}));
	while (!Exists(runtime + "/bus") && bus.Running() && MonotonicSeconds() < deadline)
		Pause(0.02);
	if (!Exists(runtime + "/bus")) {
		fCompositor.Fail("the session bus for KWin did not start: " + bus.Errors());
		return;
	}

	char scaleText[32];
	snprintf(scaleText, sizeof scaleText, "%g", scale);
	if (!fCompositor.Start({runtime + "/kwin_wayland", "--virtual",
			"--width", std::to_string((int)std::lround(width / scale)),
			"--height", std::to_string((int)std::lround(height / scale)),
			"--scale", scaleText, "--socket", "wayland-1",
			"--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
			{{"DBUS_SESSION_BUS_ADDRESS", fBus}, {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"},
			{"QT_LOGGING_RULES", "js.debug=true"}, {"LC_ALL", "C.UTF-8"},
			{"XDG_CURRENT_DESKTOP", "\x01"}, {"XDG_SESSION_TYPE", "\x01"},
			{"QT_QPA_PLATFORM", "\x01"}, {"XDG_CONFIG_HOME", "\x01"},
			{"XDG_DATA_HOME", "\x01"}, {"XDG_CACHE_HOME", "\x01"}}))
		return;
	// Its scripting answers once its bus names are there.
	while (RunScript("emit('ready');") != std::vector<std::string>{"ready"}) {
		if (MonotonicSeconds() > deadline) {
			fCompositor.Fail("KWin's scripting did not answer within 20 seconds: "
				+ fCompositor.Errors());
			return;
		}
		Pause(0.1);
	}
	// A device stays on the seat for the session, so that every client sees
	// the same keyboard and pointer from its start.
	Process& keyboard = fCompositor.StartClient(fCompositor.AsCompositorUser(
		{Tool("kwininput"), "hold"}));
	while (keyboard.Output().find("ready") == std::string::npos) {
		if (!keyboard.Running() || MonotonicSeconds() > deadline) {
			fCompositor.Fail("KWin's seat got no keyboard and pointer: " + keyboard.Errors());
			return;
		}
		Pause(0.02);
	}
}

KwinServer::~KwinServer() = default;

std::string
KwinServer::Tool(const std::string& name) const
{
	return fCompositor.Runtime() + "/" + name;
}

std::string
KwinServer::Run(const std::vector<std::string>& argv, int* status, double seconds) const
{
	Environment environment = ClientEnvironment();
	environment.push_back({"DBUS_SESSION_BUS_ADDRESS", fBus});
	std::vector<std::string> variables = EnvironmentWith(environment);
	ProgramRun run = RunProgram(fCompositor.AsCompositorUser(argv), "", seconds, 0, &variables);
	if (status != nullptr)
		*status = run.exitStatus;
	return run.output;
}

// The script's emit(line) prints a line marked with the script's number on
// KWin's standard error, where the lines are read back.
std::vector<std::string>
KwinServer::RunScript(const std::string& script) const
{
	std::string number = std::to_string(++fScripts);
	std::string mark = "tapesmith-" + number + " ";
	std::string path = fCompositor.Runtime() + "/script-" + number + ".js";
	WriteFile(path, "function emit(line) { print(" + Quoted(mark) + " + line); }\n"
		+ script + "\nprint(" + Quoted("tapesmith-" + number + "-end") + ");\n");
	chmod(path.c_str(), 0644);
	std::vector<std::string> call = {"gdbus", "call", "--session", "--dest", "org.kde.KWin",
		"--object-path", "/Scripting", "--method"};
	std::vector<std::string> load = call;
	load.insert(load.end(), {"org.kde.kwin.Scripting.loadScript", path, "tapesmith-" + number});
	std::vector<std::string> start = call;
	start.push_back("org.kde.kwin.Scripting.start");
	std::vector<std::string> unload = call;
	unload.insert(unload.end(), {"org.kde.kwin.Scripting.unloadScript", "tapesmith-" + number});

	std::vector<std::string> lines;
	int status;
	Run(load, &status);
	if (status != 0)
		return lines;
	Run(start, &status);
	double deadline = MonotonicSeconds() + 5;
	std::string errors;
	while ((errors = fCompositor.Errors()).find("tapesmith-" + number + "-end")
			== std::string::npos && MonotonicSeconds() < deadline)
		Pause(0.01);
	Run(unload);
	for (const std::string& line : Split(errors, '\n')) {
		size_t at = line.find(mark);
		if (at != std::string::npos)
			lines.push_back(line.substr(at + mark.size()));
	}
	return lines;
}


KwinInput::KwinInput(const KwinServer& server)
	:
	fServer(server)
{
}

std::vector<CompositorInput::View>
KwinInput::Views() const
{
	std::vector<std::string> lines = fServer.RunScript(
		"for (const w of workspace.clientList()) {\n"
		"  const g = w.bufferGeometry, f = w.frameGeometry;\n"
		"  emit([w.internalId, workspace.activeClient === w, !w.minimized && !w.hidden,\n"
		"    w.demandsAttention, Math.round(g.x), Math.round(g.y), Math.round(g.width),\n"
		"    Math.round(g.height), Math.round(f.width), Math.round(f.height),\n"
		"    w.caption].join('\\t'));\n"
		"}\n");
	std::vector<View> views;
	for (const std::string& line : lines) {
		std::vector<std::string> fields = Split(line, '\t');
		if (fields.size() < 10)
			continue;
		View view;
		view.id = fields[0];
		view.focused = fields[1] == "true";
		view.visible = fields[2] == "true";
		view.floating = true;
		view.urgent = fields[3] == "true";
		view.x = atoi(fields[4].c_str());
		view.y = atoi(fields[5].c_str());
		view.width = atoi(fields[6].c_str());
		view.height = atoi(fields[7].c_str());
		view.frameWidth = atoi(fields[8].c_str());
		view.frameHeight = atoi(fields[9].c_str());
		view.title = fields.size() > 10 ? fields[10] : "";
		views.push_back(view);
	}
	return views;
}

void
KwinInput::Focus(const std::string& window) const
{
	fServer.RunScript("for (const w of workspace.clientList()) {\n"
		"  if (String(w.internalId) === " + Quoted(window) + ") workspace.activeClient = w;\n"
		"}\n");
}

void
KwinInput::Type(const std::string& text) const
{
	fServer.Run({fServer.Tool("kwininput"), "type", text});
}

void
KwinInput::Key(const std::string& keys) const
{
	fServer.Run({fServer.Tool("kwininput"), "key", keys});
}

void
KwinInput::Click(const std::string& window, int x, int y, int button) const
{
	int left, top, width, height;
	if (!Geometry(window, &left, &top, &width, &height))
		return;
	fServer.Run({fServer.Tool("kwininput"), "click", std::to_string(left + x),
		std::to_string(top + y), std::to_string(button)});
}

bool
KwinInput::Snapshot(const std::string& window, xsession::Image* image) const
{
	int x, y, width, height;
	return Geometry(window, &x, &y, &width, &height)
		&& SnapshotArea(x, y, width, height, image);
}

// The screen's pixels under the area, as the user sees them. KWin puts a
// window at its logical place times the scale, rounded; a picture of an area
// that does not start on a whole screen pixel, as a window's place need not,
// KWin resamples. So the picture starts at the nearest such point before the
// area, and is cut to it.
bool
KwinInput::SnapshotArea(int x, int y, int width, int height, xsession::Image* image) const
{
	int status;
	if (x < 0 || y < 0)
		return false;
	int scale = fServer.Scale120();
	int step = 120 / std::gcd(scale, 120);
	int left = x - x % step;
	int top = y - y % step;
	std::string ppm = fServer.Run({fServer.Tool("kwinshot"), std::to_string(left),
		std::to_string(top), std::to_string(width + step), std::to_string(height + step)},
		&status, 20);
	xsession::Image area;
	if (status != 0 || !ReadPpm(ppm, &area))
		return false;
	auto onScreen = [scale](int logical) { return (logical * scale + 60) / 120; };
	int offsetX = onScreen(x) - left * scale / 120;
	int offsetY = onScreen(y) - top * scale / 120;
	image->width = onScreen(width);
	image->height = onScreen(height);
	if (offsetX + image->width > area.width || offsetY + image->height > area.height)
		return false;
	image->rgb.clear();
	for (int row = 0; row < image->height; row++)
		image->rgb.append(area.rgb, ((size_t)(offsetY + row) * area.width + offsetX) * 3,
			(size_t)image->width * 3);
	return true;
}

bool
KwinInput::SavePng(const std::string& window, const std::string& path) const
{
	xsession::Image image;
	if (!Snapshot(window, &image))
		return false;
	std::string ppm = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height)
		+ "\n255\n" + image.rgb;
	return RunProgram({"convert", "ppm:-", "png:" + path}, ppm).exitStatus == 0;
}

}
