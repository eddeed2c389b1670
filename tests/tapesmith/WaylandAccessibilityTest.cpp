// SPDX-License-Identifier: MIT
// The real tapesmith binary as a screen reader finds it on a Wayland
// desktop: a native client of a private headless sway, with a session bus
// and at-spi2-core's accessibility bus and registry of its own, read and
// driven through libatspi as on X, and clicked with the compositor's pointer
// where its extents say.

#include <AtspiClient.h>
#include <SetupDriver.h>
#include <SwaySession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using namespace xsession;

namespace {

// Wayland tells a client nothing of where its windows are: what counts
// from the window (AT-SPI's WINDOW coordinates) is exact, in the
// compositor's logical pixels at every scale, and the screen's coordinates
// are where the app placed the window, which the compositor need not have
// followed.
class WaylandAccessibility : public testing::TestWithParam<int> {
protected:
	static void SetUpTestSuite()
	{
		sRuntime = new ScratchFolder;
		chmod(sRuntime->Path().c_str(), 0700);
		sBus = new AccessibilityBus("", sRuntime->Path());
		if (!sBus->Ready())
			return;
		setenv("DBUS_SESSION_BUS_ADDRESS", sBus->SessionAddress().c_str(), 1);
		unsetenv("AT_SPI_BUS_ADDRESS");
		atspi_init();
	}

	static void TearDownTestSuite()
	{
		delete sBus;
		delete sRuntime;
	}

	void SetUp() override
	{
		ASSERT_TRUE(sBus->Ready()) << sBus->Problem();
		std::string unavailable = wsession::SwayServer::Unavailable();
		ASSERT_EQ(unavailable, "") << "sway cannot run here";
		fServer = std::make_unique<wsession::SwayServer>(1024 * GetParam(), 768 * GetParam(),
			GetParam());
		ASSERT_TRUE(fServer->Ready()) << fServer->Problem();
		fInput = std::make_unique<wsession::SwayInput>(*fServer);
		for (const char* folder : {"/boot", "/boot/home", "/bin"})
			mkdir((fScratch.Path() + folder).c_str(), 0700);
	}

	void TearDown() override
	{
		if (fApp != nullptr && fApp->Running()) {
			fApp->Kill();
			fApp->Wait(10);
		}
	}

	void Start()
	{
		const char* path = getenv("PATH");
		Environment environment = fServer->ClientEnvironment();
		environment.insert(environment.end(), {{"TAPESMITH_BOOT", fScratch.Path() + "/boot"},
			{"HOME", fScratch.Path()}, {"AT_SPI_BUS_ADDRESS", "\x01"},
			{"DBUS_SESSION_BUS_ADDRESS", sBus->SessionAddress()},
			{"PATH", fScratch.Path() + "/bin:" + (path != NULL ? path : "/usr/bin:/bin")}});
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH}, environment,
			fScratch.Path());
		ASSERT_TRUE(WaitUntil([this] {
			fApplication = ApplicationOf(fApp->Pid());
			return (bool)fApplication;
		})) << "tapesmith did not appear in the accessibility registry; " << fApp->Errors();
		ASSERT_TRUE(WaitUntil([this] {
			fSetup = Find(fApplication, ATSPI_ROLE_FRAME, kSetupTitle);
			return fSetup && HasState(fSetup, ATSPI_STATE_ACTIVE);
		})) << "no active \"Compiler Setup\" frame";
		fWindow = fInput->WaitForWindow(kSetupTitle);
		ASSERT_NE(fWindow, "") << "sway shows no \"Compiler Setup\" window";
	}

	Object Control(AtspiRole role, const std::string& name)
	{
		Object control = Find(fSetup, role, name);
		EXPECT_TRUE(control) << "no " << TakeString(atspi_role_get_name(role)) << " \"" << name
			<< "\" in the setup window";
		return control;
	}

	static ScratchFolder* sRuntime;
	static AccessibilityBus* sBus;
	std::unique_ptr<wsession::SwayServer> fServer;
	std::unique_ptr<wsession::SwayInput> fInput;
	ScratchFolder fScratch;
	std::unique_ptr<Process> fApp;
	Object fApplication;
	Object fSetup;
	std::string fWindow;
};

ScratchFolder* WaylandAccessibility::sRuntime = nullptr;
AccessibilityBus* WaylandAccessibility::sBus = nullptr;

// The tree with its roles, names and states, a control's action and the
// field's text work as on X; the frame counts from the window at the size
// sway shows it, and every control lies inside it, the same way in the
// window's and in the screen's coordinates.
TEST_P(WaylandAccessibility, TheTreeTheActionsAndTheTextWorkWithExtentsInTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	EXPECT_EQ(NameOf(fApplication), "tapesmith");
	struct Expected {
		AtspiRole role;
		const char* name;
		std::vector<AtspiStateType> present;
		std::vector<AtspiStateType> absent;
	};
	const Expected kControls[] = {
		{ATSPI_ROLE_ENTRY, "BF Source Input:", {ATSPI_STATE_FOCUSED, ATSPI_STATE_EDITABLE}, {}},
		{ATSPI_ROLE_ENTRY, "Binary Output:", {ATSPI_STATE_EDITABLE}, {ATSPI_STATE_FOCUSED}},
		{ATSPI_ROLE_CHECK_BOX, "Optimize", {ATSPI_STATE_CHECKED}, {}},
		{ATSPI_ROLE_CHECK_BOX, "Leave C Sources", {ATSPI_STATE_FOCUSABLE}, {ATSPI_STATE_CHECKED}},
		{ATSPI_ROLE_PUSH_BUTTON, "OK", {ATSPI_STATE_IS_DEFAULT}, {}},
		{ATSPI_ROLE_PUSH_BUTTON, "Cancel", {ATSPI_STATE_SHOWING}, {ATSPI_STATE_IS_DEFAULT}},
	};
	int left, top, width, height;
	ASSERT_TRUE(fInput->Geometry(fWindow, &left, &top, &width, &height));
	AtspiRect frame = ExtentsOf(fSetup, ATSPI_COORD_TYPE_WINDOW);
	EXPECT_EQ(frame.x, 0);
	EXPECT_EQ(frame.y, 0);
	EXPECT_EQ(frame.width, width) << "not the width sway shows, in its logical pixels";
	EXPECT_EQ(frame.height, height);
	AtspiRect onScreen = ExtentsOf(fSetup);
	for (const Expected& expected : kControls) {
		SCOPED_TRACE(std::string(expected.name) + " as " + TakeString(atspi_role_get_name(
			expected.role)));
		Object control = Control(expected.role, expected.name);
		if (!control)
			continue;
		for (AtspiStateType state : expected.present)
			EXPECT_TRUE(HasState(control, state)) << "lacks state " << state;
		for (AtspiStateType state : expected.absent)
			EXPECT_FALSE(HasState(control, state)) << "has state " << state;
		AtspiRect extents = ExtentsOf(control, ATSPI_COORD_TYPE_WINDOW);
		EXPECT_GT(extents.width, 0);
		EXPECT_GE(extents.x, 0);
		EXPECT_GE(extents.y, 0);
		EXPECT_LE(extents.x + extents.width, width);
		EXPECT_LE(extents.y + extents.height, height);
		AtspiRect screen = ExtentsOf(control);
		EXPECT_EQ(screen.x - extents.x, onScreen.x) << "the screen's coordinates disagree";
		EXPECT_EQ(screen.y - extents.y, onScreen.y) << "the screen's coordinates disagree";
	}

	Object box = Control(ATSPI_ROLE_CHECK_BOX, "Leave C Sources");
	ASSERT_TRUE(DoAction(box, "toggle"));
	EXPECT_TRUE(WaitUntil([&] { return HasState(box, ATSPI_STATE_CHECKED); }))
		<< "its action did not check \"Leave C Sources\"";
	// Set through the bus, then typed on with the compositor's keys.
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field.Get());
	ASSERT_NE(editable, nullptr);
	EXPECT_TRUE(atspi_editable_text_set_text_contents(editable, "/tmp/\u00e9t\u00e9", NULL));
	g_object_unref(editable);
	EXPECT_TRUE(WaitUntil([&] { return TextOf(field) == "/tmp/\u00e9t\u00e9"; }))
		<< "the field holds \"" << TextOf(field) << "\"";
	ASSERT_TRUE(fInput->WaitForFocus(fWindow));
	fInput->Key("End");
	fInput->Type("/x");
	EXPECT_TRUE(WaitUntil([&] { return TextOf(field) == "/tmp/\u00e9t\u00e9/x"; }))
		<< "the field holds \"" << TextOf(field) << "\"";
}

// A click where a control's extents in the window say it is, in the
// compositor's pixels, lands on it: the boxes toggle, the fields take the
// keyboard, Cancel ends the app.
TEST_P(WaylandAccessibility, AClickAtTheMiddleOfAControlsExtentsActsOnIt)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	auto clickMiddle = [&](const Object& control) {
		AtspiRect extents = ExtentsOf(control, ATSPI_COORD_TYPE_WINDOW);
		fInput->Click(fWindow, extents.x + extents.width / 2, extents.y + extents.height / 2);
	};
	EXPECT_EQ(ClicksOnBoxesAndFieldsThatDidNothing(fSetup, clickMiddle), "");
	clickMiddle(Control(ATSPI_ROLE_PUSH_BUTTON, "Cancel"));
	EXPECT_TRUE(fApp->Wait(20)) << "the click on Cancel did not end the app";
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandAccessibility, testing::Values(1, 2),
	[](const testing::TestParamInfo<int>& info) {
		return "Scale" + std::to_string(info.param);
	});

}	// namespace
