// SPDX-License-Identifier: MIT
#ifndef MUTTER_SESSION_H
#define MUTTER_SESSION_H

// A private Wayland desktop whose compositor draws no window frames, with a
// pointer: mutter headless, on a D-Bus session bus of its own, which places
// new windows in the middle of its virtual monitor and takes clicks through
// its remote desktop service. It shows no pictures (they would need
// PipeWire).

#include "CompositorProcess.h"

#include <string>

namespace wsession {

/// mutter on a virtual monitor of width x height pixels, at scale 1.
class MutterServer {
public:
	MutterServer(int width, int height);

	/// Empty when mutter, D-Bus and the clicker's Python can run; otherwise
	/// why not.
	static std::string Unavailable();

	bool Ready() const { return fCompositor.Ready(); }
	const std::string& Problem() const { return fCompositor.Problem(); }
	Environment ClientEnvironment() const { return fCompositor.ClientEnvironment(); }

	/// A click of the left button at x, y on the monitor; false, with why
	/// in *problem, when mutter did not take it.
	bool Click(int x, int y, std::string* problem) const;

private:
	CompositorProcess fCompositor;
	std::string fBus;
};

}

#endif
