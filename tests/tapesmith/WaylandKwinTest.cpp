// SPDX-License-Identifier: MIT
// The real tapesmith binary as a native Wayland client of a private KWin on
// its virtual backend: at fractional scales, where KWin names each surface
// its scale in 120ths and the app draws its buffers at that scale, and with
// the frames KWin draws, driven through its windows with KWin's fake input.

#include <FrameLines.h>
#include <KwinSession.h>
#include <SetupDriver.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

using namespace xsession;
using wsession::KwinInput;
using wsession::KwinServer;

namespace {

// The setup window's size in its layout's pixels.
const int kSetupWidth = 326;
const int kSetupHeight = 283;

class KwinDesktop {
public:
	/// A desktop of width x height layout pixels at scale.
	explicit KwinDesktop(double scale, int width = 1024, int height = 768)
		:
		fServer(std::make_unique<KwinServer>((int)std::lround(width * scale),
			(int)std::lround(height * scale), scale))
	{
		if (!fServer->Ready())
			return;
		fInput = new KwinInput(*fServer);
		// Positions are the layout's pixels on Wayland, whatever the scale.
		fDriver = std::make_unique<SetupDriver>(std::unique_ptr<Input>(fInput), 1);
	}

	const KwinServer& Server() const { return *fServer; }
	KwinInput& Windows() { return *fInput; }
	SetupDriver& Driver() { return *fDriver; }
	Process& App() { return *fApp; }
	const std::string& Scratch() const { return fScratch.Path(); }

	// Starts the app; false, with its errors in *problem, if its setup
	// window did not appear.
	bool Start(std::string* problem)
	{
		Environment environment = fServer->ClientEnvironment();
		environment.insert(environment.end(), {{"TAPESMITH_BOOT", fScratch.Path() + "/boot"},
			{"HOME", fScratch.Path()}, {"NO_AT_BRIDGE", "1"}});
		mkdir((fScratch.Path() + "/boot").c_str(), 0700);
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH}, environment,
			fScratch.Path());
		if (fDriver->WaitForSetup())
			return true;
		*problem = fApp->Errors();
		return false;
	}

	KwinInput::View ViewOf(const std::string& id)
	{
		for (const KwinInput::View& view : fInput->Views()) {
			if (view.id == id)
				return view;
		}
		return KwinInput::View();
	}

	// The window's pixels once two pictures in a row agree: it may show a
	// moment before it is drawn at the scale KWin names for it.
	bool SettledPicture(const std::string& window, Image* image)
	{
		Image previous;
		for (int attempt = 0; attempt < 50; attempt++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			if (!fInput->Snapshot(window, image))
				return false;
			if (image->Contains(216, 216, 216) && image->width == previous.width
					&& image->rgb == previous.rgb)
				return true;
			previous = *image;
		}
		return false;
	}

private:
	std::unique_ptr<KwinServer> fServer;
	KwinInput* fInput = nullptr;
	std::unique_ptr<SetupDriver> fDriver;
	ScratchFolder fScratch;
	std::unique_ptr<Process> fApp;
};

class WaylandKwin : public testing::Test {
protected:
	void SetUp() override
	{
		std::string unavailable = KwinServer::Unavailable();
		if (!unavailable.empty())
			GTEST_SKIP() << "KWin cannot run here: " << unavailable;
	}
};

// At 1.25, 1.5 and 1.75 the setup window keeps its layout's size on the
// desktop, with KWin's title bar above, and every frame line on screen is in
// one of the colours it has at scale 1: none blurred into the panel, as a
// window drawn at another scale and stretched by the compositor to the
// fraction would be.
TEST_F(WaylandKwin, AtAFractionalScaleTheSetupWindowIsDrawnAtThatScaleWithSharpLines)
{
	std::set<int> colours;
	for (double scale : {1.0, 1.25, 1.5, 1.75}) {
		SCOPED_TRACE(scale);
		KwinDesktop desktop(scale);
		ASSERT_TRUE(desktop.Server().Ready()) << desktop.Server().Problem();
		std::string problem;
		ASSERT_TRUE(desktop.Start(&problem)) << "the \"Compiler Setup\" window did not appear; "
			<< problem;
		std::string setup = desktop.Driver().SetupWindow();
		// Focused, so that the field's ring is in every picture.
		ASSERT_TRUE(desktop.Windows().WaitForFocus(setup)) << "the setup window got no keyboard";
		KwinInput::View view = desktop.ViewOf(setup);
		EXPECT_EQ(view.width, kSetupWidth);
		EXPECT_EQ(view.height, kSetupHeight);
		EXPECT_GT(view.frameHeight, view.height) << "KWin drew no title bar for the window";
		Image image;
		ASSERT_TRUE(desktop.SettledPicture(setup, &image)) << "the setup window never settled";
		std::vector<std::vector<int>> runs = LongRuns(image, 1);
		if (scale == 1) {
			EXPECT_GT(runs.size(), 20u) << "the window shows hardly any frame lines";
			colours = LineColours(runs);
		}
		for (int colour : LineColours(runs))
			EXPECT_EQ(colours.count(colour), 1u) << "a blurred line of colour " << std::hex << colour;
		desktop.Windows().Key("ctrl+q");
		EXPECT_TRUE(desktop.App().Wait(10)) << "Ctrl+Q did not end the app";
	}
}

// At 1.5, with KWin's frames: the keyboard is in the source field from the
// start, a build typed and clicked through the windows makes a working
// program, and the progress window's Close button and Cancel work with the
// pointer.
TEST_F(WaylandKwin, BuildsAWorkingProgramThroughTheWindows)
{
	KwinDesktop desktop(1.5);
	ASSERT_TRUE(desktop.Server().Ready()) << desktop.Server().Problem();
	std::string problem;
	ASSERT_TRUE(desktop.Start(&problem)) << "the \"Compiler Setup\" window did not appear; "
		<< problem;
	std::string setup = desktop.Driver().SetupWindow();
	ASSERT_TRUE(desktop.Windows().WaitForFocus(setup)) << "the setup window got no keyboard";

	std::string output = desktop.Scratch() + "/hello";
	desktop.Windows().Type(HELLO_BF);
	desktop.Windows().Key("Tab");
	desktop.Windows().Key("Tab");
	desktop.Windows().Type(output);
	desktop.Driver().ClickOK();
	std::string progress = desktop.Driver().WaitForProgress();
	ASSERT_NE(progress, "") << "OK opened no \"Compiler\" window; " << desktop.App().Errors();
	ASSERT_TRUE(desktop.Driver().CloseProgress(progress)) << desktop.App().Errors();
	ProgramRun run = RunProgram({output});
	EXPECT_EQ(run.output, "Hello World!\n");
	ASSERT_TRUE(desktop.Driver().CancelUntilEnded(desktop.App()))
		<< "tapesmith did not end after Cancel";
	EXPECT_EQ(desktop.App().ExitStatus(), 0) << desktop.App().Errors();
}

// Picks Select All, the last row, of the field's menu opened at x, y of the
// setup window: true once the field's text is the primary selection.
bool
PickSelectAll(KwinDesktop& desktop, int x, int y)
{
	desktop.Windows().Click(desktop.Driver().SetupWindow(), x + 40, y + 134);
	std::vector<std::string> client = EnvironmentWith(desktop.Server().ClientEnvironment());
	std::string primary;
	double deadline = MonotonicSeconds() + 10;
	do {
		primary = RunProgram({"wl-paste", "--primary", "--no-newline"}, "", 5, 0,
			&client).output;
	} while (primary != "/typed/in/the/field.bf" && MonotonicSeconds() < deadline);
	return primary == "/typed/in/the/field.bf";
}

// The field's menu is a popup of its own, drawn at the scale KWin names for
// it: at 1.5 its lines are as sharp as at 1, and its Select All works.
TEST_F(WaylandKwin, TheFieldsMenuIsDrawnAtTheFractionalScaleAndWorks)
{
	std::set<int> colours;
	for (double scale : {1.0, 1.5}) {
		SCOPED_TRACE(scale);
		KwinDesktop desktop(scale);
		ASSERT_TRUE(desktop.Server().Ready()) << desktop.Server().Problem();
		std::string problem;
		ASSERT_TRUE(desktop.Start(&problem)) << "the \"Compiler Setup\" window did not appear; "
			<< problem;
		std::string setup = desktop.Driver().SetupWindow();
		ASSERT_TRUE(desktop.Windows().WaitForFocus(setup));
		desktop.Windows().Type("/typed/in/the/field.bf");
		KwinInput::View view = desktop.ViewOf(setup);
		// In the source field.
		int x = view.width / 2 + 50, y = 39;
		desktop.Windows().Click(setup, x, y, 3);
		Image menu, previous;
		bool settled = false;
		for (int attempt = 0; attempt < 50 && !settled; attempt++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			ASSERT_TRUE(desktop.Windows().SnapshotArea(view.x + x, view.y + y, 100, 140, &menu));
			settled = menu.Contains(216, 216, 216) && menu.rgb == previous.rgb;
			previous = menu;
		}
		ASSERT_TRUE(settled) << "the menu never settled";
		std::vector<std::vector<int>> runs = LongRuns(menu, 1);
		if (scale == 1) {
			EXPECT_GT(runs.size(), 4u) << "no menu shows at the pointer";
			colours = LineColours(runs);
		}
		for (int colour : LineColours(runs))
			EXPECT_EQ(colours.count(colour), 1u) << "a blurred line of colour " << std::hex << colour;
		EXPECT_TRUE(PickSelectAll(desktop, x, y)) << "the menu's Select All did not select";
		desktop.Windows().Key("ctrl+q");
		EXPECT_TRUE(desktop.App().Wait(10)) << "Ctrl+Q did not end the app";
	}
}

// The screen the app knows is the desktop's own, in layout pixels, at a
// fractional scale too: on a desktop just taller than the window and its
// menu, the menu opens below the pointer, as there is room for it, rather
// than flipped above as on a screen of the output's pixels over its integer
// scale (2 at 1.5), which would be too short for it.
TEST_F(WaylandKwin, TheMenuKnowsTheDesktopsSizeAtAFractionalScale)
{
	KwinDesktop desktop(1.5, 480, 340);
	ASSERT_TRUE(desktop.Server().Ready()) << desktop.Server().Problem();
	std::string problem;
	ASSERT_TRUE(desktop.Start(&problem)) << "the \"Compiler Setup\" window did not appear; "
		<< problem;
	std::string setup = desktop.Driver().SetupWindow();
	ASSERT_TRUE(desktop.Windows().WaitForFocus(setup));
	desktop.Windows().Type("/typed/in/the/field.bf");
	int x = kSetupWidth / 2 + 50, y = 39;
	desktop.Windows().Click(setup, x, y, 3);
	Pause(0.5);
	EXPECT_TRUE(PickSelectAll(desktop, x, y)) << "the menu did not open below the pointer";
	desktop.Windows().Key("ctrl+q");
	EXPECT_TRUE(desktop.App().Wait(10)) << "Ctrl+Q did not end the app";
}

}
