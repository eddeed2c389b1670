// SPDX-License-Identifier: MIT
#ifndef XSESSION_H
#define XSESSION_H

// Helpers for tests that run a program as a user would: xdotool for input
// and for finding windows, ImageMagick's import for what they show. The
// private Xvfb, the program as a child process and the files come from the
// test-support library. Every wait has a deadline; a test that gives up says
// what it waited for.

#include "TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace xsession {

/// A window's pixels, three bytes (red, green, blue) each, rows top to bottom.
struct Image {
	int width = 0;
	int height = 0;
	std::string rgb;

	/// Whether any pixel has exactly this colour.
	bool Contains(unsigned char red, unsigned char green, unsigned char blue) const;
	/// The pixel at x, y as 0xRRGGBB.
	unsigned Pixel(int x, int y) const;
};

/// A desktop's windows driven as a user would: here xdotool (and
/// ImageMagick's import, for snapshots) on the given X display; a Wayland
/// session overrides the calls with its compositor's tools. A window is
/// named by the id these calls return.
class Input {
public:
	/// With pid, the windows searched for by title are only that process's.
	explicit Input(const std::string& display, int pid = 0) : fDisplay(display), fPid(pid) {}
	virtual ~Input() {}

	/// Waits until a visible window whose title is exactly `title` exists; "" on time-out.
	virtual std::string WaitForWindow(const std::string& title, double seconds = 10) const;

	/// True once no visible window has exactly this title (within `seconds`).
	virtual bool WaitForNoWindow(const std::string& title, double seconds = 10) const;

	/// True once window has the keyboard focus (within `seconds`).
	virtual bool WaitForFocus(const std::string& window, double seconds = 10) const;

	/// Titles of all visible windows.
	virtual std::vector<std::string> VisibleTitles() const;

	virtual void Focus(const std::string& window) const;
	virtual void Type(const std::string& text) const;
	virtual void Key(const std::string& keys) const;
	/// Clicks at a point of the window given in its own coordinates, with
	/// button 1 (left), 2 (middle) or 3 (right).
	virtual void Click(const std::string& window, int x, int y, int button = 1) const;

	/// Position and size of a window on the screen.
	virtual bool Geometry(const std::string& window, int* x, int* y, int* width, int* height) const;

	/// The window's pixels as they are on the screen now.
	virtual bool Snapshot(const std::string& window, Image* image) const;
	/// Writes the window's pixels as a PNG file.
	virtual bool SavePng(const std::string& window, const std::string& path) const;

	std::string Xdotool(const std::vector<std::string>& arguments, int* status = nullptr) const;

private:
	std::vector<std::string> WindowsTitled(const std::string& title) const;

	std::string fDisplay;
	int fPid;
};

/// Sets the server's Xft.dpi resource, as a desktop does for a HiDPI
/// screen; programs started afterwards read it. False if xrdb failed.
bool SetResourceDpi(const std::string& display, int dpi);

/// Runs a command to its end (at most seconds) on the display and returns its
/// standard output; sets *status to the exit status (-1 on time-out) when given.
std::string RunOnDisplay(const std::vector<std::string>& argv, const std::string& display,
	double seconds = 10, int* status = NULL);

/// A window manager (openbox unless another command is given) on the
/// display, stopped when the object goes. Ready() is false if it did not
/// take over the screen in time.
class WindowManager {
public:
	explicit WindowManager(const std::string& display,
		const std::vector<std::string>& command = {"openbox", "--sm-disable"});

	bool Ready() const { return fReady; }

private:
	Process fProcess;
	bool fReady;
};

/// Types name into the focused file chooser and presses Return until
/// answered() says the chooser took it (at most `seconds`). A name that exists
/// pops up the chooser's completion list, which may take a Return of its own.
bool AnswerFileChooser(const Input& input, const std::string& name,
	const std::function<bool()>& answered, double seconds = 30);

}

#endif
