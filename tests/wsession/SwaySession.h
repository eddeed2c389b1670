// SPDX-License-Identifier: MIT
#ifndef SWAY_SESSION_H
#define SWAY_SESSION_H

// A private Wayland desktop for the tests that run the app as a Wayland
// client: sway on its headless backend, with a keyboard (a waiting wtype)
// and a pointer (wlpointer) on its seat, driven with wtype for keys,
// sway's own cursor commands for the pointer, swaymsg's window tree for
// finding windows and grim for their pixels.

#include "CompositorInput.h"
#include "CompositorProcess.h"

#include <XSession.h>

#include <string>

namespace wsession {

/// sway on an output of width x height screen pixels at an integer scale,
/// stopped (with its devices) when the object goes. Ready() is false, and
/// Problem() says why, if it did not start; Available() says whether sway
/// can run here at all.
class SwayServer {
public:
	SwayServer(int width, int height, int scale);
	~SwayServer();

	SwayServer(const SwayServer&) = delete;
	SwayServer& operator=(const SwayServer&) = delete;

	/// Empty when sway is installed; otherwise why it cannot run.
	static std::string Unavailable();

	bool Ready() const { return fCompositor.Ready(); }
	const std::string& Problem() const { return fCompositor.Problem(); }
	/// WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK for a client, and no
	/// DISPLAY, so that it speaks Wayland to this compositor alone.
	Environment ClientEnvironment() const;
	/// "wayland-1".
	const std::string& Name() const { return fCompositor.Display(); }

	/// Ends the compositor at once, as a crash would; its clients lose
	/// their connections.
	void Kill() { fCompositor.Kill(); }

private:
	CompositorProcess fCompositor;
	std::string fIpcSocket;
};

/// xsession's calls on a SwayServer: a window is named by its container id.
class SwayInput : public CompositorInput {
public:
	explicit SwayInput(const SwayServer& server);

	void Focus(const std::string& window) const override;
	void Type(const std::string& text) const override;
	/// xdotool's names: "ctrl+a", "Return", "shift+Tab".
	void Key(const std::string& keys) const override;
	void Click(const std::string& window, int x, int y, int button = 1) const override;
	/// The content's pixels as grim reads them: screen pixels, scale times
	/// the logical size.
	bool Snapshot(const std::string& window, xsession::Image* image) const override;
	bool SavePng(const std::string& window, const std::string& path) const override;

	/// Runs a program as a client of the compositor and returns its output.
	std::string Run(const std::vector<std::string>& argv, int* status = nullptr,
		double seconds = 10) const;

	/// The windows of sway's tree; a window of its own size floats.
	std::vector<View> Views() const override;

private:
	std::vector<std::string> fEnvironment;
};

}

#endif
