// SPDX-License-Identifier: MIT
// Starting mutter headless on a bus of its own, and clicks through
// mutter-click.py.
#include "MutterSession.h"

#include <Files.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wsession {

// Starts mutter on a private bus and later sends it clicks through a separate Python program. The
// two halves meet in fBus: the constructor writes that address into the bus configuration for the
// bus to listen on, and Click passes the same address to the clicker. If fCompositor already holds
// a problem, the constructor returns before fBus is set, so callers check Ready() before they
// click.
MutterServer::MutterServer(int width, int height)
	:
	fCompositor("mutter", Unavailable())
{
	if (!fCompositor.Problem().empty())
		return;
	const std::string& runtime = fCompositor.Runtime();
	// The bus listens where the clicker finds it.
	fBus = "unix:path=" + runtime + "/bus";
	std::string busConfig = runtime + "/session.conf";
	WriteFile(busConfig, "<!DOCTYPE busconfig PUBLIC"
		" \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
		" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
		"<busconfig>\n  <type>session</type>\n  <listen>" + fBus + "</listen>\n"
		"  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
		"    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
		"    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
		"</busconfig>\n");
	// New windows go to the middle of the monitor, where a test finds them.
	std::string settings = runtime + "/config/glib-2.0/settings";
	// The recursive chmod runs before keyfile exists and opens the folders for other users; the
	// capital X adds search permission to folders without making plain files executable. The two
	// files get their own chmod once both are written.
	RunProgram({"mkdir", "-p", settings});
	RunProgram({"chmod", "-R", "a+rX", runtime + "/config"});
	WriteFile(settings + "/keyfile", "[org/gnome/mutter]\ncenter-new-windows=true\n");
	chmod(busConfig.c_str(), 0644);
	chmod((settings + "/keyfile").c_str(), 0644);
	// dbus-run-session starts the bus from busConfig, runs mutter on it and ends the bus when
	// mutter exits, so both files have to be in place by now.
	fCompositor.Start({"dbus-run-session", "--config-file=" + busConfig, "--", "mutter",
		"--headless", "--wayland", "--no-x11", "--virtual-monitor",
		std::to_string(width) + "x" + std::to_string(height)},
		{{"GSETTINGS_BACKEND", "keyfile"}, {"XDG_CONFIG_HOME", runtime + "/config"},
		{"DBUS_SESSION_BUS_ADDRESS", "\x01"}});
}

std::string
MutterServer::Unavailable()
{
	std::string missing = CompositorProcess::Missing({"mutter", "dbus-run-session"});
	// Click runs Python by this absolute path, so the path itself is tested, and only when nothing
	// else is missing.
	if (missing.empty() && access("/usr/bin/python3", X_OK) != 0)
		missing = "/usr/bin/python3 is not installed (scripts/install-deps installs it)";
	return missing;
}

bool
MutterServer::Click(int x, int y, std::string* problem) const
{
	std::vector<std::string> environment = EnvironmentWith({{"DBUS_SESSION_BUS_ADDRESS",
		fBus}});
	std::vector<std::string> argv = {"/usr/bin/python3", MUTTER_CLICK_PATH, std::to_string(x),
		std::to_string(y)};
	// The bus takes only its owner's connections.
	if (fCompositor.Unprivileged()) {
		argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534",
			"--clear-groups", "--"});
	}
	ProgramRun run = RunProgram(argv, "", 20, 0, &environment);
	// problem is written only on failure and must not be null.
	if (run.exitStatus != 0)
		*problem = "mutter-click failed: " + run.errorOutput;
	return run.exitStatus == 0;
}

}
