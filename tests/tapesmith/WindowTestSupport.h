// SPDX-License-Identifier: MIT
#ifndef WINDOW_TEST_SUPPORT_H
#define WINDOW_TEST_SUPPORT_H

// The fixture of the in-process window tests: a fresh application with its
// loop running, a scratch folder as TAPESMITH_BOOT (so the fake file dialog
// and all work files live there) and as the current folder, and a folder of
// stand-in tools first on PATH.

#include <Harness.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BApplication;
class BButton;
class CFilenameWindow;
class MView;

class AppWindowsTest : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	/// A shown setup window, as main makes it.
	CFilenameWindow* ShowSetupWindow();

	/// Sets the setup window's two paths, as typing would.
	void SetPaths(CFilenameWindow* window, const std::string& input, const std::string& output);

	/// A stand-in for an outside tool, a shell script found before the real
	/// one, which waits while the gate is closed.
	void FakeTool(const std::string& name, const std::string& script);

	/// Holds every build at its compile (the first tool that is not one of
	/// the helpers, which are found first) until OpenGate; then a fake gcc
	/// runs, or else the real one.
	void CloseGate();
	void OpenGate();

	/// Opens the named pipe for writing as the test ends, which lets go of a
	/// window stuck opening it for reading.
	void UnblockReaderOnTearDown(const std::string& fifo) { fFifos.push_back(fifo); }

	/// Waits until no build runs; fails the test after `seconds`.
	bool WaitForBuildEnd(double seconds = 90);

	std::string Scratch() const { return fScratch; }
	std::string Boot() const { return fBoot; }

	BApplication* fApp = nullptr;
	harness::AppRunner* fRunner = nullptr;

private:
	std::string fScratch;
	std::string fBoot;
	std::string fBin;
	std::string fGate;
	std::string fOldPath;
	std::string fOldDirectory;
	std::vector<std::string> fFifos;
};

/// The layout tree under item, written out: kinds, labels, message codes and
/// the maximum sizes and weights of buttons and string views.
std::string Describe(MView* item);

/// The window's layout tree written out by Describe.
std::string DescribeWindow(BWindow* window);

/// The buttons of a window in tree order.
std::vector<BButton*> ButtonsOf(BWindow* window);

/// A button of the window by label; the index-th of that label.
BButton* ButtonLabelled(BWindow* window, const char* label, int index = 0);

/// Title, text, type and button labels of an alert, read under its lock.
struct AlertContents {
	std::string title;
	std::string text;
	int type = -1;
	std::vector<std::string> buttons;
};
AlertContents ReadAlert(BAlert* alert);

/// Runs a program with no input and returns its standard output.
std::string OutputOf(const std::string& path);

#endif
