// SPDX-License-Identifier: MIT
// Buttons and check boxes on a private X server, pressed with real clicks
// and keys.
#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>

#include "KitTest.h"

namespace {

// Each command has its own code, so the list of received codes tells which control acted. kMsgSync
// belongs to no control; Dialog posts it as a marker.
enum {
	kMsgAbout = 'tsAB',
	kMsgCancel = 'tsCC',
	kMsgOK = 'tsOK',
	kMsgOptimize = 'tsOP',
	kMsgSync = 'sync'
};

// A small dialog: a text field, a check box and three buttons, OK default.
struct Dialog {
	RecordingWindow* window;
	BTextControl* text;
	BCheckBox* box;
	BButton* about;
	BButton* cancel;
	BButton* ok;

	Dialog()
	{
		window = new RecordingWindow(BRect(100, 100, 419, 229), "Dialog");
		BView* top = new BView(window->Bounds(), "top", B_FOLLOW_ALL, B_WILL_DRAW);
		window->AddChild(top);
		text = new BTextControl(BRect(10, 10, 309, 33), "input", "BF Source Input:", "", NULL);
		box = new BCheckBox(BRect(10, 45, 200, 62), "optimize", "Optimize",
			new BMessage(kMsgOptimize));
		about = new BButton(BRect(10, 90, 89, 119), "about", "About", new BMessage(kMsgAbout));
		cancel = new BButton(BRect(120, 90, 199, 119), "cancel", "Cancel",
			new BMessage(kMsgCancel));
		// No control is given a target, so each one's message goes to the window it is attached
		// to, and the tests read it from there.
		ok = new BButton(BRect(230, 90, 309, 119), "ok", "OK", new BMessage(kMsgOK));
		// The order of these calls is the tree order that the Tab and arrow tests expect: text,
		// box, About, Cancel, OK.
		top->AddChild(text);
		top->AddChild(box);
		top->AddChild(about);
		top->AddChild(cancel);
		top->AddChild(ok);
		ok->MakeDefault(true);
		text->SetMnemonic('i');
		// Optimize answers to its second letter because OK has the "o"; no two controls here share
		// a letter.
		box->SetMnemonic('p');
		about->SetMnemonic('a');
		cancel->SetMnemonic('c');
		ok->SetMnemonic('o');
	}

	BView* Focus()
	{
		BView* focus = NULL;
		harness::WithLocked(window, [&] { focus = window->CurrentFocus(); });
		return focus;
	}

	// Posts a marker and waits for it: every earlier event has been handled.
	void Sync()
	{
		size_t count = window->Received().size();
		window->PostMessage(kMsgSync);
		ASSERT_TRUE(window->WaitForCount(count + 1));
	}

	// Keeps the order of arrival and leaves out the markers. The list grows over the whole test
	// and is not reset between steps, so later expectations repeat the earlier commands.
	std::vector<uint32> Commands()
	{
		std::vector<uint32> commands;
		for (uint32 what : window->Received()) {
			if (what != kMsgSync)
				commands.push_back(what);
		}
		return commands;
	}
};

}	// namespace

using ControlTest = KitTest;

TEST_F(ControlTest, ClickingAButtonPostsItsMessageToTheWindow)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::WithLocked(dialog.window, [&] { dialog.cancel->SetEnabled(false); });

	harness::Click(dialog.cancel);
	harness::Click(dialog.about);
	harness::Click(dialog.ok);
	dialog.Sync();
	// The disabled Cancel sent nothing; About and OK arrived in order.
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgAbout, kMsgOK}));
}

TEST_F(ControlTest, PressingAndReleasingOutsideAButtonSendsNothing)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	// The press at x 10 is inside About. The release at x -30, with the button's left edge at 10,
	// falls at -20 in the window, beyond its left side.
	harness::Drag(dialog.about, BPoint(10, 10), BPoint(-30, 10));
	dialog.Sync();
	EXPECT_TRUE(dialog.Commands().empty());
}

TEST_F(ControlTest, EnterInvokesTheDefaultButtonOnlyWhileItIsEnabled)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::Key("Return");
	dialog.Sync();
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgOK}));

	harness::WithLocked(dialog.window, [&] { dialog.ok->SetEnabled(false); });
	harness::Key("Return");
	dialog.Sync();
	// Still the one kMsgOK from the first Return: the second, with OK disabled, added nothing.
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgOK}));

	// Enter typed in the text field also reaches the default button.
	harness::WithLocked(dialog.window, [&] { dialog.ok->SetEnabled(true); });
	harness::Click(dialog.text, BPoint(200, 10));
	// The keypad's Enter is another keysym than Return, so this step covers that key as well.
	harness::Key("KP_Enter");
	dialog.Sync();
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgOK, kMsgOK}));
}

TEST_F(ControlTest, TabWalksTheEnabledControlsInTreeOrder)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::WithLocked(dialog.window, [&] { dialog.cancel->SetEnabled(false); });

	// Cancel is disabled and therefore missing here. The second text entry checks that Tab wraps
	// from the last control to the first.
	std::vector<BView*> expected = {dialog.text, dialog.box, dialog.about, dialog.ok,
		dialog.text};
	for (BView* view : expected) {
		harness::Key("Tab");
		dialog.Sync();
		EXPECT_EQ(dialog.Focus(), view) << "after Tab, expected " << view->Name();
	}
	// Backwards from the text field wraps to OK, and the next step passes over Cancel to About.
	harness::Key("Tab", B_SHIFT_KEY);
	dialog.Sync();
	EXPECT_EQ(dialog.Focus(), dialog.ok);
	harness::Key("Tab", B_SHIFT_KEY);
	dialog.Sync();
	EXPECT_EQ(dialog.Focus(), dialog.about);
}

TEST_F(ControlTest, SpaceTogglesAFocusedCheckBoxAndPressesAFocusedButton)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::WithLocked(dialog.window, [&] {
		// Starting from on makes the expected off a result of the key. Setting the value directly
		// sends no message, so the one kMsgOptimize below comes from Space.
		dialog.box->SetValue(B_CONTROL_ON);
		dialog.box->MakeFocus(true);
	});
	harness::Key("space");
	dialog.Sync();
	int32 value = -1;
	harness::WithLocked(dialog.window, [&] { value = dialog.box->Value(); });
	EXPECT_EQ(value, B_CONTROL_OFF);

	harness::WithLocked(dialog.window, [&] { dialog.about->MakeFocus(true); });
	harness::Key("space");
	dialog.Sync();
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgOptimize, kMsgAbout}));
}

TEST_F(ControlTest, ClickingACheckBoxOrItsLabelTogglesItAndInvokesIt)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	// The box, the label, and the blank room right of the label, which is
	// no part of it.
	harness::Click(dialog.box, BPoint(6, 8));
	harness::Click(dialog.box, BPoint(40, 8));
	// This point is inside the view's frame, which is 190 wide, yet must do nothing. The four
	// clicks thus give on, off, no change, on: three messages and a final value of on.
	harness::Click(dialog.box, BPoint(150, 8));
	harness::Click(dialog.box, BPoint(6, 8));
	dialog.Sync();
	int32 value = -1;
	harness::WithLocked(dialog.window, [&] { value = dialog.box->Value(); });
	EXPECT_EQ(value, B_CONTROL_ON);
	EXPECT_EQ(dialog.Commands(),
		(std::vector<uint32>{kMsgOptimize, kMsgOptimize, kMsgOptimize}));
}

TEST_F(ControlTest, LooksLikeAClassicDialog)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	BRect okFrame, cancelFrame;
	harness::WithLocked(dialog.window, [&] {
		dialog.cancel->SetEnabled(false);
		okFrame = dialog.ok->Frame();
		cancelFrame = dialog.cancel->Frame();
	});
	dialog.Sync();
	// The default button's bold outline is black; others have none there.
	EXPECT_EQ(harness::PixelAt(dialog.window, okFrame.LeftTop() + BPoint(10, 0)),
		make_color(0, 0, 0));
	EXPECT_EQ(harness::PixelAt(dialog.window, cancelFrame.LeftTop() + BPoint(10, 0)),
		make_color(216, 216, 216));
	// A disabled label is grey, an enabled one black.
	BRect cancelFace = cancelFrame.InsetByCopy(6, 6);
	// The inset of 6 leaves the button's outline and edges out of the count, so only the label can
	// be dark. A failed read gives -1, which fails this check and the next.
	EXPECT_EQ(harness::CountPixelsWhere(dialog.window, cancelFace, harness::IsDark), 0);
	EXPECT_GT(harness::CountPixelsWhere(dialog.window, okFrame.InsetByCopy(6, 6),
		harness::IsDark), 5);

	// The focused control carries the blue keyboard mark.
	harness::WithLocked(dialog.window, [&] { dialog.box->MakeFocus(true); });
	BRect boxFrame;
	harness::WithLocked(dialog.window, [&] { boxFrame = dialog.box->Frame(); });
	// Polled because the mark appears only once the window has redrawn after the focus change.
	EXPECT_TRUE(harness::WaitFor([&] {
		return harness::CountPixels(dialog.window, boxFrame, make_color(0, 0, 229)) > 5;
	}));

	// The picture is saved only when KIT_SCREENSHOTS names a directory; other runs write no file.
	const char* directory = getenv("KIT_SCREENSHOTS");
	if (directory != NULL) {
		std::string path = std::string(directory) + "/dialog.png";
		EXPECT_TRUE(harness::SaveWindowPNG(dialog.window, path.c_str()));
	}
}

TEST_F(ControlTest, AltWithALetterOfTheLabelActivatesItsControl)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::WithLocked(dialog.window, [&] {
		dialog.cancel->SetEnabled(false);
		dialog.about->MakeFocus(true);
	});
	harness::Key("p", B_COMMAND_KEY);	// toggles Optimize, which keeps no focus
	harness::Key("c", B_COMMAND_KEY);	// Cancel is disabled
	harness::Key("a", B_COMMAND_KEY);
	// The mnemonic was set as a lower-case "o", so this also checks that Shift and a capital
	// letter still find it.
	harness::Key("O", B_COMMAND_KEY | B_SHIFT_KEY);
	harness::Key("z", B_COMMAND_KEY);	// nobody's
	dialog.Sync();
	// Five keys give three commands: Cancel is disabled and "z" matches no control.
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgOptimize, kMsgAbout, kMsgOK}));
	int32 value = -1;
	std::string text;
	harness::WithLocked(dialog.window, [&] {
		value = dialog.box->Value();
		text = dialog.text->Text();
	});
	EXPECT_EQ(value, B_CONTROL_ON);
	EXPECT_EQ(text, "") << "Alt with a letter was typed into the field";

	// A field's mnemonic gives it the keyboard.
	harness::Key("i", B_COMMAND_KEY);
	dialog.Sync();
	// The field's mnemonic only moves the focus from About.
	EXPECT_EQ(dialog.Focus(), dialog.text);
}

TEST_F(ControlTest, LabelsUnderlineTheirMnemonicsOnlyWhileAltIsHeld)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	BRect aboutFace, boxFrame;
	harness::WithLocked(dialog.window, [&] {
		aboutFace = dialog.about->Frame().InsetByCopy(6, 6);
		boxFrame = dialog.box->Frame();
	});
	dialog.Sync();
	auto dark = [&](BRect rect) {
		return harness::CountPixelsWhere(dialog.window, rect, harness::IsDark);
	};
	// The labels are dark themselves, so an underline shows only as a rise above these counts,
	// taken while Alt is up.
	int32 aboutAtRest = dark(aboutFace);
	int32 boxAtRest = dark(boxFrame);

	harness::HoldModifiers(B_COMMAND_KEY, true);
	// The result is kept and checked after Alt is released, so a failure cannot leave the key held
	// down for what follows.
	bool underlined = harness::WaitFor([&] {
		return dark(aboutFace) > aboutAtRest && dark(boxFrame) > boxAtRest;
	});
	harness::HoldModifiers(B_COMMAND_KEY, false);
	EXPECT_TRUE(underlined) << "holding Alt underlined no letter";
	EXPECT_TRUE(harness::WaitFor([&] {
		return dark(aboutFace) == aboutAtRest && dark(boxFrame) == boxAtRest;
	})) << "the underlines stayed after Alt was let go";
}

TEST_F(ControlTest, ArrowsMoveTheFocusAmongTheControlsOfOneParent)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	harness::WithLocked(dialog.window, [&] {
		dialog.cancel->SetEnabled(false);
		dialog.box->MakeFocus(true);
	});
	struct Step {
		const char* key;
		BView* focus;
	};
	// The disabled Cancel is stepped over; nothing wraps past the last.
	const Step steps[] = {{"Down", dialog.about}, {"Right", dialog.ok}, {"Right", dialog.ok},
		{"Left", dialog.about}, {"Up", dialog.box}, {"Up", dialog.text}};
	// Each step starts from the focus the one before it left: box, About, OK, OK again, About,
	// box, text. Down and Right both go forward in tree order, Up and Left back.
	for (const Step& step : steps) {
		SCOPED_TRACE(step.key);
		harness::Key(step.key);
		dialog.Sync();
		EXPECT_EQ(dialog.Focus(), step.focus);
	}
	// In the field the arrows move the cursor, not the focus.
	harness::Key("Down");
	dialog.Sync();
	EXPECT_EQ(dialog.Focus(), dialog.text);
}

TEST_F(ControlTest, OnlyThePrimaryButtonPressesButtonsAndCheckBoxes)
{
	Dialog dialog;
	ShowAndWait(dialog.window);
	// Cancel and the box are both enabled here, so only the button number can be the reason that
	// nothing is sent.
	for (int button : {2, 3}) {
		SCOPED_TRACE(button);
		harness::Click(dialog.cancel, button);
		harness::Click(dialog.box, BPoint(6, 8), button);
	}
	dialog.Sync();
	EXPECT_TRUE(dialog.Commands().empty());
	// The same button then answers a primary click, which shows that the empty list above did not
	// come from clicks that missed it.
	harness::Click(dialog.cancel);
	dialog.Sync();
	EXPECT_EQ(dialog.Commands(), (std::vector<uint32>{kMsgCancel}));
}
