// SPDX-License-Identifier: MIT
// The real tapesmith binary as a screen reader finds it: on a private Xvfb
// under a window manager, with a private session bus and at-spi2-core's
// accessibility bus and registry, read and driven through the AT-SPI client
// library (libatspi) as assistive tools do. And the app without any of it.

#include <AccessibleDesktop.h>
#include <AtspiClient.h>
#include <SetupDriver.h>
#include <XSession.h>

#include <atspi/atspi.h>
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace xsession;

namespace {

// In the order the rows stand in the progress window, which the expected lists in the build tests
// below follow. RowStates finds a row by its exact label, so a label changed in the app must
// change here too.
const char* const kStageLabels[] = {"Stripping BF Source", "Generating C++ Sources", "Compiling",
	"Stripping Binary", "Mimesetting Binary"};

// Holds its own copies of what was asked of the source and the event, since Received frees the
// AtspiEvent before it returns.
struct Event {
	std::string type;
	std::string sourceName;
	AtspiRole sourceRole;
	int detail1;
	int detail2;
	std::string text;
};

// The events of the given types, from every application, as they arrive.
class EventLog {
public:
	// The listener gets this object's address as its data, so the log must stay where it is until
	// the destructor has run. Events from before the registration are not seen, which is why the
	// tests make the log before the action they watch. A type also brings its more detailed kinds:
	// "object:text-changed" yields "object:text-changed:insert".
	explicit EventLog(const std::vector<std::string>& types)
		:
		fTypes(types),
		fListener(atspi_event_listener_new(Received, this, NULL))
	{
		for (const std::string& type : fTypes)
			atspi_event_listener_register(fListener, type.c_str(), NULL);
	}

	~EventLog()
	{
		// Deregistering comes before the object goes, as a late event would otherwise be handed to
		// Received with a pointer to a log that no longer exists.
		for (const std::string& type : fTypes)
			atspi_event_listener_deregister(fListener, type.c_str(), NULL);
		g_object_unref(fListener);
	}

	/// Waits for an event that matches; false when none came in time.
	bool WaitFor(const std::function<bool(const Event&)>& matches, double seconds = 15)
	{
		// Looks through the whole log on each try, so an event that came before the call counts as
		// well, and a match is not taken out: two waits can be met by the same event. Nothing is
		// said about the order of events, so a test must make its condition narrow enough to tell
		// the one it means.
		return WaitUntil([&] {
			for (const Event& event : fEvents) {
				if (matches(event))
					return true;
			}
			return false;
		}, seconds);
	}

	std::string Summary() const
	{
		// One line an event, such as: object:state-changed:checked from "Leave C Sources" (1, 0,
		// ""). The tests stream it into their failure messages, which are put together when a
		// check has failed.
		std::string summary;
		for (const Event& event : fEvents) {
			summary += event.type + " from \"" + event.sourceName + "\" (" + std::to_string(
				event.detail1) + ", " + std::to_string(event.detail2) + ", \"" + event.text + "\")\n";
		}
		return summary.empty() ? "no events" : summary;
	}

private:
	// libatspi hands the event over to the callback, which has to free it at the end. The name and
	// role are asked for here, while the source is most likely still there; a window that is
	// closing may not answer later.
	static void Received(AtspiEvent* atspiEvent, void* data)
	{
		Event event;
		event.type = atspiEvent->type;
		// The Object gives back a reference when it goes, and so does freeing the event, so the
		// source gets one more here for the Object to own.
		Object source(atspiEvent->source != NULL ? ATSPI_ACCESSIBLE(g_object_ref(atspiEvent->source))
			: NULL);
		event.sourceName = source ? NameOf(source) : "";
		event.sourceRole = source ? RoleOf(source) : ATSPI_ROLE_INVALID;
		event.detail1 = atspiEvent->detail1;
		event.detail2 = atspiEvent->detail2;
		// any_data holds a value whose type depends on the event, and reading it as a string is
		// allowed when it is one. For other events the text stays empty.
		if (G_VALUE_HOLDS_STRING(&atspiEvent->any_data))
			event.text = g_value_get_string(&atspiEvent->any_data);
		// The data is the this pointer the constructor gave to the listener.
		static_cast<EventLog*>(data)->fEvents.push_back(event);
		g_boxed_free(ATSPI_TYPE_EVENT, atspiEvent);
	}

	std::vector<std::string> fTypes;
	AtspiEventListener* fListener;
	std::vector<Event> fEvents;
};

// One desktop serves the whole suite, as atspi_init connects this process to its bus, while
// googletest makes a new fixture for each test and with it a new scratch folder and app. Changes
// to the display itself therefore outlast a test.
class Accessibility : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sDesktop = new AccessibleDesktop;
		// A desktop that did not come up is kept, not reported here: SetUp compares its Problem
		// with "" and so fails each test with the reason. The client library is left alone then,
		// as there is no bus for it.
		if (!sDesktop->Problem().empty())
			return;
		// The client library finds the accessibility bus through the session bus.
		setenv("DBUS_SESSION_BUS_ADDRESS", sDesktop->SessionAddress().c_str(), 1);
		// An address in this variable would be taken ahead of the one found through the session
		// bus and lead the library to another desktop. Both variables have to be settled before
		// atspi_init.
		unsetenv("AT_SPI_BUS_ADDRESS");
		atspi_init();
	}

	static void TearDownTestSuite()
	{
		delete sDesktop;
	}

	void SetUp() override
	{
		// A fatal failure here skips the test's body but not TearDown, which is why that one
		// allows for an app that was not started.
		ASSERT_EQ(sDesktop->Problem(), "");
		// Parents come before children, since mkdir makes one level at a time. FakeTool puts its
		// scripts in /bin, and a build leaves its C++ source in /boot/home.
		for (const char* folder : {"/boot", "/boot/home", "/bin"})
			mkdir((fScratch.Path() + folder).c_str(), 0700);
	}

	void TearDown() override
	{
		// Some tests end with the app already gone, as after Cancel. One that still runs is killed
		// and waited for, so that its window is off the shared display before the next test looks
		// for one of the same title.
		if (fApp != nullptr && fApp->Running()) {
			fApp->Kill();
			fApp->Wait(10);
		}
	}

	// Starts the app and finds it, and its setup window active, in the registry.
	void Start()
	{
		// The assertions below return from Start alone, not from the test, so callers wrap the
		// call in ASSERT_NO_FATAL_FAILURE to stop there as well.
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH},
			sDesktop->AppEnvironment(fScratch), fScratch.Path());
		// The app is looked up by its process id, so another application in the registry cannot be
		// mistaken for it. It registers some time after it starts, hence the wait.
		ASSERT_TRUE(WaitUntil([this] {
			fApplication = ApplicationOf(fApp->Pid());
			return (bool)fApplication;
		})) << "tapesmith did not appear in the accessibility registry; " << fApp->Errors();
		// Being active comes from the window manager and may follow the frame's appearance. The
		// tests that send keys or count activations rely on it having happened.
		ASSERT_TRUE(WaitUntil([this] {
			fSetup = Find(fApplication, ATSPI_ROLE_FRAME, kSetupTitle);
			return fSetup && HasState(fSetup, ATSPI_STATE_ACTIVE);
		})) << "no active \"Compiler Setup\" frame";
	}

	// The setup frame's extents are where the window is on the screen, as the
	// X server says (xdotool's geometry counts a window manager's frame in).
	void ExpectTheFrameWhereTheServerShowsTheWindow()
	{
		Input keys(sDesktop->Display());
		// xwininfo is asked once, when the window is up; its lines look like "Width: 400".
		std::string shown = RunOnDisplay({"xwininfo", "-id", keys.WaitForWindow(kSetupTitle)},
			sDesktop->Display());
		// Takes the number after "name:", with atoi passing over the blanks and stopping at the
		// line's end. The search heeds case, so "Width" does not stop at "Border width". A name
		// that is not there gives -1, which no width or height equals, so the check fails with the
		// whole answer in its message.
		auto number = [&shown](const std::string& name) {
			size_t at = shown.find(name + ":");
			return at != std::string::npos ? atoi(shown.c_str() + at + name.size() + 1) : -1;
		};
		AtspiRect frame = {};
		// The app may learn where the window manager put its window a little later than the server
		// knows it, so the extents are read again until all four numbers agree. The last ones read
		// are kept for the message.
		EXPECT_TRUE(WaitUntil([&] {
			frame = ExtentsOf(fSetup);
			return frame.x == number("Absolute upper-left X") && frame.y == number(
				"Absolute upper-left Y") && frame.width == number("Width")
				&& frame.height == number("Height");
		})) << "the frame is at " << frame.x << ", " << frame.y << ", " << frame.width << " x "
			<< frame.height << "; the X server says:\n" << shown;
	}

	// The role is needed beside the name, because a field and its label share one: "BF Source
	// Input:" is both an entry and a label. A missing control is a failure that does not end the
	// test, and the Object returned is empty, so a test that goes on to use the control asserts on
	// it first.
	Object Control(AtspiRole role, const std::string& name)
	{
		Object control = Find(fSetup, role, name);
		EXPECT_TRUE(control) << "no " << TakeString(atspi_role_get_name(role)) << " \"" << name
			<< "\" in the setup window";
		return control;
	}

	void SetText(const Object& field, const std::string& text)
	{
		// The interface comes with a reference of its own, which is given back below. When the
		// field has none, the assertion leaves this function but not the test.
		AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field.Get());
		ASSERT_NE(editable, nullptr) << NameOf(field) << " cannot be edited";
		EXPECT_TRUE(atspi_editable_text_set_text_contents(editable, text.c_str(), NULL));
		g_object_unref(editable);
	}

	// Replaces a tool the build runs with a shell script, found first on PATH.
	void FakeTool(const std::string& name, const std::string& script)
	{
		// The interpreter line is added here, so callers pass just the commands.
		WriteFile(fScratch.Path() + "/bin/" + name, "#!/bin/sh\n" + script, true);
	}

	// Fills in both paths and presses OK, all through the accessibility bus;
	// returns the progress window's frame.
	Object StartBuild(const std::string& output, const std::string& source = HELLO_BF)
	{
		// The role picks the entry, not the label of the same name. Source and output are both set
		// before OK, which starts the build with what the fields hold.
		SetText(Control(ATSPI_ROLE_ENTRY, "BF Source Input:"), source);
		SetText(Control(ATSPI_ROLE_ENTRY, "Binary Output:"), output);
		EXPECT_TRUE(DoAction(Control(ATSPI_ROLE_PUSH_BUTTON, "OK"), "press"));
		Object progress;
		// The progress window is a frame beside the setup window, so it is looked for under the
		// application. When none comes, the caller gets an empty Object and has to assert on it.
		EXPECT_TRUE(WaitUntil([&] {
			progress = Find(fApplication, ATSPI_ROLE_FRAME, kProgressTitle);
			return (bool)progress;
		})) << "OK opened no \"Compiler\" frame";
		return progress;
	}

	// The descriptions of the progress window's stage rows, top to bottom.
	static std::vector<std::string> RowStates(const Object& progress)
	{
		// A missing row gets a text of its own instead of being left out, so the list has an entry
		// for every label and a comparison shows which row is wrong.
		std::vector<std::string> states;
		for (const char* label : kStageLabels) {
			Object row = Find(progress, ATSPI_ROLE_LABEL, label);
			states.push_back(row ? DescriptionOf(row) : "<no row>");
		}
		return states;
	}

	// Static, as SetUpTestSuite runs before there is a fixture object.
	static AccessibleDesktop* sDesktop;
	// Declared ahead of the process, so that the process object is destroyed before the folder the
	// app ran in.
	ScratchFolder fScratch;
	std::unique_ptr<Process> fApp;
	Object fApplication;
	Object fSetup;
};

AccessibleDesktop* Accessibility::sDesktop = nullptr;

// Checks a window that nobody has touched yet: the focus is in the first field, Optimize is on,
// Leave C Sources is off, and OK is the default button without having the focus.
TEST_F(Accessibility, TheSetupWindowShowsItsControlsWithRolesNamesAndStates)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	EXPECT_EQ(NameOf(fApplication), "tapesmith");
	EXPECT_EQ(RoleOf(fApplication), ATSPI_ROLE_APPLICATION);
	EXPECT_TRUE(HasState(fSetup, ATSPI_STATE_SHOWING));

	Object files = Find(fSetup, ATSPI_ROLE_PANEL, "Files");
	Object flags = Find(fSetup, ATSPI_ROLE_PANEL, "Flags");
	ASSERT_TRUE(files && flags) << "the \"Files\" and \"Flags\" panels are missing";
	// The two Browse buttons have the same name, so they are counted here and not looked up in the
	// table below. The name ends in the single character U+2026, not in three dots.
	EXPECT_EQ(FindAll(files, ATSPI_ROLE_PUSH_BUTTON, "Browse\u2026").size(), 2u);
	EXPECT_EQ(FindAll(flags, ATSPI_ROLE_CHECK_BOX).size(), 2u);

	// The states a control must have and those it must not. A state in neither list is not
	// checked.
	struct Expected {
		AtspiRole role;
		const char* name;
		std::vector<AtspiStateType> present;
		std::vector<AtspiStateType> absent;
	};
	const std::vector<AtspiStateType> kUsable = {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE,
		ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_FOCUSABLE};
	// Adds the five usual states to a control's own: with({ATSPI_STATE_CHECKED}) gives six. The
	// list is taken by value, so kUsable stays as it is for the next row.
	auto with = [&](std::vector<AtspiStateType> more) {
		more.insert(more.end(), kUsable.begin(), kUsable.end());
		return more;
	};
	const Expected kControls[] = {
		{ATSPI_ROLE_ENTRY, "BF Source Input:", with({ATSPI_STATE_FOCUSED, ATSPI_STATE_EDITABLE,
			ATSPI_STATE_SINGLE_LINE}), {}},
		{ATSPI_ROLE_ENTRY, "Binary Output:", with({ATSPI_STATE_EDITABLE, ATSPI_STATE_SINGLE_LINE}),
			{ATSPI_STATE_FOCUSED}},
		{ATSPI_ROLE_CHECK_BOX, "Optimize", with({ATSPI_STATE_CHECKED}), {}},
		{ATSPI_ROLE_CHECK_BOX, "Leave C Sources", kUsable, {ATSPI_STATE_CHECKED}},
		{ATSPI_ROLE_PUSH_BUTTON, "About", kUsable, {ATSPI_STATE_IS_DEFAULT}},
		{ATSPI_ROLE_PUSH_BUTTON, "Cancel", kUsable, {ATSPI_STATE_IS_DEFAULT}},
		{ATSPI_ROLE_PUSH_BUTTON, "OK", with({ATSPI_STATE_IS_DEFAULT}), {ATSPI_STATE_FOCUSED}},
		{ATSPI_ROLE_LABEL, "BF Source Input:", {ATSPI_STATE_SHOWING}, {ATSPI_STATE_FOCUSABLE}},
	};
	AtspiRect frame = ExtentsOf(fSetup);
	for (const Expected& expected : kControls) {
		SCOPED_TRACE(std::string(expected.name) + " as " + TakeString(atspi_role_get_name(
			expected.role)));
		Object control = Control(expected.role, expected.name);
		// Control has reported the failure by now; the other rows are still worth checking.
		if (!control)
			continue;
		for (AtspiStateType state : expected.present)
			EXPECT_TRUE(HasState(control, state)) << "lacks state " << state;
		for (AtspiStateType state : expected.absent)
			EXPECT_FALSE(HasState(control, state)) << "has state " << state;
		// Both rectangles are in screen coordinates, so the control must lie within the frame on
		// all four sides, edges included.
		AtspiRect extents = ExtentsOf(control);
		EXPECT_GT(extents.width, 0);
		EXPECT_GE(extents.x, frame.x);
		EXPECT_GE(extents.y, frame.y);
		EXPECT_LE(extents.x + extents.width, frame.x + frame.width);
		EXPECT_LE(extents.y + extents.height, frame.y + frame.height);
	}

	// This goes before the frame is read again: it waits until the window has its final place, and
	// the extents read earlier may be older than that.
	ExpectTheFrameWhereTheServerShowsTheWindow();
	// A control's place in the window is its place on the screen less the frame's.
	frame = ExtentsOf(fSetup);
	Object ok = Control(ATSPI_ROLE_PUSH_BUTTON, "OK");
	AtspiComponent* component = atspi_accessible_get_component_iface(ok.Get());
	ASSERT_NE(component, nullptr);
	// With a frame at x 100 and OK at x 450 on the screen, this has to say 350. The point is the
	// caller's to free.
	AtspiPoint* inWindow = atspi_component_get_position(component, ATSPI_COORD_TYPE_WINDOW, NULL);
	ASSERT_NE(inWindow, nullptr);
	EXPECT_EQ(inWindow->x, ExtentsOf(ok).x - frame.x);
	EXPECT_EQ(inWindow->y, ExtentsOf(ok).y - frame.y);
	g_free(inWindow);
	g_object_unref(component);

	// The field is named by its label, and the two point at each other.
	Object label = Control(ATSPI_ROLE_LABEL, "BF Source Input:");
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	ASSERT_TRUE(label && field);
	// Returns the target of the relation of the given type when it has exactly one, and an empty
	// Object otherwise, so a second label on a field would fail the comparisons below as a missing
	// one does.
	auto related = [](const Object& from, AtspiRelationType type) {
		Object target;
		GArray* relations = atspi_accessible_get_relation_set(from.Get(), NULL);
		for (guint i = 0; relations != NULL && i < relations->len; i++) {
			AtspiRelation* relation = g_array_index(relations, AtspiRelation*, i);
			if (atspi_relation_get_relation_type(relation) == type
				&& atspi_relation_get_n_targets(relation) == 1)
				target = Object(atspi_relation_get_target(relation, 0));
			g_object_unref(relation);
		}
		// Frees the array and its storage but not the relations in it, which is why the loop has
		// released them one by one.
		if (relations != NULL)
			g_array_free(relations, TRUE);
		return target;
	};
	// Pointers are compared, not names, which would be equal in any case. libatspi hands out one
	// object for one accessible while it is held, and both are held here.
	EXPECT_EQ(related(field, ATSPI_RELATION_LABELLED_BY).Get(), label.Get());
	EXPECT_EQ(related(label, ATSPI_RELATION_LABEL_FOR).Get(), field.Get());
}

TEST_F(Accessibility, OnAHiDpiScreenTheExtentsAreInScreenPixels)
{
	// Twice the usual 96, set before the app starts so that it opens its window at this scale.
	ASSERT_TRUE(SetResourceDpi(sDesktop->Display(), 192));
	ASSERT_NO_FATAL_FAILURE(Start());
	ExpectTheFrameWhereTheServerShowsTheWindow();
	AtspiRect frame = ExtentsOf(fSetup);
	AtspiRect ok = ExtentsOf(Control(ATSPI_ROLE_PUSH_BUTTON, "OK"));
	EXPECT_GT(frame.width, 600) << "the window did not grow to twice its size";
	EXPECT_LE(ok.x + ok.width, frame.x + frame.width);
	EXPECT_LE(ok.y + ok.height, frame.y + frame.height);
	// Catches extents that were left unscaled. In a frame at x 0 that is 800 wide, OK's right edge
	// must lie above 770 and at most at 800; an edge reported at half its place, near 400, fails.
	EXPECT_GT(ok.x + ok.width, frame.x + frame.width - 30) << "OK is not at the window's right";
	// The display is shared by the suite, so the tests that follow need the usual resolution back.
	EXPECT_TRUE(SetResourceDpi(sDesktop->Display(), 96));
}

TEST_F(Accessibility, LeaveCSourcesTogglesByItsAction)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	// Made before the toggle, as a change from before the registration would be missed.
	EventLog log({"object:state-changed:checked"});
	Object box = Control(ATSPI_ROLE_CHECK_BOX, "Leave C Sources");
	ASSERT_TRUE(box);
	ASSERT_TRUE(DoAction(box, "toggle"));
	EXPECT_TRUE(WaitUntil([&] { return HasState(box, ATSPI_STATE_CHECKED); }))
		<< "\"Leave C Sources\" stayed unchecked";
	// The state and the event are separate promises to a screen reader: one is asked for, the
	// other is sent. detail1 is 1 for a state that was gained and 0 for one that was lost.
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.sourceName == "Leave C Sources" && event.detail1 == 1;
	})) << log.Summary();
	ASSERT_TRUE(DoAction(box, "toggle"));
	EXPECT_TRUE(WaitUntil([&] { return !HasState(box, ATSPI_STATE_CHECKED); }))
		<< "a second toggle left \"Leave C Sources\" checked";
	// Toggling one box must leave the other as it started.
	EXPECT_TRUE(HasState(Control(ATSPI_ROLE_CHECK_BOX, "Optimize"), ATSPI_STATE_CHECKED));
}

TEST_F(Accessibility, TheInputFieldIsEditedAndReadThroughTheTextInterfaces)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	ASSERT_TRUE(field);
	EventLog log({"object:text-changed", "object:text-caret-moved"});

	// One character here takes two bytes in UTF-8, so the text has 15 characters in 16 bytes, and
	// an offset counted in bytes would show.
	SetText(field, "/tmp/my fil\u00e9.bf");
	EXPECT_EQ(TextOf(field), "/tmp/my fil\u00e9.bf");
	AtspiText* text = atspi_accessible_get_text_iface(field.Get());
	AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field.Get());
	ASSERT_TRUE(text != NULL && editable != NULL);
	// Offsets count characters, the é one like any other.
	EXPECT_EQ(atspi_text_get_character_count(text, NULL), 15);
	// Setting the contents leaves the caret behind the last character.
	EXPECT_EQ(atspi_text_get_caret_offset(text, NULL), 15);
	// "/tmp/" takes offsets 0 to 4, "my " 5 to 7 and "fil" 8 to 10, so the accented letter is at
	// 11. The end offset is not part of the range.
	EXPECT_EQ(TakeString(atspi_text_get_text(text, 11, 12, NULL)), "\u00e9");

	// Offset 5 is in front of the "m". The deletion of 5 to 6 below takes out that same "x", so
	// the text is back as it was for the boundary checks.
	EXPECT_TRUE(atspi_editable_text_insert_text(editable, 5, "x", 1, NULL));
	EXPECT_EQ(TextOf(field), "/tmp/xmy fil\u00e9.bf");
	EXPECT_TRUE(atspi_editable_text_delete_text(editable, 5, 6, NULL));
	EXPECT_EQ(TextOf(field), "/tmp/my fil\u00e9.bf");
	// SetText changed the text too, so the offset, the length and the text are all compared to
	// pick out the one letter put in.
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.type == "object:text-changed:insert" && event.detail1 == 5
			&& event.detail2 == 1 && event.text == "x";
	})) << log.Summary();
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.type == "object:text-changed:delete" && event.detail1 == 5
			&& event.text == "x";
	})) << log.Summary();

	struct Range {
		AtspiTextBoundaryType boundary;
		int offset;
		const char* text;
	};
	// The answer runs from the start of the unit around the offset to the start of the next one.
	// Offset 6 is the "y", and its word takes the blank behind it; offset 9 is the "i", and its
	// word takes the full stop, as "bf" begins a new word. The field has one line, so a line is
	// the whole text.
	const Range kRanges[] = {
		{ATSPI_TEXT_BOUNDARY_CHAR, 1, "t"},
		{ATSPI_TEXT_BOUNDARY_WORD_START, 6, "my "},
		{ATSPI_TEXT_BOUNDARY_WORD_START, 9, "fil\u00e9."},
		{ATSPI_TEXT_BOUNDARY_LINE_START, 3, "/tmp/my fil\u00e9.bf"},
	};
	for (const Range& range : kRanges) {
		SCOPED_TRACE("boundary " + std::to_string(range.boundary) + " at " + std::to_string(
			range.offset));
		AtspiTextRange* found = atspi_text_get_text_at_offset(text, range.offset, range.boundary,
			NULL);
		ASSERT_NE(found, nullptr);
		EXPECT_STREQ(found->content, range.text);
		g_boxed_free(ATSPI_TYPE_TEXT_RANGE, found);
	}

	EXPECT_TRUE(atspi_text_set_caret_offset(text, 3, NULL));
	EXPECT_EQ(atspi_text_get_caret_offset(text, NULL), 3);
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.type == "object:text-caret-moved" && event.detail1 == 3;
	})) << log.Summary();
	// Selection 0 from 5 to 7 covers "my"; the end is again the offset behind the last character.
	EXPECT_TRUE(atspi_text_set_selection(text, 0, 5, 7, NULL));
	AtspiRange* selection = atspi_text_get_selection(text, 0, NULL);
	ASSERT_NE(selection, nullptr);
	EXPECT_EQ(selection->start_offset, 5);
	EXPECT_EQ(selection->end_offset, 7);
	g_boxed_free(ATSPI_TYPE_RANGE, selection);
	g_object_unref(editable);
	g_object_unref(text);
}

TEST_F(Accessibility, AboutPressedByItsActionShowsAReadableModalAlert)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	// All four types go into one log, made after Start has seen the setup window active. An
	// activation of that window found in it later is therefore the one that follows the alert.
	EventLog log({"window:create", "window:activate", "window:deactivate", "window:destroy"});
	ASSERT_TRUE(DoAction(Control(ATSPI_ROLE_PUSH_BUTTON, "About"), "press"));
	Object alert;
	ASSERT_TRUE(WaitUntil([&] {
		alert = Find(fApplication, ATSPI_ROLE_ALERT, kAboutTitle);
		return (bool)alert;
	})) << "About showed no alert";
	EXPECT_TRUE(HasState(alert, ATSPI_STATE_MODAL));
	// No name is given, so this takes the label the search comes to, whose name is the message
	// itself.
	Object text = Find(alert, ATSPI_ROLE_LABEL);
	ASSERT_TRUE(text) << "the alert has no label";
	EXPECT_NE(NameOf(text).find("a BrainFsck compiler"), std::string::npos) << NameOf(text);
	// Screen readers may take a label's words from its name or through the text interface, and
	// both must give the same.
	EXPECT_EQ(TextOf(text), NameOf(text));
	// The role keeps out events of the setup window. The comparison is of a std::string with a C
	// string, so it is by content.
	for (const char* type : {"window:create", "window:activate"}) {
		EXPECT_TRUE(log.WaitFor([type](const Event& event) {
			return event.type == type && event.sourceRole == ATSPI_ROLE_ALERT;
		})) << log.Summary();
	}
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.type == "window:deactivate" && event.sourceName == kSetupTitle;
	})) << log.Summary();

	Object ok = Find(alert, ATSPI_ROLE_PUSH_BUTTON, "OK");
	ASSERT_TRUE(ok);
	EXPECT_TRUE(HasState(ok, ATSPI_STATE_IS_DEFAULT));
	ASSERT_TRUE(DoAction(ok, "press"));
	// Without a title the search finds an alert of any kind, so it comes back empty when none is
	// left.
	EXPECT_TRUE(WaitUntil([&] { return !Find(fApplication, ATSPI_ROLE_ALERT); }))
		<< "the alert stayed after its OK was pressed";
	EXPECT_TRUE(log.WaitFor([](const Event& event) { return event.type == "window:destroy"; }))
		<< log.Summary();
	EXPECT_TRUE(log.WaitFor([](const Event& event) {
		return event.type == "window:activate" && event.sourceName == kSetupTitle;
	})) << "the setup window was not active again; " << log.Summary();
}

// While About's alert is up the setup window takes no input from the bus
// either: its actions and edits fail at once, and none of them happens once
// the alert has gone.
TEST_F(Accessibility, ActionsAndEditsUnderAModalAlertFailAndAreNotReplayed)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	// Found before the alert comes up, so that the refusals below are tested on controls that were
	// in reach a moment ago.
	Object box = Control(ATSPI_ROLE_CHECK_BOX, "Leave C Sources");
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	ASSERT_TRUE(box && field);
	ASSERT_TRUE(DoAction(Control(ATSPI_ROLE_PUSH_BUTTON, "About"), "press"));
	Object alert;
	ASSERT_TRUE(WaitUntil([&] {
		alert = Find(fApplication, ATSPI_ROLE_ALERT, kAboutTitle);
		return (bool)alert;
	})) << "About showed no alert";

	// The call itself has to report failure, so that an assistive tool learns at once that nothing
	// will happen.
	EXPECT_FALSE(DoAction(box, "toggle"));
	for (const char* button : {"OK", "Cancel", "About"}) {
		SCOPED_TRACE(button);
		EXPECT_FALSE(DoAction(Control(ATSPI_ROLE_PUSH_BUTTON, button), "press"));
	}
	AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field.Get());
	ASSERT_NE(editable, nullptr);
	EXPECT_FALSE(atspi_editable_text_set_text_contents(editable, "/under/the/alert", NULL));
	EXPECT_FALSE(atspi_editable_text_insert_text(editable, 0, "x", 1, NULL));
	EXPECT_FALSE(atspi_editable_text_paste_text(editable, 0, NULL));
	g_object_unref(editable);

	// The modal alert blocks the window under it but not its own button, which is pressed the same
	// way.
	ASSERT_TRUE(DoAction(Find(alert, ATSPI_ROLE_PUSH_BUTTON, "OK"), "press"));
	ASSERT_TRUE(WaitUntil([&] { return !Find(fApplication, ATSPI_ROLE_ALERT); }))
		<< "the alert stayed after its OK was pressed";
	// What was refused would have shown by now: OK's alert, a checked box,
	// an ended app.
	Pause(1);
	EXPECT_FALSE(Find(fApplication, ATSPI_ROLE_ALERT)) << "a refused press ran after the alert";
	EXPECT_FALSE(HasState(box, ATSPI_STATE_CHECKED)) << "a refused toggle ran after the alert";
	EXPECT_TRUE(fApp->Running()) << "a refused Cancel ended the app; " << fApp->Errors();
	// The field started out empty, so this covers the refused set, the insertion and the paste in
	// one.
	EXPECT_EQ(TextOf(field), "");
	// And the window takes input again.
	EXPECT_TRUE(DoAction(box, "toggle"));
	EXPECT_TRUE(WaitUntil([&] { return HasState(box, ATSPI_STATE_CHECKED); }));
}

// A million characters of mixed scripts set through the bus: the field keeps
// the start that fits a path, cut between characters, and the window goes
// on answering the window manager meanwhile.
// Pings a window as the window manager does, one ping after the other
// from Start to Stop, timing each answer.
class PingTimer {
public:
	PingTimer(const std::string& display, const std::string& window, const ScratchFolder& scratch)
		:
		fStop(scratch.Path() + "/stop-pinging"),
		fPinger({XPROBE_PATH, "pings", window, fStop}, {{"DISPLAY", display}})
	{
	}

	// Ends the pings; false when xprobe did not say how they went.
	bool Stop()
	{
		// The file's being there is the sign to stop; its content does not matter.
		WriteFile(fStop, "");
		if (!fPinger.Wait(10))
			return false;
		fSummary = fPinger.Output();
		// Has to match the line xprobe prints. "120 pings, slowest 8.5 ms, 0 unanswered" fills in
		// 120, 8.5 and 0, and the three values read make this true. A line of another form makes
		// it false, and Summary still has it for the message.
		return sscanf(fSummary.c_str(), "%d pings, slowest %lf ms, %d unanswered", &fPings,
			&fSlowest, &fUnanswered) == 3;
	}

	// Every ping was answered within the bound: the window's thread never
	// stood still longer.
	void ExpectAnswersWithin(double milliseconds) const
	{
		// Without this a run with no pings would pass, as nothing went unanswered and the slowest
		// stayed at 0. To be called after Stop, which fills in the numbers.
		EXPECT_GT(fPings, 0) << fSummary;
		EXPECT_EQ(fUnanswered, 0) << fSummary;
		EXPECT_LE(fSlowest, milliseconds) << fSummary;
	}

	const std::string& Summary() const { return fSummary; }

private:
	std::string fStop;
	Process fPinger;
	std::string fSummary;
	int fPings = 0, fUnanswered = 0;
	double fSlowest = 0;
};

// How long the window may take to answer a ping while it takes in a long
// text, as the bound of a window that does not block.
constexpr double kPingBound = 100;

// A path's worth of mixed scripts, 2 + 3 + 4 + 1 bytes a piece, count times.
std::string
MixedText(int count)
{
	// A piece is four characters in ten bytes, one of each length UTF-8 has, so a cut at a fixed
	// number of bytes is likely to fall inside a character.
	std::string text;
	for (int i = 0; i < count; i++)
		text += "\u00e9\u20ac\U0001F600x";
	return text;
}

// The field holds the start of what it was given, as much as a path can
// hold, cut on a character's boundary.
void
ExpectTheStartOfAPath(const std::string& held, const std::string& given)
{
	// One byte is left for the terminating null. With a PATH_MAX of 4096 the field may hold 4086
	// to 4095 bytes: a cut moved back to a character's boundary loses at most three, so a field
	// shorter than that has dropped more than it had to.
	EXPECT_LE(held.size(), (size_t)PATH_MAX - 1);
	EXPECT_GT(held.size(), (size_t)PATH_MAX - 1 - 10);
	// Compares with as many bytes of the given text as the field holds, so a piece lost or changed
	// in the middle shows as well as a wrong start.
	EXPECT_EQ(held, given.substr(0, held.size())) << "the field does not hold the text's start";
	EXPECT_TRUE(g_utf8_validate(held.c_str(), -1, NULL)) << "cut inside a character";
}

TEST_F(Accessibility, AMillionCharactersThroughTheBusAreCutToAPath)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	ASSERT_TRUE(field);
	// 250000 pieces of four characters are the million, in 2.5 MB.
	std::string text = MixedText(250000);
	std::string setup = Input(sDesktop->Display()).WaitForWindow(kSetupTitle);
	ASSERT_NE(setup, "");
	PingTimer pings(sDesktop->Display(), setup, fScratch);
	// Set twice, as the second time replaces a field that is full, where the first filled an empty
	// one.
	SetText(field, text);
	SetText(field, text);
	// Reading where characters stand measures the field: the window goes on.
	AtspiText* reading = atspi_accessible_get_text_iface(field.Get());
	ASSERT_NE(reading, nullptr);
	// Sixteen offsets, 0 to 1500, all within the field: 4095 bytes hold 409 whole pieces and two
	// characters more, which makes 1638 characters.
	for (int offset = 0; offset < 1600; offset += 100) {
		AtspiRect* extents = atspi_text_get_character_extents(reading, offset,
			ATSPI_COORD_TYPE_SCREEN, NULL);
		EXPECT_NE(extents, nullptr);
		g_free(extents);
		// Takes turns between the text and the text less its first piece, so the field is given
		// something new before it is measured again. The last turn, at 1500, sets the whole text,
		// which is what the end of the test compares with.
		SetText(field, offset % 200 == 0 ? text.substr(10) : text);
	}
	g_object_unref(reading);
	// Asserted, since the numbers mean nothing when the summary could not be read.
	ASSERT_TRUE(pings.Stop()) << "xprobe did not time the pings: " << pings.Summary();
	pings.ExpectAnswersWithin(kPingBound);
	ExpectTheStartOfAPath(TextOf(field), text);
}

// A 50 MB paste from another program, xclip holding the clipboard: the
// window answers its pings throughout and keeps a path's worth.
TEST_F(Accessibility, FiftyMegabytesPastedFromXclipAreCutToAPath)
{
	// 5 << 20 is 5242880 pieces, at ten bytes each 52428800 bytes.
	std::string text = MixedText(5 << 20);
	std::string offered = fScratch.Path() + "/offered";
	WriteFile(offered, text);
	// With -quiet xclip stays in the foreground, so the process can be waited for, and with one
	// loop it ends after it has served a single request. Its end shows below that the paste was
	// read through and not dropped half-way. Anything else that asked for the clipboard first
	// would use up that request.
	Process owner({"xclip", "-quiet", "-loops", "1", "-selection", "clipboard", "-i", offered},
		{{"DISPLAY", sDesktop->Display()}});
	ASSERT_NO_FATAL_FAILURE(Start());
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	ASSERT_TRUE(field);
	Input keys(sDesktop->Display());
	std::string setup = keys.WaitForWindow(kSetupTitle);
	// The key goes to the window that has the focus, so it must not be sent earlier.
	ASSERT_TRUE(keys.WaitForFocus(setup));
	PingTimer pings(sDesktop->Display(), setup, fScratch);
	keys.Key("ctrl+v");
	// The field fills when the app has taken in the paste, which for this much data may take a
	// while; hence the longer limit.
	EXPECT_TRUE(WaitUntil([&] { return !TextOf(field).empty(); }, 60))
		<< "the paste did not arrive";
	EXPECT_TRUE(owner.Wait(30)) << "xclip was not read to the end";
	ASSERT_TRUE(pings.Stop()) << "xprobe did not time the pings: " << pings.Summary();
	pings.ExpectAnswersWithin(kPingBound);
	ExpectTheStartOfAPath(TextOf(field), text);
}

TEST_F(Accessibility, TheFocusIsReportedAsTabMovesIt)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	EventLog log({"object:state-changed:focused"});
	Input keys(sDesktop->Display());
	std::string window = keys.WaitForWindow(kSetupTitle);
	ASSERT_TRUE(keys.WaitForFocus(window));

	// Makes a condition for WaitFor. The inner function copies its values, as it is used after
	// this one has returned.
	auto focused = [](const char* name, AtspiRole role, int on) {
		return [=](const Event& event) {
			return event.sourceName == name && event.sourceRole == role && event.detail1 == on;
		};
	};
	keys.Key("Tab");
	EXPECT_TRUE(log.WaitFor(focused("BF Source Input:", ATSPI_ROLE_ENTRY, 0))) << log.Summary();
	// Both Browse buttons have this name, so the event does not tell which one it was. The next
	// Tab, which lands in "Binary Output:", shows that it was the first.
	EXPECT_TRUE(log.WaitFor(focused("Browse\u2026", ATSPI_ROLE_PUSH_BUTTON, 1))) << log.Summary();
	keys.Key("Tab");
	EXPECT_TRUE(log.WaitFor(focused("Binary Output:", ATSPI_ROLE_ENTRY, 1))) << log.Summary();
	EXPECT_TRUE(HasState(Control(ATSPI_ROLE_ENTRY, "Binary Output:"), ATSPI_STATE_FOCUSED));
	EXPECT_FALSE(HasState(Control(ATSPI_ROLE_ENTRY, "BF Source Input:"), ATSPI_STATE_FOCUSED));

	// A tool moves the focus itself, as a magnifier's "focus this" does.
	Object box = Control(ATSPI_ROLE_CHECK_BOX, "Optimize");
	AtspiComponent* component = atspi_accessible_get_component_iface(box.Get());
	ASSERT_NE(component, nullptr);
	// Goes through the component interface and not the keyboard, so the box gets the focus out of
	// the Tab order.
	EXPECT_TRUE(atspi_component_grab_focus(component, NULL));
	g_object_unref(component);
	EXPECT_TRUE(log.WaitFor(focused("Optimize", ATSPI_ROLE_CHECK_BOX, 1))) << log.Summary();
	EXPECT_TRUE(HasState(box, ATSPI_STATE_FOCUSED));
}

TEST_F(Accessibility, TheProgressRowsSayWaitingAndDoneDuringABuild)
{
	// gcc waits for a go-ahead, so the build can be seen half-way.
	std::string go = fScratch.Path() + "/go";
	// The script waits for the file and then runs the real gcc with the same arguments. ${PATH#*:}
	// drops the first folder from PATH, the one this script is in: "/scratch/bin:/usr/bin" becomes
	// "/usr/bin". Without that it would find and start itself again.
	FakeTool("gcc", "while [ ! -e '" + go + "' ]; do sleep 0.05; done\n"
		"PATH=${PATH#*:} exec gcc \"$@\"\n");
	ASSERT_NO_FATAL_FAILURE(Start());
	ASSERT_TRUE(DoAction(Control(ATSPI_ROLE_CHECK_BOX, "Leave C Sources"), "toggle"));
	std::string output = fScratch.Path() + "/hello";
	Object progress = StartBuild(output);
	ASSERT_TRUE(progress);
	Object close = Find(progress, ATSPI_ROLE_PUSH_BUTTON, "Close");
	ASSERT_TRUE(close);

	// The held gcc belongs to the third stage, "Compiling". A stage that is under way says
	// "waiting" like those that have not begun; it turns to "done" when it has ended.
	const std::vector<std::string> kHalfWay = {"done", "done", "waiting", "waiting", "waiting"};
	EXPECT_TRUE(WaitUntil([&] { return RowStates(progress) == kHalfWay; }))
		<< "the rows say " << testing::PrintToString(RowStates(progress));
	// Close is the default button from the start but cannot be pressed until the build is over.
	EXPECT_FALSE(HasState(close, ATSPI_STATE_ENABLED));
	EXPECT_TRUE(HasState(close, ATSPI_STATE_IS_DEFAULT));

	// Lets the waiting gcc go on. The real compiler runs now, so the rows get up to a minute.
	WriteFile(go, "");
	const std::vector<std::string> kFinished(5, "done");
	EXPECT_TRUE(WaitUntil([&] { return RowStates(progress) == kFinished; }, 60))
		<< "the rows say " << testing::PrintToString(RowStates(progress));
	EXPECT_TRUE(WaitUntil([&] { return HasState(close, ATSPI_STATE_ENABLED); }))
		<< "Close stayed disabled after the build";
	// The toggled box was read by the build, as a clicked one is.
	EXPECT_TRUE(Exists(fScratch.Path() + "/boot/home/bf.cpp")) << "Leave C Sources left no bf.cpp";
	// The program is run as well, since rows that say "done" do not prove that the output works.
	EXPECT_EQ(RunProgram({output}).output, "Hello World!\n");
}

TEST_F(Accessibility, AFailedStageAndThoseAfterItSayFailed)
{
	// Exits with 1 after a line on its error output, which must turn up in the alert's text at the
	// end.
	FakeTool("gcc", "echo 'bf.cpp:1:1: error: the compiler is broken' >&2\nexit 1\n");
	ASSERT_NO_FATAL_FAILURE(Start());
	Object progress = StartBuild(fScratch.Path() + "/never");
	ASSERT_TRUE(progress);
	Object alert;
	ASSERT_TRUE(WaitUntil([&] {
		alert = Find(fApplication, ATSPI_ROLE_ALERT, kAlertTitle);
		return (bool)alert;
	}, 60)) << "the failed build showed no alert";
	// The last two stages are not reached after the compiler has failed, yet they say "failed" too
	// and not "waiting", so a reader is not left expecting them.
	const std::vector<std::string> kFailed = {"done", "done", "failed", "failed", "failed"};
	// Compared once, without waiting: by the time the alert is up the rows must have their final
	// descriptions.
	EXPECT_EQ(RowStates(progress), kFailed);
	Object text = Find(alert, ATSPI_ROLE_LABEL);
	ASSERT_TRUE(text);
	EXPECT_NE(NameOf(text).find("the compiler is broken"), std::string::npos) << NameOf(text);
}

TEST_F(Accessibility, AClickAtTheMiddleOfEveryControlActsOnIt)
{
	// Browse… runs this instead of the file chooser, which leaves a mark.
	std::string marks = fScratch.Path() + "/browsed";
	// SetUp has made /boot/home; the two levels below it are made one after the other.
	mkdir((fScratch.Path() + "/boot/home/config").c_str(), 0700);
	mkdir((fScratch.Path() + "/boot/home/config/bin").c_str(), 0700);
	// Adds its first argument as a line to the marks file. After the first Browse that is
	// "--open", and the second adds "--save" below it, so the first check compares the whole file
	// and the second searches in it.
	WriteFile(fScratch.Path() + "/boot/home/config/bin/filedlg", "#!/bin/sh\necho \"$1\" >> '"
		+ marks + "'\n", true);
	ASSERT_NO_FATAL_FAILURE(Start());
	Input mouse(sDesktop->Display());
	std::string root = RunOnDisplay({"xdotool", "search", "--maxdepth", "0", "--name", ""},
		sDesktop->Display());
	// The mouse goes where the accessibility extents say the control is. A control at 100, 40 that
	// is 80 wide and 20 high is clicked at 140, 50. Extents that are off make the click miss, and
	// the checks below then fail.
	auto clickMiddle = [&](const Object& control) {
		AtspiRect extents = ExtentsOf(control);
		mouse.Xdotool({"mousemove", std::to_string(extents.x + extents.width / 2),
			std::to_string(extents.y + extents.height / 2), "click", "1"});
	};
	// Returns whether the alert came up. It also waits until no alert is left, because a modal one
	// would keep the next click from reaching the setup window.
	auto dismissAlert = [&](const char* title) {
		Object alert;
		bool shown = WaitUntil([&] {
			alert = Find(fApplication, ATSPI_ROLE_ALERT, title);
			return (bool)alert;
		});
		if (shown)
			DoAction(Find(alert, ATSPI_ROLE_PUSH_BUTTON, "OK"), "press");
		WaitUntil([&] { return !Find(fApplication, ATSPI_ROLE_ALERT); });
		return shown;
	};

	// The helper names the controls whose click had no effect, so an empty string means that all
	// of them reacted.
	EXPECT_EQ(ClicksOnBoxesAndFieldsThatDidNothing(fSetup, clickMiddle), "");
	std::vector<Object> browse = FindAll(fSetup, ATSPI_ROLE_PUSH_BUTTON, "Browse\u2026");
	ASSERT_EQ(browse.size(), 2u);
	clickMiddle(browse[0]);
	EXPECT_TRUE(WaitUntil([&] { return Exists(marks) && ReadFile(marks) == "--open\n"; }))
		<< "the first Browse\u2026 did not run the chooser";
	clickMiddle(browse[1]);
	EXPECT_TRUE(WaitUntil([&] { return Exists(marks) && ReadFile(marks).find("--save") !=
		std::string::npos; })) << "the second Browse\u2026 did not run the chooser";
	clickMiddle(Control(ATSPI_ROLE_PUSH_BUTTON, "About"));
	EXPECT_TRUE(dismissAlert(kAboutTitle)) << "the click on About showed no alert";
	clickMiddle(Control(ATSPI_ROLE_PUSH_BUTTON, "OK"));
	EXPECT_TRUE(dismissAlert(kAlertTitle)) << "the click on OK checked nothing";
	// Cancel goes last, as it ends the app and with it the window the other clicks need.
	clickMiddle(Control(ATSPI_ROLE_PUSH_BUTTON, "Cancel"));
	EXPECT_TRUE(fApp->Wait(20)) << "the click on Cancel did not end the app";
}

// A screen reader that has stopped answering holds no key for longer than
// the time limit, and the window goes on taking keys.
TEST_F(Accessibility, TypingWorksWhileAKeystrokeListenerNeverAnswers)
{
	// Started ahead of the app, so it is registered for keystrokes before the first key is typed.
	// It is a process of its own and gets the display and the session bus by its environment.
	Process listener({KEY_LISTENER_PATH, "stall"}, {{"DISPLAY", sDesktop->Display()},
		{"DBUS_SESSION_BUS_ADDRESS", sDesktop->SessionAddress()}});
	ASSERT_TRUE(WaitUntil([&] { return listener.Output() == "listening\n"; }))
		<< "the listener did not register: " << listener.Errors();
	ASSERT_NO_FATAL_FAILURE(Start());
	Object field = Control(ATSPI_ROLE_ENTRY, "BF Source Input:");
	Input keys(sDesktop->Display());
	ASSERT_TRUE(keys.WaitForFocus(keys.WaitForWindow(kSetupTitle)));
	keys.Type("typed");
	// Every letter may be held up until the limit runs out, so the five together get more time
	// than usual.
	EXPECT_TRUE(WaitUntil([&] { return TextOf(field) == "typed"; }, 30))
		<< "the field holds \"" << TextOf(field) << "\"";
	// Had the listener died, the keys would have come through without it and the text would prove
	// nothing.
	EXPECT_TRUE(listener.Running()) << "the listener ended: " << listener.Errors();
	listener.Kill();
}

// A build with a stray bracket finishes with a note under the stages that a
// screen reader reads, and no alert.
TEST_F(Accessibility, AStrayBracketsNoteIsReadInTheFinishedWindow)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	std::string source = fScratch.Path() + "/stray.bf";
	// The bracket is the seventh character of the third line: four letters, the accented one, a
	// blank, then "]". Counted in bytes it would be column 8, so the note also shows that columns
	// are counted in characters. The empty second line counts as a line.
	WriteFile(source, "+++\n\ncomm\u00e9 ]\n");
	Object progress = StartBuild(fScratch.Path() + "/stray", source);
	ASSERT_TRUE(progress);
	const std::string kNote = "Built, with 1 warning: line 3, column 7: this \u2018]\u2019 closes "
		"no \u2018[\u2019";
	EXPECT_TRUE(WaitUntil([&] { return (bool)Find(progress, ATSPI_ROLE_LABEL, kNote); }, 60))
		<< "the finished window has no note \"" << kNote << "\"";
	// The note is there once the build has finished, so the rows and the missing alert are checked
	// without another wait.
	EXPECT_EQ(RowStates(progress), std::vector<std::string>(5, "done"));
	EXPECT_FALSE(Find(fApplication, ATSPI_ROLE_ALERT, kAlertTitle)) << "a warning showed an alert";
	EXPECT_TRUE(Exists(fScratch.Path() + "/stray")) << "the program was not built";
}

// What the registry of the bus lists as its applications, as dbus-send
// prints it: "" for none.
std::string
RegisteredApplications(const AccessibilityBus& bus)
{
	// The accessibility bus is apart from the session bus. Its address is asked for on the session
	// bus first, and the registry is then asked for its children on the bus at that address.
	std::vector<std::string> environment = EnvironmentWith({{"DBUS_SESSION_BUS_ADDRESS",
		bus.SessionAddress()}});
	ProgramRun address = RunProgram({"dbus-send", "--session", "--print-reply=literal",
		"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"}, "", 10, 0,
		&environment);
	// dbus-send prints the address with blanks in front and a line end behind: "   unix:path=/x"
	// becomes "unix:path=/x". If nothing was printed the result is empty too, and not an error
	// here.
	std::string trimmed = address.output.substr(0, address.output.find_last_not_of(" \n") + 1);
	trimmed.erase(0, trimmed.find_first_not_of(' '));
	ProgramRun children = RunProgram({"dbus-send", "--bus=" + trimmed, "--print-reply=literal",
		"--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
		"org.a11y.atspi.Accessible.GetChildren"}, "", 10);
	// Returned as text that is not empty, so a caller that expects "" for no applications fails
	// with the reason.
	if (children.exitStatus != 0)
		return "cannot ask the registry: " + children.errorOutput;
	std::string listed = children.output;
	// Drops what is printed before the list. An application in the list is a struct, so a list
	// without one counts as empty.
	listed.erase(0, listed.find("array ["));
	return listed.find("struct") != std::string::npos ? listed : "";
}

// Without an accessibility bus to talk to, or told not to, the app is as it
// was: it builds, and Cancel ends it well.
TEST(AccessibilityAbsent, TheAppWorksWithoutASessionBusAndWithTheBridgeTurnedOff)
{
	// Has a desktop of its own, being outside the fixture, and does not use the client library:
	// whether the app registered is asked with dbus-send.
	AccessibleDesktop desktop;
	ASSERT_EQ(desktop.Problem(), "");

	struct Case {
		const char* what;
		bool withBus;
		bool turnedOff;
	};
	// The second case has a working bus, so it is the variable alone that keeps the app away from
	// the registry.
	const Case kCases[] = {{"no session bus", false, false}, {"NO_AT_BRIDGE=1", true, true}};
	for (const Case& run : kCases) {
		SCOPED_TRACE(run.what);
		ScratchFolder scratch;
		mkdir((scratch.Path() + "/boot").c_str(), 0700);
		Environment environment = desktop.AppEnvironment(scratch, run.withBus);
		if (run.turnedOff)
			environment.emplace_back("NO_AT_BRIDGE", "1");
		Process app({TAPESMITH_PATH}, environment, scratch.Path());
		// Works the window through the display and not through accessibility, which the app does
		// not offer in these cases.
		SetupDriver driver(desktop.Display());
		ASSERT_TRUE(driver.WaitForSetup()) << app.Errors();
		EXPECT_EQ(driver.Build(HELLO_BF, scratch.Path() + "/hello"), "");
		if (run.withBus) {
			// Asked while the app still runs, as it would be gone from the list after Cancel in
			// any case. Without a session bus there is no registry to ask.
			EXPECT_EQ(RegisteredApplications(desktop.Bus()), "") << "the app reached the registry";
		}
		driver.ClickCancel();
		ASSERT_TRUE(app.Wait(20)) << "tapesmith did not end after Cancel";
		EXPECT_EQ(app.ExitStatus(), 0) << app.Errors();
		// No word on the error output either: an app that complained about the missing bus would
		// fail here although it built and ended well.
		EXPECT_EQ(app.Errors(), "");
	}
}

}	// namespace
