// SPDX-License-Identifier: MIT
// Starting weston headless, and its screenshots read through ImageMagick.
#include "WestonSession.h"

#include <Files.h>
#include <ScratchFolder.h>

#include <stdio.h>
#include <sys/stat.h>

#include <sstream>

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
	// "P6\n<width> <height>\n255\n" and the pixels.
	std::istringstream header(shot.output);
	std::string magic;
	int maximum = 0;
	header >> magic >> image->width >> image->height >> maximum;
	if (shot.exitStatus != 0 || magic != "P6" || maximum != 255) {
		*problem = "weston-screenshooter took no picture: " + shot.errorOutput;
		return false;
	}
	image->rgb = shot.output.substr((size_t)header.tellg() + 1);
	if (image->rgb.size() != (size_t)image->width * image->height * 3) {
		*problem = "the screenshot has too few pixels";
		return false;
	}
	return true;
}

}
