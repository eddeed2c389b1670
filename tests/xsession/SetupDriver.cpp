// SPDX-License-Identifier: MIT
// Filling in the setup window of a running application with xdotool.
#include "SetupDriver.h"

namespace xsession {

const char* const kSetupTitle = "Compiler Setup";
const char* const kProgressTitle = "Compiler";
const char* const kAlertTitle = "tapesmith";
const char* const kAboutTitle = "About tapesmith";

// Where the setup window's controls are, as the layout kit places them: the
// fields and Browse buttons from the top, the check boxes and the bottom row of
// buttons from the bottom; across, the fields from the middle of the window,
// Browse at its right end and the bottom buttons in thirds.
struct Spot {
	double xFraction;	// of the width, plus xOffset pixels
	int xOffset;
	int yFromTop;	// or, when negative, -pixels from the bottom
};

namespace {

const Spot kInputField = {0.5, 50, 39};
const Spot kBrowseInput = {1.0, -56, 72};
const Spot kOutputField = {0.5, 50, 105};
const Spot kBrowseOutput = {1.0, -56, 138};
const Spot kOptimize = {0.0, 28, -85};
const Spot kLeaveSources = {0.0, 28, -61};
const Spot kAbout = {1 / 6.0, 0, -22};
const Spot kCancel = {0.5, 0, -22};
const Spot kOK = {5 / 6.0, 0, -22};

// The Close button, centred at the bottom of the progress window.
const Spot kClose = {0.5, 0, -22};

}

// The spot's offsets are in the app's layout pixels, which fScale enlarges.
void
SetupDriver::ClickSpot(const std::string& window, const Spot& spot, int button) const
{
	int x, y, width, height;
	if (!fInput->Geometry(window, &x, &y, &width, &height))
		return;
	fInput->Focus(window);
	fInput->Click(window, int(width * spot.xFraction + spot.xOffset * fScale),
		int(spot.yFromTop >= 0 ? spot.yFromTop * fScale : height + spot.yFromTop * fScale),
		button);
}

// Clicks into the setup window's field at spot, empties it and types text.
void
SetupDriver::TypeInto(const Spot& spot, const std::string& text) const
{
	ClickSpot(fSetup, spot);
	// Keys go to the window that has the focus when the server gets them,
	// which the click gives the setup window only once the app has handled it.
	fInput->WaitForFocus(fSetup, 5);
	fInput->Key("ctrl+a");
	fInput->Key("BackSpace");
	if (!text.empty())
		fInput->Type(text);
}

bool
SetupDriver::WaitForSetup(double seconds)
{
	fSetup = fInput->WaitForWindow(kSetupTitle, seconds);
	return !fSetup.empty();
}

void SetupDriver::TypeInput(const std::string& path) { TypeInto(kInputField, path); }
void SetupDriver::TypeOutput(const std::string& path) { TypeInto(kOutputField, path); }

void SetupDriver::ClickOK() { ClickSpot(fSetup, kOK); }
void SetupDriver::ClickCancel(int button) { ClickSpot(fSetup, kCancel, button); }
void SetupDriver::ClickAbout() { ClickSpot(fSetup, kAbout); }
void SetupDriver::ClickBrowseInput() { ClickSpot(fSetup, kBrowseInput); }
void SetupDriver::ClickBrowseOutput() { ClickSpot(fSetup, kBrowseOutput); }
bool
SetupDriver::CancelUntilEnded(Process& app, double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	do {
		ClickCancel();
		if (app.Wait(1))
			return true;
	} while (MonotonicSeconds() < deadline);
	return false;
}

void SetupDriver::ClickOptimize() { ClickSpot(fSetup, kOptimize); }
void SetupDriver::ClickLeaveSources() { ClickSpot(fSetup, kLeaveSources); }

void
SetupDriver::PressReturn()
{
	fInput->Focus(fSetup);
	fInput->Key("Return");
}

std::string
SetupDriver::WaitForProgress(double seconds)
{
	return fInput->WaitForWindow(kProgressTitle, seconds);
}

bool
SetupDriver::CloseProgress(const std::string& window, const char* keys, double seconds)
{
	double deadline = MonotonicSeconds() + seconds;
	while (MonotonicSeconds() < deadline) {
		if (keys != nullptr) {
			fInput->Focus(window);
			fInput->Key(keys);
		} else {
			ClickSpot(window, kClose);
		}
		if (fInput->WaitForNoWindow(kProgressTitle, 0.25))
			return true;
	}
	return false;
}

std::string
SetupDriver::StartBuild(const std::string& input, const std::string& output)
{
	TypeInput(input);
	TypeOutput(output);
	ClickOK();
	return WaitForProgress();
}

std::string
SetupDriver::Build(const std::string& input, const std::string& output)
{
	if (fSetup.empty() && !WaitForSetup())
		return "the \"Compiler Setup\" window did not appear";
	std::string progress = StartBuild(input, output);
	if (progress.empty())
		return "OK opened no \"Compiler\" window";
	if (!CloseProgress(progress))
		return "the \"Compiler\" window's Close button never closed it";
	if (!Exists(output))
		return "the build left no executable at " + output;
	return "";
}

}
