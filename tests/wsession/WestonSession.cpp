// SPDX-License-Identifier: MIT
// Starting weston headless, and its screenshots read through ImageMagick.
#include "WestonSession.h"

#include "PpmImage.h"

#include <Files.h>
#include <ScratchFolder.h>

#include <stdio.h>
#include <sys/stat.h>

namespace wsession {

WestonServer::WestonServer(int width, int height, int scale)
	:
	fCompositor("weston")
{
	std::string missing = Unavailable();
	if (!missing.empty()) {
		fCompositor.Fail(missing);
		return;
	}
	if (!fCompositor.Problem().empty())
		return;
	char background[16];
	snprintf(background, sizeof(background), "0xff%06x", kBackground);
	std::string config = fCompositor.Runtime() + "/weston.ini";
	WriteFile(config, std::string("[core]\nidle-time=0\n\n[shell]\nbackground-color=")
		+ background + "\npanel-position=none\nlocking=false\n");
	chmod(config.c_str(), 0644);
	fCompositor.Start({"weston", "--backend=headless-backend.so", "--use-pixman",
		"--width=" + std::to_string(width), "--height=" + std::to_string(height),
		"--scale=" + std::to_string(scale), "--debug", "--config=" + config}, {});
}

std::string
WestonServer::Unavailable()
{
	return CompositorProcess::Missing({"weston", "weston-screenshooter", "convert"});
}

bool
WestonServer::Screenshot(xsession::Image* image, std::string* problem) const
{
	// The screenshooter writes a PNG named by the date into its folder.
	ScratchFolder folder;
	Environment changes = ClientEnvironment();
	std::vector<std::string> environment = EnvironmentWith(changes);
	ProgramRun shot = RunProgram({"sh", "-c", "cd \"$1\" && weston-screenshooter"
		" && convert wayland-screenshot-*.png ppm:-", "sh", folder.Path()}, "", 20, 0,
		&environment);
	if (shot.exitStatus != 0 || !ReadPpm(shot.output, image)) {
		*problem = "weston-screenshooter took no picture: " + shot.errorOutput;
		return false;
	}
	return true;
}

}
