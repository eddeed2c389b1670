// SPDX-License-Identifier: MIT
// The real tapesmith binary on screens unlike the usual 24-bit one: other
// depths and visual classes, a display it cannot draw on, and no font
// configured. Each case starts an Xvfb of its own.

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
		{"8-bit PseudoColor", 8, {"-cc", "3"}, 12},
		// A fixed map of 3 bits of red and green and 2 of blue.
		{"8-bit StaticColor", 8, {"-cc", "2"}, 40},
		{"8-bit StaticGray", 8, {"-cc", "0"}, 4},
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
