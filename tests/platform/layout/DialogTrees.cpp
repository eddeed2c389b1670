// SPDX-License-Identifier: MIT
// The application's two dialog trees, built from layout items alone.
#include "DialogTrees.h"

#include <HGroup.h>
#include <MBorder.h>
#include <Message.h>
#include <Space.h>
#include <VGroup.h>

namespace {

// Builds each dialog from the inside out: controls first, then the groups and borders around them,
// then the window that receives the finished tree. The returned structs hold plain pointers into
// that tree, which belongs to the window, so they are valid only while it lives. Default buttons,
// values, fonts and colours are set after the tree has been added. Neither function shows its
// window.
const minimax kButtonLimits(-1, -1, 1000000, 1000000, 1.0);
// The order is least width and height, greatest width and height, then weight.
const minimax kStringLimits(10, 10, 65536, 65536, 1.0);

} // namespace

SetupDialog BuildSetupDialog()
{
	SetupDialog dialog;
	// Top and bottom are both 50, so the frame gives a width of 325 but no height; that is left to
	// the layout.
	dialog.window = new MWindow(BRect(50, 50, 375, 50), "Compiler Setup", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
	dialog.input = new MTextControl("BF Source Input:", "");
	dialog.output = new MTextControl("Binary Output:", "");
	dialog.browseInput = new MButton("Browse\u2026", new BMessage('tsIN'), NULL, kButtonLimits);
	dialog.browseOutput = new MButton("Browse\u2026", new BMessage('tsOT'), NULL, kButtonLimits);
	dialog.optimize = new MCheckBox("Optimize", 0, false);
	dialog.leaveSources = new MCheckBox("Leave C Sources", 0, false);
	dialog.buttons = {new MButton("About", new BMessage('tsAB'), NULL, kButtonLimits),
		new MButton("Cancel", new BMessage('tsCC'), NULL, kButtonLimits),
		new MButton("OK", new BMessage('tsOK'), NULL, kButtonLimits)};

	// The spaces before each Browse button take the spare width and push it to the right. The
	// group constructors take a variable number of arguments, so each list must end with NULL.
	MBorder* top = new MBorder(1, 5, "",
		new VGroup(
			new MBorder(3, 7, "Files",
				new VGroup(dialog.input,
					new HGroup(new Space(), new Space(), new Space(), dialog.browseInput, NULL),
					dialog.output,
					new HGroup(new Space(), new Space(), new Space(), dialog.browseOutput, NULL),
					NULL)),
			new MBorder(3, 7, "Flags", new VGroup(dialog.optimize, dialog.leaveSources, NULL)),
			new HGroup(dialog.buttons[0], dialog.buttons[1], dialog.buttons[2], NULL),
			NULL));
	dialog.window->AddChild(top);
	dialog.buttons[2]->MakeDefault(true);
	dialog.optimize->SetValue(B_CONTROL_ON);
	// The two labels differ in length; a shared divider lines up the text fields.
	DivideSame(dialog.input, dialog.output, NULL);
	return dialog;
}

ProgressDialog BuildProgressDialog()
{
	static const char* const kStages[] = {"Stripping BF Source", "Generating C++ Sources",
		"Compiling", "Stripping Binary", "Mimesetting Binary"};

	ProgressDialog dialog;
	dialog.window = new MWindow(BRect(50, 50, 300, 50), "Compiler", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
	// The tree below names rows[0] to rows[4] one by one, so a change in the number of stages must
	// be made there too.
	std::vector<MView*> rows;
	for (const char* stage : kStages) {
		MStringView* marker = new MStringView("X ", B_ALIGN_LEFT, kStringLimits);
		MStringView* label = new MStringView(stage, B_ALIGN_LEFT, kStringLimits);
		// Markers and labels are filled together, so one index stands for the same stage in both.
		dialog.markers.push_back(marker);
		dialog.labels.push_back(label);
		// Compares pointers, not text, which works because stage is copied from this very array.
		// The "Compiling" row gets six spaces, the others four.
		if (stage == kStages[2])
			rows.push_back(new HGroup(marker, label, new Space(), new Space(), new Space(),
				new Space(), new Space(), new Space(), NULL));
		else
			rows.push_back(new HGroup(marker, label, new Space(), new Space(), new Space(),
				new Space(), NULL));
	}
	dialog.close = new MButton("Close", new BMessage('tsCL'), NULL, kButtonLimits);

	// Equal spaces on both sides keep Close in the middle.
	MBorder* top = new MBorder(1, 5, "",
		new VGroup(
			new MBorder(3, 7, "Progress",
				new VGroup(rows[0], rows[1], rows[2], rows[3], rows[4], NULL)),
			new HGroup(new Space(), dialog.close, new Space(), NULL),
			NULL));
	dialog.window->AddChild(top);
	dialog.close->MakeDefault(true);
	// Close is the default button but starts disabled, so a caller has to enable it before it can
	// be used.
	dialog.close->SetEnabled(false);
	for (MStringView* marker : dialog.markers)
		marker->SetFont(be_bold_font, B_FONT_ALL);
	for (MStringView* marker : dialog.markers)
		marker->SetHighColor(192, 192, 192, 255);
	return dialog;
}
