// SPDX-License-Identifier: MIT
// The application's windows made in the test process, with a private boot
// folder, and reading what they show.
#include "WindowTestSupport.h"

#include <AppSignature.h>
#include <Application.h>
#include <CompileWindow.h>
#include <FilenameWindow.h>
#include <HGroup.h>
#include <MBorder.h>
#include <MButton.h>
#include <MCheckBox.h>
#include <MStringView.h>
#include <MTextControl.h>
#include <Space.h>
#include <VGroup.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace {

// Turns a message constant into its four characters by taking the highest byte first, at shifts
// 24, 16, 8 and 0, so 'tsOK' reads back as "tsOK".
std::string
Code(uint32 what)
{
	std::string code;
	for (int shift = 24; shift >= 0; shift -= 8)
		code += char((what >> shift) & 0xff);
	return code;
}

// The maxima and weight an item is laid out with; the minima are the
// content's own, whatever smaller ones were given.
std::string
Limits(MView* item)
{
	minimax limits = item->Limits();
	std::ostringstream text;
	text << "{" << limits.maxWidth << " " << limits.maxHeight << " " << limits.weight << "}";
	return text.str();
}

// Walks depth first and adds a view before its children, which gives the tree order that the index
// in ButtonLabelled counts by.
void
CollectButtons(BView* view, std::vector<BButton*>& buttons)
{
	if (BButton* button = dynamic_cast<BButton*>(view))
		buttons.push_back(button);
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectButtons(view->ChildAt(i), buttons);
}

}

void
AppWindowsTest::SetUp()
{
	// mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
	// pointer to a literal.
	char scratch[] = "/tmp/tapesmith-windows-XXXXXX";
	ASSERT_NE(mkdtemp(scratch), nullptr);
	fScratch = scratch;
	fBoot = fScratch + "/boot";
	fBin = fScratch + "/bin";
	fGate = fScratch + "/gate";
	std::filesystem::create_directories(fBoot + "/home/config/bin");
	std::filesystem::create_directories(fBin);
	// Fake tools wait for the gate file to exist, so it starts out present and only a test that
	// calls CloseGate holds them.
	OpenGate();

	const char* path = getenv("PATH");
	fOldPath = path != NULL ? path : "/usr/bin:/bin";
	setenv("PATH", (fBin + ":" + fOldPath).c_str(), 1);
	setenv("TAPESMITH_BOOT", fBoot.c_str(), 1);
	fOldDirectory = std::filesystem::current_path();
	std::filesystem::current_path(fScratch);

	// The application is made before the runner, and TearDown deletes them in the opposite order.
	fApp = new BApplication(kAppSignature);
	fRunner = new harness::AppRunner();
}

void
AppWindowsTest::TearDown()
{
	// With O_NONBLOCK, opening a pipe that nobody is reading fails at once instead of hanging the
	// teardown. Where a reader is waiting, the open releases it and the close then gives it end of
	// file.
	for (const std::string& fifo : fFifos) {
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (writer >= 0)
			close(writer);
	}
	// The gate opens before the wait, since a tool still polling for it would keep the build
	// running until the timeout.
	OpenGate();
	WaitForBuildEnd();
	// A failed build's alert may still be up; the quit closes it.
	delete fRunner;
	delete fApp;
	std::filesystem::current_path(fOldDirectory);
	setenv("PATH", fOldPath.c_str(), 1);
	unsetenv("TAPESMITH_BOOT");
	// Taking an error code keeps a failed removal from throwing out of the teardown.
	std::error_code ignored;
	std::filesystem::remove_all(fScratch, ignored);
}

CFilenameWindow*
AppWindowsTest::ShowSetupWindow()
{
	CFilenameWindow* window = new CFilenameWindow();
	window->Show();
	EXPECT_TRUE(harness::WaitUntilOnScreen(window)) << "the setup window did not appear";
	return window;
}

void
AppWindowsTest::SetPaths(CFilenameWindow* window, const std::string& input,
	const std::string& output)
{
	harness::WithLocked(window, [&] {
		window->fViews.input->SetText(input.c_str());
		window->fViews.output->SetText(output.c_str());
	});
}

void
AppWindowsTest::FakeTool(const std::string& name, const std::string& script)
{
	// The wait loop comes before the given script, so a tool started while the gate is closed does
	// none of its work until the file appears.
	WriteFile(fBin + "/" + name, "#!/bin/sh\nwhile [ ! -e '" + fGate
		+ "' ]; do sleep 0.01; done\n" + script, true);
}

void
AppWindowsTest::CloseGate()
{
	// Removing the file holds only tools that have yet to pass their wait loop; one already past
	// it runs on.
	unlink(fGate.c_str());
	// A gcc the test has already faked is kept. Otherwise a wrapper passes all arguments on, by
	// full path because a plain "gcc" would find the wrapper itself first on PATH.
	if (!Exists(fBin + "/gcc"))
		FakeTool("gcc", "exec /usr/bin/gcc \"$@\"\n");
}

void
AppWindowsTest::OpenGate()
{
	WriteFile(fGate, "");
}

bool
AppWindowsTest::WaitForBuildEnd(double seconds)
{
	bool ended = harness::WaitFor([] { return !CCompileWindow::BuildRunning(); }, seconds);
	EXPECT_TRUE(ended) << "the build did not end within " << seconds << " seconds";
	return ended;
}

std::string
Describe(MView* item)
{
	// A border adds its name in front of its child's text, and groups list their items in
	// brackets, so a row of a space and a checkbox "A" reads "H[Space, Check(A)]".
	if (MBorder* border = dynamic_cast<MBorder*>(item))
		return "Border " + Describe(border->Child());
	if (MGroup* group = dynamic_cast<MGroup*>(item)) {
		std::string text = dynamic_cast<HGroup*>(item) != NULL ? "H[" : "V[";
		for (int32 i = 0; i < group->CountItems(); i++)
			text += (i > 0 ? ", " : "") + Describe(group->ItemAt(i));
		return text + "]";
	}
	if (dynamic_cast<Space*>(item) != NULL)
		return "Space";
	if (MButton* button = dynamic_cast<MButton*>(item))
		return std::string("Button(") + button->Label() + " " + Code(button->Command()) + " "
			+ Limits(item) + ")";
	if (MCheckBox* box = dynamic_cast<MCheckBox*>(item))
		return std::string("Check(") + box->Label() + ")";
	if (MTextControl* text = dynamic_cast<MTextControl*>(item))
		return std::string("Text(") + text->Label() + ")";
	if (MStringView* string = dynamic_cast<MStringView*>(item))
		return std::string("String(") + string->Text() + " " + Limits(item) + ")";
	// Also reached for a null item, as every cast above then gives null; DescribeWindow relies on
	// this when the window's one child is not an MView.
	return "?";
}

std::string
DescribeWindow(BWindow* window)
{
	std::string text;
	harness::WithLocked(window, [&] {
		if (window->CountChildren() != 1)
			text = std::to_string(window->CountChildren()) + " top views";
		else
			text = Describe(dynamic_cast<MView*>(window->ChildAt(0)));
	});
	return text;
}

std::vector<BButton*>
ButtonsOf(BWindow* window)
{
	std::vector<BButton*> buttons;
	harness::WithLocked(window, [&] {
		for (int32 i = 0; i < window->CountChildren(); i++)
			CollectButtons(window->ChildAt(i), buttons);
	});
	return buttons;
}

BButton*
ButtonLabelled(BWindow* window, const char* label, int index)
{
	for (BButton* button : ButtonsOf(window)) {
		// The index drops only on a matching label, because && skips the right side otherwise;
		// index 1 passes over the first match and returns the second.
		if (strcmp(button->Label(), label) == 0 && index-- == 0)
			return button;
	}
	// This marks the test failed but does not stop it, so callers still have to expect NULL.
	ADD_FAILURE() << "no button \"" << label << "\" in " << window->Title();
	return NULL;
}

AlertContents
ReadAlert(BAlert* alert)
{
	AlertContents contents;
	// No alert gives empty texts, no buttons and type -1.
	if (alert == NULL)
		return contents;
	harness::WithLocked(alert, [&] {
		contents.title = alert->Title();
		contents.text = alert->Text();
		contents.type = alert->Type();
		for (int32 i = 0; i < alert->CountButtons(); i++)
			contents.buttons.push_back(alert->ButtonAt(i)->Label());
	});
	return contents;
}

std::string
OutputOf(const std::string& path)
{
	return RunProgram({path}).output;
}
