// SPDX-License-Identifier: MIT
// Text fields on a private X server: typing, editing keys, the selection
// and the clipboard.
#include <TextControl.h>

#include "AccessibleViewTable.h"
#include "AccessibleViews.h"
#include "KitTest.h"
#include "TextLayout.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace {

struct Fields {
	RecordingWindow* window;
	BTextControl* input;
	BTextControl* output;

	Fields()
	{
		window = new RecordingWindow(BRect(100, 100, 419, 189), "Fields");
		BView* top = new BView(window->Bounds(), "top", B_FOLLOW_ALL, B_WILL_DRAW);
		window->AddChild(top);
		input = new BTextControl(BRect(10, 10, 309, 33), "input", "BF Source Input:", "", NULL);
		output = new BTextControl(BRect(10, 50, 309, 73), "output", "Binary Output:", "", NULL);
		top->AddChild(input);
		top->AddChild(output);
		input->SetDivider(110);
		output->SetDivider(110);
	}

	std::string Text(BTextControl* control)
	{
		std::string text;
		harness::WithLocked(window, [&] { text = control->Text(); });
		return text;
	}

	// Waits until the control shows the text: key events are handled in the
	// window's own thread.
	bool WaitForText(BTextControl* control, const std::string& expected)
	{
		return harness::WaitFor([&] { return Text(control) == expected; }, 3.0);
	}

	void Focus(BTextControl* control) { harness::Click(control, BPoint(200, 10)); }
};

}	// namespace

using TextControlTest = KitTest;

// The shown pop-up menu of the application, or NULL after seconds.
BWindow*
WaitForMenu(BApplication* application, double seconds = 5)
{
	BWindow* menu = NULL;
	harness::WaitFor([&] {
		for (int32 i = 0; BWindow* window = application->WindowAt(i); i++) {
			if (!BMessenger(window).LockTarget())
				continue;
			if (window->Type() == B_POPUP_MENU_WINDOW)
				menu = window;
			window->Unlock();
		}
		return menu != NULL && harness::WaitUntilOnScreen(menu, 0);
	}, seconds);
	return menu;
}

TEST_F(TextControlTest, TypingInsertsAnyText)
{
	Fields fields;
	ShowAndWait(fields.window);
	fields.Focus(fields.input);
	harness::Type("/home/me/hello.bf");
	EXPECT_TRUE(fields.WaitForText(fields.input, "/home/me/hello.bf"));

	// Characters that no key of the keyboard carries arrive through the
	// input method as UTF-8.
	harness::Type(" \xC3\xA9\xE4\xB8\xAD\xE2\x80\xA6");
	EXPECT_TRUE(fields.WaitForText(fields.input, "/home/me/hello.bf \xC3\xA9\xE4\xB8\xAD\xE2\x80\xA6"))
		<< "got \"" << fields.Text(fields.input) << "\"";
	EXPECT_EQ(fields.Text(fields.output), "");
}

TEST_F(TextControlTest, CursorKeysAndDeletion)
{
	// After the keys, "!" is typed where the cursor ended up.
	struct Case {
		const char* initial;
		std::vector<std::pair<const char*, uint32>> keys;
		const char* typed;
		const char* expected;
	};
	const Case cases[] = {
		{"abc", {{"Home", 0}}, "X", "X!abc"},
		{"abc", {{"Left", 0}, {"BackSpace", 0}}, "", "a!c"},
		{"abc", {{"Home", 0}, {"Delete", 0}}, "", "!bc"},
		{"abc", {{"Home", 0}, {"Right", 0}, {"End", B_SHIFT_KEY}}, "Z", "aZ!"},
		{"abc", {{"Left", B_SHIFT_KEY}, {"Left", B_SHIFT_KEY}}, "", "a!"},
		{"abc", {{"Left", B_SHIFT_KEY}, {"Left", B_SHIFT_KEY}, {"BackSpace", 0}}, "", "a!"},
		{"abc", {{"Home", B_SHIFT_KEY}, {"Right", 0}}, "", "abc!"},
		// A character of several bytes goes as a whole.
		{"a\xE4\xB8\xAD" "b", {{"Left", 0}, {"BackSpace", 0}}, "", "a!b"},
		{"a\xE4\xB8\xAD" "b", {{"Home", 0}, {"Right", 0}, {"Delete", 0}}, "", "a!b"},
		{"a\xE4\xB8\xAD" "b", {{"Home", 0}, {"Right", 0}, {"Right", 0}}, "", "a\xE4\xB8\xAD!b"},
	};
	Fields fields;
	ShowAndWait(fields.window);
	fields.Focus(fields.input);
	for (const Case& c : cases) {
		harness::WithLocked(fields.window, [&] { fields.input->SetText(c.initial); });
		for (const auto& [key, modifiers] : c.keys)
			harness::Key(key, modifiers);
		harness::Type(c.typed);
		harness::Type("!");
		EXPECT_TRUE(fields.WaitForText(fields.input, c.expected))
			<< "from \"" << c.initial << "\" got \"" << fields.Text(fields.input) << "\"";
	}
}

TEST_F(TextControlTest, SelectingWithTheMouse)
{
	Fields fields;
	ShowAndWait(fields.window);
	harness::WithLocked(fields.window, [&] { fields.input->SetText("hello world"); });
	BRect field;
	harness::WithLocked(fields.window, [&] { field = fields.input->TextRect(); });

	// Dragging from the field's left edge to far right selects everything.
	harness::Drag(fields.input, BPoint(field.left + 2, 10), BPoint(field.right - 2, 10));
	int32 start = -1, end = -1;
	harness::WaitFor([&] {
		harness::WithLocked(fields.window, [&] { fields.input->GetSelection(&start, &end); });
		return start == 0 && end == 11;
	});
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 11);
	harness::Type("x");
	EXPECT_TRUE(fields.WaitForText(fields.input, "x"));
}

TEST_F(TextControlTest, ClipboardCopyCutAndPasteBetweenFields)
{
	Fields fields;
	ShowAndWait(fields.window);
	harness::WithLocked(fields.window, [&] { fields.input->SetText("/boot/home/x.bf"); });
	fields.Focus(fields.input);
	harness::Key("a", B_CONTROL_KEY);
	harness::Key("c", B_CONTROL_KEY);

	fields.Focus(fields.output);
	harness::Key("v", B_CONTROL_KEY);
	EXPECT_TRUE(fields.WaitForText(fields.output, "/boot/home/x.bf"));
	harness::Key("v", B_CONTROL_KEY);
	EXPECT_TRUE(fields.WaitForText(fields.output, "/boot/home/x.bf/boot/home/x.bf"));

	fields.Focus(fields.input);
	harness::Key("a", B_CONTROL_KEY);
	harness::Key("x", B_CONTROL_KEY);
	EXPECT_TRUE(fields.WaitForText(fields.input, ""));
	harness::Key("v", B_CONTROL_KEY);
	EXPECT_TRUE(fields.WaitForText(fields.input, "/boot/home/x.bf"));
}

TEST_F(TextControlTest, TheClipboardReachesAnotherWindow)
{
	Fields source;
	ShowAndWait(source.window);
	harness::WithLocked(source.window, [&] { source.input->SetText("shared text"); });
	source.Focus(source.input);
	harness::Key("a", B_CONTROL_KEY);
	harness::Key("c", B_CONTROL_KEY);

	RecordingWindow* other = new RecordingWindow(BRect(500, 300, 819, 349), "Other");
	BTextControl* target = new BTextControl(BRect(10, 10, 309, 33), "target", "Target:", "",
		NULL);
	other->AddChild(target);
	ShowAndWait(other);
	harness::Click(target, BPoint(200, 10));
	harness::Key("v", B_CONTROL_KEY);
	std::string text;
	EXPECT_TRUE(harness::WaitFor([&] {
		harness::WithLocked(other, [&] { text = target->Text(); });
		return text == "shared text";
	})) << "got \"" << text << "\"";
}

TEST_F(TextControlTest, MiddleButtonPastesThePrimarySelection)
{
	Fields fields;
	ShowAndWait(fields.window);
	harness::WithLocked(fields.window, [&] { fields.input->SetText("picked"); });
	fields.Focus(fields.input);
	harness::Key("a", B_CONTROL_KEY);

	harness::Click(fields.output, BPoint(200, 10), 2);
	EXPECT_TRUE(fields.WaitForText(fields.output, "picked"));
}

TEST_F(TextControlTest, TheRightButtonOpensAMenuOfTheFieldsCommands)
{
	Fields fields;
	ShowAndWait(fields.window);
	harness::WithLocked(fields.window, [&] { fields.input->SetText("/boot/home/x.bf"); });
	fields.Focus(fields.input);
	const BPoint inField(200, 10);
	auto openMenu = [&](BTextControl* control) {
		harness::Click(control, inField, 3);
		return WaitForMenu(fApplication);
	};
	auto menuGone = [&] { return harness::WaitFor([&] { return WaitForMenu(fApplication, 0) == NULL; }); };

	// Up from the top comes round to the last item, Select All, drawn
	// highlighted on the kit's panel; Enter chooses it.
	BWindow* menu = openMenu(fields.input);
	ASSERT_NE(menu, nullptr) << "the right button opened no menu";
	BRect frame = menu->Frame();
	EXPECT_GE(frame.left, harness::ScreenPoint(fields.input, inField).x - 1);
	harness::Key("Up");
	usleep(200000);
	BPoint lastRow(frame.Width() - 8, frame.Height() - 6);
	EXPECT_EQ(harness::PixelAt(menu, lastRow),
		tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_HIGHLIGHT_BACKGROUND_TINT));
	harness::Key("Return");
	ASSERT_TRUE(menuGone()) << "Enter left the menu open";
	int32 start = -1, end = -1;
	harness::WithLocked(fields.window, [&] { fields.input->GetSelection(&start, &end); });
	EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 15));

	// Cut (the first item after Undo), then Paste into the other field and
	// Undo there, all from the menu.
	ASSERT_NE(openMenu(fields.input), nullptr);
	harness::Key("Down");
	harness::Key("Down");
	harness::Key("Return");
	EXPECT_TRUE(fields.WaitForText(fields.input, "")) << "Cut from the menu cut nothing";
	ASSERT_TRUE(menuGone());
	ASSERT_NE(openMenu(fields.output), nullptr);
	for (int i = 0; i < 2; i++)
		harness::Key("Down");	// Undo is greyed out: Cut, Copy are too
	harness::Key("Return");
	EXPECT_TRUE(fields.WaitForText(fields.output, "/boot/home/x.bf")) << "Paste pasted nothing";

	// A click on an item chooses it: Undo, the first, takes the cut back.
	ASSERT_TRUE(menuGone());
	menu = openMenu(fields.input);
	ASSERT_NE(menu, nullptr);
	harness::Click(menu->ChildAt(0), BPoint(20, 8));
	EXPECT_TRUE(fields.WaitForText(fields.input, "/boot/home/x.bf")) << "Undo from the menu";

	// Escape, or a press outside, closes the menu and changes nothing.
	ASSERT_TRUE(menuGone());
	ASSERT_NE(openMenu(fields.input), nullptr);
	harness::Key("Escape");
	EXPECT_TRUE(menuGone()) << "Escape left the menu open";
	ASSERT_NE(openMenu(fields.input), nullptr);
	// On the other field's label, left of the menu.
	harness::Click(fields.output, BPoint(20, 10));
	EXPECT_TRUE(menuGone()) << "a click outside left the menu open";
	EXPECT_EQ(fields.Text(fields.input), "/boot/home/x.bf");
	EXPECT_EQ(fields.Text(fields.output), "/boot/home/x.bf");
}

// The close box pressed while the field's menu is open closes the menu and
// the window with it.
TEST_F(TextControlTest, TheCloseBoxWithTheMenuOpenClosesMenuAndWindow)
{
	Fields fields;
	ShowAndWait(fields.window);
	harness::Click(fields.input, BPoint(200, 10), 3);
	ASSERT_NE(WaitForMenu(fApplication), nullptr) << "the right button opened no menu";
	ASSERT_TRUE(harness::PressCloseBox(fields.window));
	EXPECT_TRUE(harness::WaitFor([&] { return harness::CountWindows() == 0; }))
		<< "the menu or its window stayed after the close box";
}

TEST_F(TextControlTest, SetTextReplacesAndTextReadsBack)
{
	Fields fields;
	ShowAndWait(fields.window);
	fields.Focus(fields.input);
	harness::Type("typed");
	EXPECT_TRUE(fields.WaitForText(fields.input, "typed"));
	harness::WithLocked(fields.window, [&] { fields.input->SetText(" spaced path "); });
	EXPECT_EQ(fields.Text(fields.input), " spaced path ");
	// The cursor is at the end after SetText.
	harness::Type("+");
	EXPECT_TRUE(fields.WaitForText(fields.input, " spaced path +"));
}

namespace {

// What the measuring observer below sees: the window it sends a message to,
// and whether that window handled it while the field was being measured.
RecordingWindow* sMeasuredWindow = nullptr;
std::thread::id sReadingThread;
std::atomic<int> sMeasuredByReader(0);
std::atomic<bool> sWindowWentOn(false);

constexpr uint32 kMsgWhileMeasuring = 'wmsr';

// Called as a measuring begins: on the reading thread, the window must
// handle a message before the measuring goes on.
void
ExpectTheWindowToGoOn()
{
	if (std::this_thread::get_id() != sReadingThread)
		return;
	sMeasuredByReader++;
	size_t before = sMeasuredWindow->Received().size();
	sMeasuredWindow->PostMessage(kMsgWhileMeasuring);
	sWindowWentOn = sMeasuredWindow->WaitForCount(before + 1, 5.0);
}

}	// namespace

// The accessibility bridge's text calls measure a changed field with the
// window unlocked, once per change of the text: the window handles its
// messages meanwhile.
TEST_F(TextControlTest, ABusReadMeasuresAFullFieldWhileTheWindowGoesOn)
{
	Fields fields;
	ShowAndWait(fields.window);
	std::string full;
	int32 characters = 0;
	for (; full.size() + 10 <= 4095; characters += 4)
		full += "\u00e9\u20ac\U0001F600x";
	// The field shows the end of its text.
	const int32 kShown = characters - 3;
	// A hidden window draws nothing, so it measures nothing itself.
	harness::WithLocked(fields.window, [&] {
		fields.window->Hide();
		fields.input->SetMaxBytes(4095);
		fields.input->SetText(full.c_str());
	});
	uint64 field = BPrivate::TokenOf(fields.input);
	BPrivate::AccessibleTree& tree = BPrivate::AccessibleViews::Get();

	sMeasuredWindow = fields.window;
	sReadingThread = std::this_thread::get_id();
	sMeasuredByReader = 0;
	sWindowWentOn = false;
	BPrivate::TextLayout::SetMeasuringObserver(ExpectTheWindowToGoOn);
	BPrivate::AccessibleExtents first = {}, again = {};
	EXPECT_TRUE(tree.CharacterExtents(field, kShown, &first));
	EXPECT_TRUE(tree.CharacterExtents(field, kShown, &again));
	int32 offset = tree.OffsetAtPoint(field, first.x + first.width / 2, first.y + first.height / 2);
	BPrivate::TextLayout::SetMeasuringObserver(NULL);

	EXPECT_EQ(sMeasuredByReader.load(), 1) << "the text is to be measured once, by the read";
	EXPECT_TRUE(sWindowWentOn.load()) << "the window handled no message while the read measured";
	EXPECT_GT(first.width, 0);
	EXPECT_EQ(std::make_pair(first.x, first.width), std::make_pair(again.x, again.width));
	EXPECT_EQ(offset, kShown) << "the middle of a character is at another offset";
}
