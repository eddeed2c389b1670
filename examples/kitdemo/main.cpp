// SPDX-License-Identifier: MIT
// kitdemo: one window built from every layout item, for looking at the look.
// Each border style, both groups, spaces, buttons, check boxes, text
// controls lined up with DivideSame and string views in each alignment.
// Close the window or press Quit to end it.

#include <AppDefs.h>
#include <Application.h>
#include <HGroup.h>
#include <MBorder.h>
#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>
#include <MWindow.h>
#include <Message.h>
#include <Screen.h>
#include <Space.h>
#include <VGroup.h>

namespace {

// Builds the window as one nested tree of borders and groups, then adjusts the few items it kept
// pointers to. Clicks come back to the window as messages: the check boxes with a message change
// the status line, and Quit asks the application to end. Closing the window ends the application
// as well.
enum { kMsgQuit = 'kdQU', kMsgToggle = 'kdTG' };

class CDemoWindow : public MWindow {
public:
	// The frame starts with top and bottom both at 40, so it has no height until AddChild sizes
	// the window to its tree. MoveTo therefore comes last: centring needs the final width.
	CDemoWindow()
		: MWindow(BRect(40, 40, 440, 40), "Layout Kit Demo", B_TITLED_WINDOW,
			  B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
	{
		const minimax stretch(-1, -1, 1000000, 1000000, 1.0);
		MTextControl* name = new MTextControl("Name:", "tapesmith");
		MTextControl* folder = new MTextControl("Output folder:", "/boot/home");
		fStatus = new MStringView("Nothing toggled yet", B_ALIGN_LEFT);
		MButton* quit = new MButton("Quit", new BMessage(kMsgQuit), NULL, stretch);

		// Each group's list of children ends with NULL. Items needed again after the tree is built
		// are made beforehand and kept in variables.
		AddChild(new MBorder(M_RAISED_BORDER, 5, "",
			new VGroup(
				new MBorder(M_LABELED_BORDER, 7, "Text controls",
					new VGroup(name, folder,
						new HGroup(new Space(), new MButton("Browse\u2026", new BMessage('kdBR')), NULL),
						NULL)),
				new HGroup(
					new MBorder(M_LABELED_BORDER, 7, "Check boxes",
						new VGroup(new MCheckBox("Starts on", kMsgToggle, true),
							new MCheckBox("Starts off", kMsgToggle, false),
							new MCheckBox("Sends nothing"), NULL)),
					new MBorder(M_LABELED_BORDER, 7, "String views",
						new VGroup(new MStringView("Left", B_ALIGN_LEFT),
							new MStringView("Centre", B_ALIGN_CENTER),
							new MStringView("Right", B_ALIGN_RIGHT), NULL)),
					NULL),
				new HGroup(
					new MBorder(M_DEPRESSED_BORDER, 4, "", fStatus),
					new MBorder(M_NO_BORDER, 4, "", new MStringView("No border")),
					NULL),
				new HGroup(new Space(), new MButton("Disabled", new BMessage('kdDI')), quit, NULL),
				NULL)));
		DivideSame(name, folder, NULL);
		quit->MakeDefault(true);
		// The button was not kept in a variable, so it is looked up by name. If nothing is found,
		// or the view is no BButton, the cast gives NULL and nothing is disabled.
		if (BButton* disabled = dynamic_cast<BButton*>(FindView("Disabled")))
			disabled->SetEnabled(false);

		// Centres sideways only: a screen 1900 wide and a window 400 wide give 950 - 200 = 750.
		// The top is fixed at 100.
		const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
		MoveTo(screen.Width() * 0.5 - Frame().Width() * 0.5, 100);
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMsgQuit:
				be_app->PostMessage(B_QUIT_REQUESTED);
				break;
			case kMsgToggle:
				fStatus->SetText("A check box was toggled");
				break;
			default:
				MWindow::MessageReceived(message);
		}
	}

	// The quit is posted to the application because Run would otherwise go on after its only
	// window has closed. Returning true lets this window close.
	bool QuitRequested() override
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}

private:
	MStringView* fStatus;
};

} // namespace

int main()
{
	// The application object comes before any window, and its constructor sets be_app, which the
	// lines below and the window's handlers use.
	new BApplication("application/x-vnd.ordwin-kitdemo");
	(new CDemoWindow())->Show();
	be_app->Run();
	delete be_app;
	return 0;
}
