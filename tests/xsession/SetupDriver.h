// SPDX-License-Identifier: MIT
#ifndef SETUP_DRIVER_H
#define SETUP_DRIVER_H

// Drives a running tapesmith app from the outside, through its windows and real
// X input only: the way a user would, and the way the end-to-end tests, the
// benchmark and the screenshot maker do.

#include "XSession.h"

#include <memory>
#include <string>

namespace xsession {

/// What a window is titled.
extern const char* const kSetupTitle;	// "Compiler Setup"
extern const char* const kProgressTitle;	// "Compiler"
extern const char* const kAlertTitle;	// "tapesmith"
extern const char* const kAboutTitle;	// "About tapesmith"

struct Spot;

class SetupDriver {
public:
	/// scale: screen pixels per pixel of the app's layout (Xft.dpi / 96);
	/// with pid, only that app's windows are driven.
	explicit SetupDriver(const std::string& display, double scale = 1, int pid = 0)
		: fInput(std::make_unique<Input>(display, pid)), fScale(scale) {}
	/// Drives the app through another desktop's tools; scale as above.
	SetupDriver(std::unique_ptr<Input> input, double scale)
		: fInput(std::move(input)), fScale(scale) {}

	const Input& Keys() const { return *fInput; }

	/// Waits for the setup window; false if it did not appear.
	bool WaitForSetup(double seconds = 20);
	const std::string& SetupWindow() const { return fSetup; }

	/// Replaces the text of a path field by clicking into it and typing.
	void TypeInput(const std::string& path);
	void TypeOutput(const std::string& path);

	/// Clicks one of the setup window's buttons.
	void ClickOK();
	/// button: 1 (left), 2 (middle) or 3 (right).
	void ClickCancel(int button = 1);
	void ClickAbout();
	void ClickBrowseInput();
	void ClickBrowseOutput();
	void ClickOptimize();
	void ClickLeaveSources();

	/// Presses Cancel until the app ends (false if it is still running after
	/// `seconds`): a setup window that waits for the chooser takes no clicks
	/// until the chooser's program has ended, a moment after its window.
	bool CancelUntilEnded(Process& app, double seconds = 20);

	/// Presses Return in the setup window (its default button is OK).
	void PressReturn();

	/// Waits for the progress window; "" if it did not appear.
	std::string WaitForProgress(double seconds = 20);

	/// Types both paths and presses OK: the progress window, or "" if it
	/// did not appear.
	std::string StartBuild(const std::string& input, const std::string& output);

	/// Presses the progress window's Close button, or keys ("Return",
	/// "alt+c") in it, until the window is gone: they do nothing while the
	/// build runs. False if it stayed.
	bool CloseProgress(const std::string& window, const char* keys = nullptr,
		double seconds = 60);

	/// The whole build of a user: both paths typed, OK, wait for the
	/// executable to appear at output, Close. "" or what went wrong.
	std::string Build(const std::string& input, const std::string& output);

private:
	void ClickSpot(const std::string& window, const Spot& spot, int button = 1) const;
	void TypeInto(const Spot& spot, const std::string& text) const;

	std::unique_ptr<Input> fInput;
	double fScale;
	std::string fSetup;
};

}

#endif
