// SPDX-License-Identifier: MIT
#ifndef COMPOSITOR_PROCESS_H
#define COMPOSITOR_PROCESS_H

// What every private compositor of the tests shares: a runtime folder of its
// own, the compositor started in it (as nobody when the tests run as root,
// since compositors refuse root), its Wayland socket awaited, the clients
// that live with the session (virtual keyboards and pointers), and all of
// it ended and removed when the object goes.

#include <Process.h>
#include <Program.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace wsession {

/// text's parts between separators (none after a final separator).
std::vector<std::string> Split(const std::string& text, char separator);

class CompositorProcess {
public:
	/// Makes /tmp/tapesmith-<name>-XXXXXX, the compositor's own folder;
	/// name also names the compositor in Problem(). With missing (what
	/// Missing() said) not empty, makes nothing and fails with it.
	CompositorProcess(const std::string& name, const std::string& missing);
	/// Ends the session's clients, then the compositor, and removes the folder.
	~CompositorProcess();

	CompositorProcess(const CompositorProcess&) = delete;
	CompositorProcess& operator=(const CompositorProcess&) = delete;

	/// Empty when every program is on PATH; otherwise a sentence naming the
	/// first that is not.
	static std::string Missing(std::initializer_list<const char*> programs);

	/// Runs argv with XDG_RUNTIME_DIR and HOME set to the runtime folder,
	/// without WAYLAND_DISPLAY and DISPLAY, and with environment's changes; waits until it opens a Wayland socket.
	/// False, with Problem() saying why, if it did not within seconds.
	bool Start(std::vector<std::string> argv, const Environment& environment,
		double seconds = 15);
	/// The name of the runtime folder's first entry that starts with prefix
	/// and ends with suffix, once there is one; "" if none by deadline (on
	/// MonotonicSeconds()) or if the compositor ended.
	std::string WaitForEntry(const std::string& prefix, const std::string& suffix,
		double deadline);
	/// Starts a client that lives as long as the session: it is ended
	/// before the compositor.
	Process& StartClient(const std::vector<std::string>& argv,
		const Environment& environment = {});
	/// argv run as the compositor's own user: nobody under root, which a
	/// compositor needs for the programs it trusts by their process or
	/// that reach its session bus.
	std::vector<std::string> AsCompositorUser(std::vector<std::string> argv) const;

	/// Marks the session failed: Ready() is false and Problem() is problem.
	void Fail(const std::string& problem);

	bool Ready() const { return !fDisplay.empty(); }
	const std::string& Problem() const { return fProblem; }
	const std::string& Runtime() const { return fRuntime; }
	/// "wayland-1".
	const std::string& Display() const { return fDisplay; }
	/// WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client, and no DISPLAY, so
	/// that it speaks Wayland to this compositor alone.
	Environment ClientEnvironment() const;
	/// What the compositor has written on its standard error.
	std::string Errors() const;
	/// Whether it runs as nobody (the tests run as root).
	bool Unprivileged() const { return fUnprivileged; }

	/// Ends the compositor at once, as a crash would; its clients lose
	/// their connections.
	void Kill();

private:
	std::string fName;
	std::string fRuntime;
	std::string fDisplay;
	std::string fProblem;
	bool fUnprivileged = false;
	std::unique_ptr<Process> fCompositor;
	std::vector<std::unique_ptr<Process>> fClients;
};

}

#endif
