// SPDX-License-Identifier: MIT
// Windows on a real X server, in programs that carry the application's
// resources: the window manager must find the large icon in _NET_WM_ICON.

#include "AppResources.h"
#include "TestSupport.h"
#include "XSession.h"

#include <AppSignature.h>
#include <Application.h>
#include <ColorMap.h>
#include <Harness.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Shows a window from this test's own BApplication and one from a separate tapesmith process, and
// checks that each carries the expected 32 by 32 icon, pixel for pixel. The expected pixels are
// CMAP8 bytes, read from a file or from the program's ICON resource. WindowIconProperty asks
// xdotool and xprop what the X server holds, and ExpectIcon converts the bytes to ARGB and
// compares.
class PrivateDisplay : public testing::Environment {
public:
	void SetUp() override
	{
		std::string error;
		if (!harness::StartDisplay(&error))
			FAIL() << error;
	}
};

// GoogleTest takes ownership of the environment; this initialiser registers it before main runs
// the tests.
const testing::Environment* const kDisplay
	= testing::AddGlobalTestEnvironment(new PrivateDisplay);

// The cardinals of the window's _NET_WM_ICON as xprop prints them in decimal.
std::vector<unsigned long>
WindowIconProperty(const std::string& title)
{
	std::vector<unsigned long> values;
	// The title goes into a regular expression, anchored so that longer titles do not match.
	ProgramRun search = RunProgram({ "xdotool", "search", "--name", "^" + title + "$" }, "", 10);
	std::istringstream ids(search.output);
	std::string id;
	if (!(ids >> id)) {
		ADD_FAILURE() << "no X window is titled \"" << title << "\": " << search.errorOutput;
		return values;
	}
	ProgramRun property = RunProgram({ "xprop", "-id", id, "-notype", "-f", "_NET_WM_ICON", "32c",
		"_NET_WM_ICON" }, "", 10);
	size_t equals = property.output.find('=');
	if (property.exitStatus != 0 || equals == std::string::npos) {
		ADD_FAILURE() << "xprop cannot read _NET_WM_ICON: " << property.output
			<< property.errorOutput;
		return values;
	}
	std::istringstream numbers(property.output.substr(equals + 1));
	unsigned long value;
	char comma;
	// After the last number no comma can be read, which fails the stream and ends the loop: "32,
	// 32, 7" gives three values.
	while (numbers >> value) {
		values.push_back(value);
		numbers >> comma;
	}
	return values;
}

// Compares the property with the CMAP8 icon as the window manager sees it.
void
ExpectIcon(const std::vector<unsigned long>& property, const std::string& pixels)
{
	// Stops here on an empty property, before it is indexed; a full icon has 2 + 1024 values.
	ASSERT_EQ(property.size(), 2 + pixels.size());
	EXPECT_EQ(property[0], 32u);
	EXPECT_EQ(property[1], 32u);
	int wrong = 0;
	for (size_t i = 0; i < pixels.size(); i++) {
		// Without the cast, a byte above 127 could become a negative index where char is signed.
		const rgb_color& colour = system_colors()->color_list[uint8(pixels[i])];
		// Opaque red, for example, becomes 0xffff0000.
		unsigned long argb = (unsigned long)colour.alpha << 24 | colour.red << 16
			| colour.green << 8 | colour.blue;
		wrong += property[2 + i] == argb ? 0 : 1;
	}
	EXPECT_EQ(wrong, 0) << "pixels of _NET_WM_ICON differ from the ICON resource";
}

TEST(WindowIcon, EveryWindowShowsTheLargeIconFromTheResources)
{
	BApplication* app = new BApplication(kAppSignature);
	harness::AppRunner runner;
	const char* title = "tapesmith icon probe";
	BWindow* window = new BWindow(BRect(50, 50, 250, 150), title, B_TITLED_WINDOW, 0);
	window->Show();
	ASSERT_TRUE(harness::WaitUntilOnScreen(window)) << "the window never appeared";

	ExpectIcon(WindowIconProperty(title), ReadFile(std::string(ICON_DIR) + "/large.cmap8"));

	ASSERT_TRUE(window->Lock());
	window->Quit();
	EXPECT_TRUE(runner.Stop());
	delete app;
}

TEST(WindowIcon, TheApplicationsSetupWindowShowsItsOwnIcon)
{
	// Declared before the process, so the folder is destroyed after it.
	ScratchFolder boot;
	Process tapesmith({ TAPESMITH_PATH }, { { "TAPESMITH_BOOT", boot.Path() } });
	xsession::Input input(getenv("DISPLAY"));
	ASSERT_NE(input.WaitForWindow("Compiler Setup"), "")
		<< "tapesmith showed no setup window: " << tapesmith.Errors();

	ExpectIcon(WindowIconProperty("Compiler Setup"),
		ResourceData(TAPESMITH_PATH, 'ICON', 101));
}

}	// namespace
