// SPDX-License-Identifier: MIT
// The real tapesmith binary used by ear, with the real screen reader: Orca on
// a private Xvfb under a window manager, with a private session bus and
// accessibility bus, driven by the keyboard alone as a blind user drives it.
// What Orca says is read from its debug log, where it writes every
// utterance ("SPEECH OUTPUT: '...'") whether or not a voice speaks it.

#include <AccessibleDesktop.h>
#include <SetupDriver.h>
#include <XSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace xsession;

namespace {

const char* const kOrca = "/usr/bin/orca";
// Generous: Orca is slow to start, and the app may run under a sanitizer.
constexpr double kSpeechWait = 40;

// What Orca has said, in order, from its debug log.
class SpeechLog {
public:
	explicit SpeechLog(std::string path) : fPath(std::move(path)) {}

	std::vector<std::string> Utterances() const
	{
		std::vector<std::string> said;
		const std::string marker = "SPEECH OUTPUT: '";
		// Orca makes its log once it runs.
		std::string log = Exists(fPath) ? ReadFile(fPath) : "";
		for (size_t at = log.find(marker); at != std::string::npos;
				at = log.find(marker, at + 1)) {
			size_t start = at + marker.size();
			size_t lineEnd = log.find('\n', start);
			std::string line = log.substr(start, lineEnd == std::string::npos ? std::string::npos
				: lineEnd - start);
			// The utterance, which may hold quotes, is followed by the voice's
			// settings: "SPEECH OUTPUT: 'a ' {'established': False}".
			size_t voice = line.rfind("{'");
			size_t end = line.rfind('\'', voice == std::string::npos || voice == 0
				? std::string::npos : voice - 1);
			said.push_back(line.substr(0, end == std::string::npos ? line.size() : end));
		}
		return said;
	}

	/// Marks what has been said so far: the next waits look only after it.
	void Mark() { fMark = Utterances().size(); }

	/// Waits until Orca has said, since the mark, something that contains
	/// text; moves the mark past it.
	bool WaitFor(const std::string& text, double seconds = kSpeechWait)
	{
		double deadline = MonotonicSeconds() + seconds;
		do {
			std::vector<std::string> said = Utterances();
			for (size_t i = fMark; i < said.size(); i++) {
				if (said[i].find(text) != std::string::npos) {
					fMark = i + 1;
					return true;
				}
			}
			Pause(0.1);
		} while (MonotonicSeconds() < deadline);
		return false;
	}

	/// Waits until Orca has said, since the mark, something that contains
	/// text, in any order with what else it says; keeps the mark.
	bool WaitForSinceMark(const std::string& text, double seconds = kSpeechWait)
	{
		size_t mark = fMark;
		bool said = WaitFor(text, seconds);
		fMark = mark;
		return said;
	}

	/// Whether anything said since the mark contains text.
	bool SaidSinceMark(const std::string& text) const
	{
		std::vector<std::string> said = Utterances();
		for (size_t i = fMark; i < said.size(); i++) {
			if (said[i].find(text) != std::string::npos)
				return true;
		}
		return false;
	}

	std::string Summary() const
	{
		std::string summary = "Orca said (the last wait looked from utterance "
			+ std::to_string(fMark + 1) + " on):\n";
		for (const std::string& utterance : Utterances())
			summary += "  '" + utterance + "'\n";
		return summary;
	}

private:
	std::string fPath;
	size_t fMark = 0;
};

// A Python string literal of text, which holds no quote or backslash here.
std::string
PythonString(const std::string& text)
{
	return "'" + text + "'";
}

class ScreenReader : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sDesktop = new AccessibleDesktop;
		if (!sDesktop->Problem().empty() || access(kOrca, X_OK) != 0)
			return;
		sOrcaHome = new ScratchFolder;
		std::string home = sOrcaHome->Path();
		// Orca refuses to start while any process of this user anywhere on the
		// machine is called orca (another desktop's, another test run's); its
		// session here is private, so the check is answered by a pgrep that
		// finds none.
		mkdir((home + "/bin").c_str(), 0700);
		WriteFile(home + "/bin/pgrep", "#!/bin/sh\nexit 1\n", true);
		// No voice speaks, and no daemon outlives the test: speech-dispatcher
		// is pointed at a socket that nothing serves, which it refuses to start
		// a server for, and Orca goes on without one, logging every utterance
		// all the same. Its sounds are off too: GStreamer gets no plugins to
		// scan, a scan that in a fresh home can outlast any wait.
		std::string speechAddress = "unix_socket:" + home + "/no-speech-server";
		// Orca writes its log through a buffer, so its last words may wait
		// there for long; Python is told to write that one file line by line.
		mkdir((home + "/python").c_str(), 0700);
		WriteFile(home + "/python/sitecustomize.py",
			"import builtins\n"
			"_open = builtins.open\n"
			"def _open_log(file, mode='r', buffering=-1, *args, **kwargs):\n"
			"    if file == " + PythonString(home + "/orca.log") + " and buffering == -1:\n"
			"        buffering = 1\n"
			"    return _open(file, mode, buffering, *args, **kwargs)\n"
			"builtins.open = _open_log\n");
		sLog = new SpeechLog(home + "/orca.log");
		sOrca = new Process({"/usr/bin/python3", kOrca, "--user-prefs", home + "/prefs",
			"--debug-file", home + "/orca.log"}, {{"DISPLAY", sDesktop->Display()},
			{"DBUS_SESSION_BUS_ADDRESS", sDesktop->SessionAddress()},
			{"XDG_RUNTIME_DIR", sDesktop->RuntimeFolder()}, {"HOME", home},
			{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"},
			{"XDG_CACHE_HOME", home + "/cache"}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""},
			{"SPEECHD_ADDRESS", speechAddress}, {"GST_PLUGIN_SYSTEM_PATH_1_0", home + "/none"},
			{"GST_PLUGIN_PATH_1_0", home + "/none"}, {"GST_REGISTRY_1_0", home + "/gst.bin"},
			{"PYTHONPATH", home + "/python"}, {"PATH", home + "/bin:/usr/bin:/bin"}}, home);
		sOrcaStarted = sLog->WaitFor("Screen reader on", 60);
	}

	static void TearDownTestSuite()
	{
		if (sOrca != nullptr) {
			sOrca->Kill();
			sOrca->Wait(10);
		}
		delete sOrca;
		delete sLog;
		delete sOrcaHome;
		delete sDesktop;
	}

	void SetUp() override
	{
		ASSERT_EQ(sDesktop->Problem(), "");
		ASSERT_EQ(access(kOrca, X_OK), 0) << "cannot run " << kOrca
			<< " (is the orca package installed?)";
		ASSERT_TRUE(sOrcaStarted) << "Orca did not start on the private display within 60 "
			"seconds; " << sOrca->Errors() << sOrca->Output() << sLog->Summary();
		for (const char* folder : {"/boot", "/boot/home", "/bin"})
			mkdir((fScratch.Path() + folder).c_str(), 0700);
		WriteFile(fScratch.Path() + "/h.bf", ReadFile(HELLO_BF));
	}

	void TearDown() override
	{
		if (fApp != nullptr && fApp->Running()) {
			fApp->Kill();
			fApp->Wait(10);
		}
		if (HasFailure() && sLog != nullptr)
			std::cerr << sLog->Summary();
	}

	// Starts the app in the scratch folder and waits until Orca is in its
	// first field.
	void Start()
	{
		sLog->Mark();
		fApp = std::make_unique<Process>(std::vector<std::string>{TAPESMITH_PATH},
			sDesktop->AppEnvironment(fScratch), fScratch.Path());
		ASSERT_NE(fKeys.WaitForWindow(kSetupTitle, 30), "") << fApp->Errors();
		ASSERT_TRUE(sLog->WaitFor("BF Source Input: entry")) << "Orca did not read the "
			"first field when the window opened";
	}

	// Types text one key at a time, as a person does.
	void Type(const std::string& text) { fKeys.Xdotool({"type", "--delay", "80", "--", text}); }

	static AccessibleDesktop* sDesktop;
	static ScratchFolder* sOrcaHome;
	static SpeechLog* sLog;
	static Process* sOrca;
	static bool sOrcaStarted;
	ScratchFolder fScratch;
	std::unique_ptr<Process> fApp;
	Input fKeys{sDesktop != nullptr && sDesktop->Problem().empty() ? sDesktop->Display() : ""};
};

AccessibleDesktop* ScreenReader::sDesktop = nullptr;
ScratchFolder* ScreenReader::sOrcaHome = nullptr;
SpeechLog* ScreenReader::sLog = nullptr;
Process* ScreenReader::sOrca = nullptr;
bool ScreenReader::sOrcaStarted = false;

TEST_F(ScreenReader, HearsTypingWordsTheFieldAndEveryControlWithItsState)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	Type("hi world");
	for (const char* echo : {"h ", "i ", "space ", "w ", "d "})
		EXPECT_TRUE(sLog->WaitFor(echo)) << "typing \"" << echo << "\" was not echoed";

	// A moment for Orca to answer for the last key's release, as a person
	// pauses before moving by words: a key it answers for after the app's
	// time limit reaches it after the caret has moved, and it reads a
	// character instead.
	Pause(1);
	fKeys.Key("ctrl+Left");
	EXPECT_TRUE(sLog->WaitFor("world")) << "Ctrl+Left did not speak the word at the caret";

	// Orca's "where am I" reads the field; the app never sees the key, so OK
	// is not pressed (it would complain of the empty output path).
	fKeys.Key("KP_Enter");
	EXPECT_TRUE(sLog->WaitFor("BF Source Input: entry hi world"));
	Pause(1);
	EXPECT_FALSE(sLog->SaidSinceMark("You need to enter a filename"))
		<< "KP_Enter reached the app and pressed OK";
	EXPECT_EQ(fKeys.WaitForWindow(kAlertTitle, 0.5), "") << "KP_Enter pressed OK";

	const char* const kTabStops[] = {"Browse\u2026 push button", "Binary Output: entry",
		"Browse\u2026 push button", "Optimize check box checked",
		"Leave C Sources check box not checked", "About push button", "Cancel push button",
		"OK push button"};
	for (const char* stop : kTabStops) {
		SCOPED_TRACE(stop);
		fKeys.Key("Tab");
		EXPECT_TRUE(sLog->WaitFor(stop));
	}
	fKeys.Key("Tab");
	EXPECT_TRUE(sLog->WaitFor("BF Source Input: entry")) << "Tab did not come round";
}

TEST_F(ScreenReader, OpensTheFieldsMenuFromTheKeyboardAndHearsItsItems)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	Type("x");
	ASSERT_TRUE(sLog->WaitFor("x "));
	fKeys.Key("shift+F10");
	EXPECT_TRUE(sLog->WaitFor("menu")) << "Shift+F10 opened no menu Orca heard";
	EXPECT_TRUE(sLog->WaitFor("Undo"));
	// Cut, Copy and Delete have no selection to act on and are passed over.
	fKeys.Key("Down");
	EXPECT_TRUE(sLog->WaitFor("Paste"));
	fKeys.Key("Down");
	EXPECT_TRUE(sLog->WaitFor("Select All"));
	fKeys.Key("Escape");
	EXPECT_TRUE(sLog->WaitFor("BF Source Input: entry x")) << "the field did not get the "
		"keyboard back";

	fKeys.Key("Menu");
	EXPECT_TRUE(sLog->WaitFor("Undo")) << "the Menu key opened no menu Orca heard";
	fKeys.Key("Escape");
	EXPECT_TRUE(sLog->WaitFor("BF Source Input: entry x"));
}

TEST_F(ScreenReader, HearsTheAboutAlert)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	fKeys.Key("shift+Tab");
	ASSERT_TRUE(sLog->WaitFor("OK push button"));
	fKeys.Key("shift+Tab");
	fKeys.Key("shift+Tab");
	ASSERT_TRUE(sLog->WaitFor("About push button"));
	fKeys.Key("space");
	EXPECT_TRUE(sLog->WaitFor("About tapesmith"));
	EXPECT_TRUE(sLog->WaitFor("a BrainFsck compiler"));
	fKeys.Key("Return");
	EXPECT_TRUE(sLog->WaitFor("Compiler Setup"));
}

TEST_F(ScreenReader, HearsABuildToItsEnd)
{
	ASSERT_NO_FATAL_FAILURE(Start());
	Type("h.bf");
	fKeys.Key("Tab");
	fKeys.Key("Tab");
	ASSERT_TRUE(sLog->WaitFor("Binary Output: entry"));
	Type("hi");
	ASSERT_TRUE(sLog->WaitFor("i "));
	sLog->Mark();
	fKeys.Key("Return");
	EXPECT_TRUE(sLog->WaitForSinceMark("Compiler frame"));
	EXPECT_TRUE(sLog->WaitForSinceMark("Close push button")) << "the keyboard did not go to "
		"Close";
	EXPECT_TRUE(sLog->WaitForSinceMark("Build finished"));
	EXPECT_EQ(RunProgram({fScratch.Path() + "/hi"}).output, "Hello World!\n");
	sLog->Mark();
	fKeys.Key("Return");
	EXPECT_TRUE(sLog->WaitFor("Compiler Setup")) << "Close did not close the window";
}

TEST_F(ScreenReader, HearsWhyABuildFailed)
{
	WriteFile(fScratch.Path() + "/bin/gcc",
		"#!/bin/sh\necho 'bf.cpp:1:1: error: the compiler is broken' >&2\nexit 1\n", true);
	ASSERT_NO_FATAL_FAILURE(Start());
	Type("h.bf");
	fKeys.Key("Tab");
	fKeys.Key("Tab");
	ASSERT_TRUE(sLog->WaitFor("Binary Output: entry"));
	Type("hi");
	ASSERT_TRUE(sLog->WaitFor("i "));
	sLog->Mark();
	fKeys.Key("Return");
	// The alert may come before or after the progress window is read.
	EXPECT_TRUE(sLog->WaitForSinceMark("alert tapesmith"));
	EXPECT_TRUE(sLog->WaitForSinceMark("The build failed at \u201cCompiling\u201d."))
		<< "the failure alert was not read";
	ASSERT_NE(fKeys.WaitForWindow(kAlertTitle, 30), "");
	EXPECT_TRUE(sLog->WaitForSinceMark("OK push button"));
	// Past the alert, the failure's sentence is on Close, where the keyboard is.
	sLog->Mark();
	fKeys.Key("Return");
	EXPECT_TRUE(sLog->WaitFor("Close push button"));
	EXPECT_TRUE(sLog->WaitFor("The build failed at \u201cCompiling\u201d."));
	// Orca's flat review reads the window line by line as it is shown: from
	// Close (KP_8 reads its line) up to the red failure line (KP_7).
	sLog->Mark();
	fKeys.Key("KP_Up");
	ASSERT_TRUE(sLog->WaitFor("Close")) << "flat review did not start on Close";
	fKeys.Key("KP_Home");
	EXPECT_TRUE(sLog->WaitFor("The build failed at \u201cCompiling\u201d."))
		<< "flat review did not reach the failure line above Close";
	fKeys.Key("KP_Home");
	EXPECT_TRUE(sLog->WaitFor("Mimesetting Binary")) << "flat review did not reach the rows";
}

// Browse… opens the desktop's file chooser, whose title is spoken as that of
// a chooser any other program opens; leaving it gives the keyboard back.
TEST_F(ScreenReader, HearsTheFileChoosersTitles)
{
	std::string tools = fScratch.Path() + "/boot/home/config/bin";
	mkdir((fScratch.Path() + "/boot/home/config").c_str(), 0700);
	mkdir(tools.c_str(), 0700);
	ASSERT_EQ(symlink(FILEDLG_PATH, (tools + "/filedlg").c_str()), 0);
	ASSERT_NO_FATAL_FAILURE(Start());
	fKeys.Key("Tab");
	ASSERT_TRUE(sLog->WaitFor("Browse\u2026 push button"));
	fKeys.Key("space");
	EXPECT_TRUE(sLog->WaitFor("Open BF Source file chooser")) << "the open chooser's title "
		"was not spoken";
	EXPECT_TRUE(sLog->WaitFor("table")) << "the file list was not read after the title";
	ASSERT_NE(fKeys.WaitForWindow("Open BF Source", 30), "");
	fKeys.Key("Escape");
	EXPECT_TRUE(fKeys.WaitForNoWindow("Open BF Source")) << "Escape left the chooser open";
	EXPECT_TRUE(sLog->WaitFor("Browse\u2026 push button")) << "the keyboard did not come "
		"back to Browse\u2026";

	fKeys.Key("Tab");
	fKeys.Key("Tab");
	ASSERT_TRUE(sLog->WaitFor("Browse\u2026 push button"));
	fKeys.Key("space");
	EXPECT_TRUE(sLog->WaitFor("Save Binary As")) << "the save chooser's title was not spoken";
	ASSERT_NE(fKeys.WaitForWindow("Save Binary As", 30), "");
	fKeys.Key("Escape");
	EXPECT_TRUE(fKeys.WaitForNoWindow("Save Binary As")) << "Escape left the chooser open";
}

}	// namespace
