#ifndef FILENAME_WINDOW_H
#define FILENAME_WINDOW_H

#include <MWindow.h>

#include <string>

class MCheckBox;
class MTextControl;
struct CompileSettings;

enum {
	kMsgAbout = 'tsAB',
	kMsgCancel = 'tsCC',
	kMsgOK = 'tsOK',
	kMsgBrowseInput = 'tsIN',
	kMsgBrowseOutput = 'tsOT'
};

/// The text of the About box.
extern const char* const kAboutText;

/// The "Compiler Setup" window: the BF source and the output paths, each with
/// a Browse button that asks the file dialog tool, the two build options, and
/// About, Cancel and OK. OK checks the paths and opens a progress window that
/// runs the build; Cancel and the close box quit the application.
class CFilenameWindow : public MWindow {
public:
	/// Builds the window, centred near the top of the main screen, hidden.
	CFilenameWindow();
	virtual ~CFilenameWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	/// The four values a build takes from this window's controls. Call it in
	/// the window's thread or with the window locked.
	CompileSettings Settings() const;

	MTextControl* fInputText;
	MTextControl* fOutputText;
	MCheckBox* fOptimize;
	MCheckBox* fLeaveSources;

private:
	void BrowseInput();
	void BrowseOutput();
	void StartBuild();
};

/// The host path of the file dialog tool, "/boot/home/config/bin/filedlg".
std::string FileDialogPath();

/// The first line the file dialog tool prints when run with mode ("--open" or
/// "--save"), as fgets reads it into a 1024-byte buffer: at most 1023 bytes,
/// with its line feed if that fits. False when the tool could not be started
/// or printed nothing.
bool AskFileDialog(const char* mode, std::string* line);

/// text up to, not including, its first line feed.
std::string FirstLine(const char* text);

#endif
