// SPDX-License-Identifier: MIT
// Starting weston headless, and its screenshots read through ImageMagick.
#include "WestonSession.h"

#include "PpmImage.h"

#include <Files.h>
#include <ScratchFolder.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

namespace wsession {

namespace {

// The background, or a frame's shadow on it: the background darkened, whose
// channels keep its proportions of 1 : 2 : 3.
bool
IsBackground(unsigned pixel)
{
	// The test below relies on the channels 0x20, 0x40 and 0x60 being 1 : 2 : 3; another colour
	// stops the build here until the test is adapted.
	static_assert(WestonServer::kBackground == 0x204060);
	int red = pixel >> 16;
	int green = (pixel >> 8) & 0xff;
	int blue = pixel & 0xff;
	// The tolerances absorb rounding in the darkened channels: 0x112030 gives 34 - 32 = 2 and 51 -
	// 48 = 3, and still counts as background. Black passes too.
	return std::abs(2 * red - green) <= 3 && std::abs(3 * red - blue) <= 4;
}

// What covers the background: the one window on the output; an empty box
// for none.
WestonServer::Bounds
Covered(const xsession::Image& image)
{
	// The limits start inside out, so the first covered pixel sets all four, and right stays -1
	// when there is none.
	int left = image.width;
	int top = image.height;
	int right = -1;
	int bottom = -1;
	for (int y = 0; y < image.height; y++) {
		for (int x = 0; x < image.width; x++) {
			if (IsBackground(image.Pixel(x, y)))
				continue;
			left = std::min(left, x);
			right = std::max(right, x);
			top = std::min(top, y);
			bottom = std::max(bottom, y);
		}
	}
	WestonServer::Bounds bounds;
	// right and bottom are inclusive, hence the + 1: columns 10 to 109 are 100 wide.
	if (right >= left)
		bounds = {left, top, right - left + 1, bottom - top + 1};
	return bounds;
}

}	// namespace


WestonServer::WestonServer(int width, int height, int scale)
	:
	fCompositor("weston", Unavailable())
{
	if (!fCompositor.Problem().empty())
		return;
	char background[16];
	snprintf(background, sizeof(background), "0xff%06x", kBackground);
	std::string config = fCompositor.Runtime() + "/weston.ini";
	// With no panel, a window is all that covers the background, which Covered depends on.
	WriteFile(config, std::string("[core]\nidle-time=0\n\n[shell]\nbackground-color=")
		+ background + "\npanel-position=none\nlocking=false\n");
	chmod(config.c_str(), 0644);
	// --debug lets weston-screenshooter, an ordinary client, capture the output.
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
	// Working inside the new folder means the wildcard matches just this picture, whatever its
	// date.
	ProgramRun shot = RunProgram({"sh", "-c", "cd \"$1\" && weston-screenshooter"
		" && convert wayland-screenshot-*.png ppm:-", "sh", folder.Path()}, "", 20, 0,
		&environment);
	if (shot.exitStatus != 0 || !ReadPpm(shot.output, image)) {
		*problem = "weston-screenshooter took no picture: " + shot.errorOutput;
		return false;
	}
	return true;
}

bool
WestonServer::WaitForStillWindow(xsession::Image* output, Bounds* window,
	std::string* problem, double seconds) const
{
	xsession::Image last;
	double deadline = MonotonicSeconds() + seconds;
	while (MonotonicSeconds() < deadline) {
		// A failed screenshot ends the wait at once instead of being tried again.
		if (!Screenshot(output, problem))
			return false;
		*window = Covered(*output);
		// Still means two successive pictures with equal pixels. last starts empty, so the first
		// round cannot succeed, and the width check keeps an unchanging bare background from
		// counting as a window.
		if (window->width > 0 && output->rgb == last.rgb)
			return true;
		last = *output;
		Pause(0.2);
	}
	*problem = "no window stayed still on weston's output within "
		+ std::to_string((int)seconds) + " seconds";
	return false;
}

bool
WestonServer::SavePng(const xsession::Image& output, const Bounds& window,
	const std::string& path)
{
	std::string ppm = "P6\n" + std::to_string(window.width) + " "
		+ std::to_string(window.height) + "\n255\n";
	// Copies the window row by row out of the full picture, three bytes a pixel: on an 800 wide
	// output, x 10 in row 2 starts at byte (1600 + 10) * 3 = 4830. The window must lie within the
	// output, as the boxes from Covered do.
	for (int y = window.y; y < window.y + window.height; y++)
		ppm.append(output.rgb, ((size_t)y * output.width + window.x) * 3,
			(size_t)window.width * 3);
	return RunProgram({"convert", "ppm:-", "png:" + path}, ppm).exitStatus == 0;
}

}
