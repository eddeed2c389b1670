// SPDX-License-Identifier: MIT
#ifndef WESTON_SESSION_H
#define WESTON_SESSION_H

// A private Wayland desktop whose compositor draws no window frames: weston
// on its headless backend, with the pixman renderer, a plain background and
// no panel. Weston offers no virtual keyboard or pointer, so a test can only
// look: its screenshooter (allowed by --debug) takes the output's pixels.

#include "CompositorProcess.h"

#include <XSession.h>

#include <string>

namespace wsession {

/// weston on an output of width x height screen pixels at an integer scale.
class WestonServer {
public:
	/// The background, which nothing else on the output has.
	static constexpr unsigned kBackground = 0x204060;

	WestonServer(int width, int height, int scale);

	/// Empty when weston and its screenshooter are installed; otherwise why
	/// they cannot run.
	static std::string Unavailable();

	bool Ready() const { return fCompositor.Ready(); }
	const std::string& Problem() const { return fCompositor.Problem(); }
	Environment ClientEnvironment() const { return fCompositor.ClientEnvironment(); }

	/// The whole output's pixels; false, with why in *problem, if weston
	/// gave none.
	bool Screenshot(xsession::Image* image, std::string* problem) const;

	/// Where a window is on the output: in screen pixels, its frame and its
	/// content, without the frame's shadow.
	struct Bounds {
		int x = 0;
		int y = 0;
		int width = 0;
		int height = 0;
	};
	/// Waits until a window covers the background and two pictures in a
	/// row agree, then gives the output and the window's bounds; false,
	/// with why in *problem, if none did within seconds.
	bool WaitForStillWindow(xsession::Image* output, Bounds* window, std::string* problem,
		double seconds = 15) const;
	/// The window's pixels in a PNG at path.
	static bool SavePng(const xsession::Image& output, const Bounds& window,
		const std::string& path);

private:
	CompositorProcess fCompositor;
};

}

#endif
