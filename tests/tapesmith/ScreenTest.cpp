// SPDX-License-Identifier: MIT
// The real tapesmith binary on screens unlike the usual large 24-bit one:
// other depths and visual classes, a display it cannot draw on, no font
// configured, and screens smaller than its window. Each case starts an Xvfb
// of its own.

#include <SetupDriver.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <climits>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace xsession;

namespace {

// The app on a display, with its files in a scratch folder of its own.
class App {
public:
	App(const std::string& display, const ScratchFolder& scratch, const Environment& more = {})
		:
		fDriver(display)
	{
		Environment environment = {{"DISPLAY", display},
			{"TAPESMITH_BOOT", scratch.Path() + "/boot"}, {"HOME", scratch.Path()},
			{"NO_AT_BRIDGE", "1"}};
		environment.insert(environment.end(), more.begin(), more.end());
		fProcess = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH},
			environment, scratch.Path());
	}

	SetupDriver& Driver() { return fDriver; }
	Process& Program() { return *fProcess; }

	/// Cancel ends the app with status 0.
	void Quit()
	{
		fDriver.ClickCancel();
		EXPECT_TRUE(fProcess->Wait(20)) << "tapesmith did not end after Cancel";
		EXPECT_EQ(fProcess->ExitStatus(), 0) << fProcess->Errors();
	}

private:
	SetupDriver fDriver;
	std::unique_ptr<Process> fProcess;
};

struct Color {
	int red, green, blue;
};

// How many pixels of the image, or of its rows top to bottom and columns left
// to right, pass the test.
int32_t
CountPixels(const Image& image, const std::function<bool(Color)>& test, int left = 0,
	int top = 0, int right = INT_MAX, int bottom = INT_MAX)
{
	int32_t count = 0;
	for (int y = top; y < std::min(bottom, image.height); y++) {
		for (int x = left; x < std::min(right, image.width); x++) {
			size_t i = ((size_t)y * image.width + x) * 3;
			if (test({(unsigned char)image.rgb[i], (unsigned char)image.rgb[i + 1],
					(unsigned char)image.rgb[i + 2]}))
				count++;
		}
	}
	return count;
}

bool
IsDark(Color color)
{
	return color.red + color.green + color.blue < 150;
}

bool
Near(Color color, Color wanted, int tolerance)
{
	return abs(color.red - wanted.red) <= tolerance && abs(color.green - wanted.green) <= tolerance
		&& abs(color.blue - wanted.blue) <= tolerance;
}

// What the setup window must show however the display draws it: mostly its
// grey panel, the white of two fields, and the text of the first label,
// where nothing else is drawn. Waits for it, as the window may be on screen
// before it is drawn.
void
ExpectSetupWindowDrawn(App& app, int tolerance)
{
	int32_t all = 0, panel = 0, white = 0, label = 0;
	double deadline = MonotonicSeconds() + 10;
	do {
		Image image;
		ASSERT_TRUE(app.Driver().Keys().Snapshot(app.Driver().SetupWindow(), &image))
			<< "import could not read the setup window";
		all = image.width * image.height;
		panel = CountPixels(image, [&](Color c) { return Near(c, {216, 216, 216}, tolerance); });
		white = CountPixels(image, [&](Color c) { return Near(c, {255, 255, 255}, tolerance); });
		label = CountPixels(image, IsDark, 14, 32, 110, 47);
	} while ((panel <= all / 2 || label <= 40) && MonotonicSeconds() < deadline);
	EXPECT_GT(panel, all / 2) << "the panel is not grey";
	EXPECT_GT(white, 2 * 150 * 15) << "the fields are not white";
	EXPECT_GT(label, 40) << "the label \"BF Source Input:\" is not drawn";
}

}	// namespace

TEST(ScreenTest, TheSetupWindowIsDrawnOnEveryDepthAndVisualClass)
{
	struct Case {
		const char* name;
		int depth;
		std::vector<std::string> options;
		int tolerance;	// what the display's colours allow
	};
	const Case cases[] = {
		{"16-bit TrueColor", 16, {}, 8},
		{"30-bit TrueColor", 30, {}, 1},
		{"8-bit PseudoColor", 8, {"-cc", "3"}, 4},
		// A fixed map of 3 bits of red and green and 2 of blue.
		{"8-bit StaticColor", 8, {"-cc", "2"}, 40},
		{"8-bit GrayScale", 8, {"-cc", "1"}, 4},
		{"8-bit StaticGray", 8, {"-cc", "0"}, 2},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		XvfbServer server(640, 480, c.depth, c.options);
		ASSERT_TRUE(server.Ready()) << server.Problem();
		ScratchFolder scratch;
		App app(server.Name(), scratch);
		ASSERT_TRUE(app.Driver().WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
			<< app.Program().Errors();
		ExpectSetupWindowDrawn(app, c.tolerance);
		app.Quit();
		EXPECT_EQ(app.Program().Errors(), "");
	}
}

TEST(ScreenTest, ADisplayTheKitCannotDrawOnIsRefusedInOneSentence)
{
	XvfbServer server(640, 480, 24, {"-cc", "5"});
	ASSERT_TRUE(server.Ready()) << server.Problem();
	ScratchFolder scratch;
	App app(server.Name(), scratch);
	ASSERT_TRUE(app.Program().Wait(20)) << "tapesmith kept running on a DirectColor display";
	EXPECT_EQ(app.Program().ExitStatus(), 1);
	EXPECT_EQ(app.Program().Errors(), "tapesmith: cannot draw on display " + server.Name()
		+ ", whose default visual (DirectColor, 24 bits) is neither TrueColor nor a colour map"
		" of at most 256 cells\n");
}

TEST(ScreenTest, WithNoFontConfiguredTheAppSaysSoOnceAndDrawsWithTheFallback)
{
	XvfbServer server(640, 480);
	ASSERT_TRUE(server.Ready()) << server.Problem();
	ScratchFolder scratch;
	WriteFile(scratch / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
	App app(server.Name(), scratch, {{"FONTCONFIG_FILE", scratch / "fonts.conf"}});
	ASSERT_TRUE(app.Driver().WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
		<< app.Program().Errors();
	ExpectSetupWindowDrawn(app, 0);
	// Another window draws text too; nothing more is said.
	app.Driver().ClickAbout();
	EXPECT_NE(app.Driver().Keys().WaitForWindow(kAboutTitle), "") << "About showed no alert";
	app.Driver().Keys().Key("Return");
	EXPECT_TRUE(app.Driver().Keys().WaitForNoWindow(kAboutTitle));
	app.Quit();
	EXPECT_EQ(app.Program().Errors(), "tapesmith: no usable font is configured; drawing text"
		" with fontconfig's fallback fonts from /usr/share/fonts\n");
}

namespace {

// The numbers in what a command prints after the first occurrence of label.
std::vector<int>
NumbersAfter(const std::string& text, const std::string& label)
{
	std::vector<int> numbers;
	size_t at = text.find(label);
	if (at == std::string::npos)
		return numbers;
	const char* p = text.c_str() + at + label.size();
	while (*p != '\0' && *p != '\n') {
		if (isdigit((unsigned char)*p) || (*p == '-' && isdigit((unsigned char)p[1]))) {
			char* end;
			numbers.push_back((int)strtol(p, &end, 10));
			p = end;
		} else
			p++;
	}
	return numbers;
}

}	// namespace

TEST(ScreenTest, AWindowLargerThanTheWorkAreaKeepsItsTopLeftCornerInIt)
{
	struct Case {
		int width, height;
		bool windowManager;
		const char* workArea;	// set on the root window as a desktop's panel would
	};
	const Case cases[] = {{320, 240, false, ""}, {640, 480, false, ""}, {320, 240, true, ""},
		{640, 480, true, ""}, {320, 240, false, "10, 24, 300, 200"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height)
			+ (c.windowManager ? " under openbox" : " without a window manager"));
		XvfbServer server(c.width, c.height);
		ASSERT_TRUE(server.Ready()) << server.Problem();
		std::unique_ptr<WindowManager> manager;
		if (c.windowManager) {
			manager = std::make_unique<WindowManager>(server.Name());
			ASSERT_TRUE(manager->Ready()) << "openbox did not start";
		}
		if (c.workArea[0] != '\0') {
			int status;
			RunOnDisplay({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
				c.workArea}, server.Name(), 10, &status);
			ASSERT_EQ(status, 0) << "xprop could not set the work area";
		}
		ScratchFolder scratch;
		App app(server.Name(), scratch);
		ASSERT_TRUE(app.Driver().WaitForSetup()) << "the \"Compiler Setup\" window did not appear; "
			<< app.Program().Errors();
		std::string window = app.Driver().SetupWindow();
		std::string info = RunOnDisplay({"xwininfo", "-id", window}, server.Name());
		int x = NumbersAfter(info, "Absolute upper-left X:").at(0);
		int y = NumbersAfter(info, "Absolute upper-left Y:").at(0);
		int width = NumbersAfter(info, "Width:").at(0);
		int height = NumbersAfter(info, "Height:").at(0);
		// Left, right, top and bottom of the window manager's frame.
		std::vector<int> frame = NumbersAfter(RunOnDisplay({"xprop", "-id", window,
			"_NET_FRAME_EXTENTS"}, server.Name()), "=");
		frame.resize(4, 0);
		if (c.workArea[0] != '\0') {
			EXPECT_EQ(x, NumbersAfter(c.workArea, "").at(0));
			EXPECT_EQ(y, NumbersAfter(c.workArea, "").at(1));
		} else if (width > c.width || height > c.height) {
			EXPECT_GE(x - frame[0], 0) << "the frame's left edge is off the screen";
			EXPECT_GE(y - frame[2], 0) << "the title bar is off the screen";
			EXPECT_LT(x, c.width / 4);
			EXPECT_LT(y, c.height / 4);
			// Cancel is off the screen: the app goes with its Process.
		} else {
			// Centred across, 100 pixels down, as the setup window places itself.
			EXPECT_NEAR(x, (c.width - width) / 2, 1);
			EXPECT_EQ(y, 100);
			app.Quit();
		}
	}
}
