// SPDX-License-Identifier: MIT
// The real tapesmith binary as a Wayland client of compositors that draw no
// frames, headless: the windows draw their own. Weston offers no virtual
// input, so there the tests look at its screenshots: the frame above content
// that is what the window shows under sway. mutter shows no pictures without
// PipeWire but takes clicks: there the close box is clicked.

#include <Files.h>
#include <Process.h>
#include <Program.h>
#include <ScratchFolder.h>
#include <MutterSession.h>
#include <PpmImage.h>
#include <WestonSession.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <set>

using wsession::MutterServer;
using wsession::WestonServer;
using xsession::Image;

namespace {

// The setup window's content, in layout pixels.
const int kSetupWidth = 326;
const int kSetupHeight = 283;
// libdecor's title bar, in layout pixels.
const int kTitleBarHeight = 24;

bool
ReadPicture(const std::string& path, Image* image)
{
	ProgramRun run = RunProgram({"convert", path, "ppm:-"});
	return run.exitStatus == 0 && wsession::ReadPpm(run.output, image);
}

class WaylandFrame : public testing::TestWithParam<int> {
protected:
	void SetUp() override
	{
		std::string unavailable = WestonServer::Unavailable();
		if (!unavailable.empty())
			GTEST_SKIP() << "weston cannot run here: " << unavailable;
		fServer = std::make_unique<WestonServer>(1024 * GetParam(), 768 * GetParam(),
			GetParam());
		ASSERT_TRUE(fServer->Ready()) << fServer->Problem();
		mkdir((fScratch.Path() + "/boot").c_str(), 0700);
		Environment environment = fServer->ClientEnvironment();
		environment.insert(environment.end(), {{"TAPESMITH_BOOT", fScratch.Path() + "/boot"},
			{"HOME", fScratch.Path()}, {"NO_AT_BRIDGE", "1"}});
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH}, environment,
			fScratch.Path());
	}

	std::unique_ptr<WestonServer> fServer;
	ScratchFolder fScratch;
	std::unique_ptr<Process> fApp;
};

// The setup window has a title bar above its content, as wide as it and
// drawn at the output's scale; the content is the window's own size, and at
// scale 1 it is the picture taken under sway, but for the source field,
// which shows the keyboard there and none here (weston's headless seat has
// no keyboard). The app ends as it should when told to.
TEST_P(WaylandFrame, SetupWindowShowsItsContentBelowATitleBar)
{
	const int scale = GetParam();
	Image output;
	WestonServer::Bounds window;
	std::string problem;
	ASSERT_TRUE(fServer->WaitForStillWindow(&output, &window, &problem))
		<< problem << "; " << fApp->Errors();
	EXPECT_EQ(window.width, kSetupWidth * scale);
	ASSERT_EQ(window.height, (kSetupHeight + kTitleBarHeight) * scale)
		<< "the window is not its content and a title bar above it";

	// The title bar: a dark band with the title and the buttons on it.
	std::set<unsigned> barColours;
	for (int y = window.y; y < window.y + kTitleBarHeight * scale; y++) {
		for (int x = window.x; x < window.x + window.width; x++)
			barColours.insert(output.Pixel(x, y));
	}
	EXPECT_GT(barColours.size(), 4u) << "the title bar shows no title and no buttons";
	// Drawn at the output's scale, not enlarged by the compositor: some
	// square of scale x scale pixels is not of one colour.
	bool sharp = scale == 1;
	for (int y = window.y; !sharp && y < window.y + kTitleBarHeight * scale; y += scale) {
		for (int x = window.x; !sharp && x + scale <= window.x + window.width; x += scale) {
			for (int dy = 0; dy < scale; dy++) {
				for (int dx = 0; dx < scale; dx++)
					sharp |= output.Pixel(x + dx, y + dy) != output.Pixel(x, y);
			}
		}
	}
	EXPECT_TRUE(sharp) << "the title bar was drawn at scale 1 and enlarged";

	if (scale == 1) {
		Image sway;
		ASSERT_TRUE(ReadPicture(DOCS_PATH "/wayland/setup-window.png", &sway));
		ASSERT_EQ(sway.width, kSetupWidth);
		ASSERT_EQ(sway.height, kSetupHeight);
		int contentTop = window.y + kTitleBarHeight;
		// The source field's box, and no more.
		int outside = 0;
		std::string first;
		for (int y = 0; y < sway.height; y++) {
			for (int x = 0; x < sway.width; x++) {
				bool inField = x >= 120 && x <= 314 && y >= 24 && y <= 54;
				if (inField || sway.Pixel(x, y) == output.Pixel(window.x + x, contentTop + y))
					continue;
				if (outside++ == 0)
					first = std::to_string(x) + ", " + std::to_string(y);
			}
		}
		EXPECT_EQ(outside, 0) << "the content differs from sway's, first at " << first;
	}

	kill(fApp->Pid(), SIGTERM);
	ASSERT_TRUE(fApp->Wait(10)) << "tapesmith did not end after SIGTERM";
	EXPECT_EQ(fApp->ExitStatus(), 128 + SIGTERM) << fApp->Errors();
	EXPECT_EQ(fApp->Errors(), "tapesmith: ended by SIGTERM.\n");
}

// On mutter the setup window opens in the middle of the monitor; a press on
// its title bar leaves it be, and a click on its close box ends the app as
// the close box does on X: at once, with 0 and nothing said.
TEST(WaylandFrameOnMutter, TheCloseBoxEndsTheApp)
{
	std::string unavailable = MutterServer::Unavailable();
	if (!unavailable.empty())
		GTEST_SKIP() << "mutter cannot run here: " << unavailable;
	const int width = 1024;
	const int height = 768;
	MutterServer server(width, height);
	ASSERT_TRUE(server.Ready()) << server.Problem();
	ScratchFolder scratch;
	mkdir((scratch.Path() + "/boot").c_str(), 0700);
	Environment environment = server.ClientEnvironment();
	environment.insert(environment.end(), {{"TAPESMITH_BOOT", scratch.Path() + "/boot"},
		{"HOME", scratch.Path()}, {"NO_AT_BRIDGE", "1"}});
	Process app({TAPESMITH_PATH}, environment, scratch.Path());

	// The window with its title bar, centred; the close box is the title
	// bar's last button.
	int left = (width - kSetupWidth) / 2;
	int top = (height - kSetupHeight - kTitleBarHeight) / 2;
	int barMiddle = top + kTitleBarHeight / 2;
	std::string problem;
	Pause(2);
	for (int press = 0; press < 3; press++)
		ASSERT_TRUE(server.Click(left + kSetupWidth / 3, barMiddle, &problem)) << problem;
	ASSERT_TRUE(app.Running()) << "a press on the title bar ended the app; " << app.Errors();

	double deadline = MonotonicSeconds() + 15;
	while (app.Running() && MonotonicSeconds() < deadline) {
		ASSERT_TRUE(server.Click(left + kSetupWidth - 16, barMiddle, &problem)) << problem;
		app.Wait(0.5);
	}
	ASSERT_TRUE(app.Wait(5)) << "tapesmith did not end after clicks on its close box; "
		<< app.Errors();
	EXPECT_EQ(app.ExitStatus(), 0) << app.Errors();
	EXPECT_EQ(app.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandFrame, testing::Values(1, 2),
	[](const testing::TestParamInfo<int>& info) {
		return "Scale" + std::to_string(info.param);
	});

}	// namespace
