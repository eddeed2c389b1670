// SPDX-License-Identifier: MIT
#ifndef KWIN_SESSION_H
#define KWIN_SESSION_H

// A private Wayland desktop of the second kind for the tests: KWin on its
// virtual backend, at any scale (a fraction too, which it offers its clients
// through wp-fractional-scale with wp-viewporter), with frames drawn by the
// compositor. Keys and the pointer go through KWin's fake input protocol
// (kwininput), the window list and the focus through its scripting on a
// session bus of its own, pictures through its screenshot service there
// (kwinshot).

#include "CompositorInput.h"
#include "CompositorProcess.h"

#include <string>
#include <vector>

namespace wsession {

/// KWin on an output of width x height screen pixels at scale, stopped
/// (with its bus and devices) when the object goes. Ready() is false, and
/// Problem() says why, if it did not start; Unavailable() says whether KWin
/// can run here at all.
class KwinServer {
public:
	KwinServer(int width, int height, double scale);
	~KwinServer();

	KwinServer(const KwinServer&) = delete;
	KwinServer& operator=(const KwinServer&) = delete;

	/// Empty when KWin and the tools are installed; otherwise why not.
	static std::string Unavailable();

	bool Ready() const { return fCompositor.Ready(); }
	const std::string& Problem() const { return fCompositor.Problem(); }
	/// WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client, and no DISPLAY.
	Environment ClientEnvironment() const { return fCompositor.ClientEnvironment(); }

	/// Runs a program of the session (a tool of the runtime folder, gdbus)
	/// as the compositor's user, with the session's display and bus, and
	/// returns its output.
	std::string Run(const std::vector<std::string>& argv, int* status = nullptr,
		double seconds = 10) const;
	/// Runs a KWin script (JavaScript) and returns the lines it printed.
	std::vector<std::string> RunScript(const std::string& script) const;
	/// The path of a tool in the runtime folder: "kwininput", "kwinshot".
	std::string Tool(const std::string& name) const;
	/// The output's scale, in 120ths.
	int Scale120() const { return fScale120; }

private:
	CompositorProcess fCompositor;
	int fScale120;
	std::string fBus;
	mutable int fScripts = 0;
};

/// xsession's calls on a KwinServer: a window is named by KWin's id for it.
class KwinInput : public CompositorInput {
public:
	explicit KwinInput(const KwinServer& server);

	void Focus(const std::string& window) const override;
	void Type(const std::string& text) const override;
	/// xdotool's names: "ctrl+a", "Return", "shift+Tab".
	void Key(const std::string& keys) const override;
	void Click(const std::string& window, int x, int y, int button = 1) const override;
	/// The screen's pixels under the content: scale times the logical
	/// size, rounded.
	bool Snapshot(const std::string& window, xsession::Image* image) const override;
	/// The same of an area of the desktop, in its logical pixels.
	bool SnapshotArea(int x, int y, int width, int height, xsession::Image* image) const;
	bool SavePng(const std::string& window, const std::string& path) const override;

	/// KWin's windows, each floating, as every window on KWin does.
	std::vector<View> Views() const override;

private:
	const KwinServer& fServer;
};

}

#endif
