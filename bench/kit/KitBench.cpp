// SPDX-License-Identifier: MIT
// Prints how fast the kit is on a private Xvfb: time from Show until the
// window is drawn on the server, CPU used by idle windows, messages handled
// per second, the cost of locking a window from another thread, and the time
// a text field takes to show a long paste (posted, and from another program
// through the clipboard) and a keystroke at the end of a long text, and the
// memory a path field holds after 100,000 keystrokes and after a 50 MB paste
// that was emptied again; and the time a field's text takes to be measured
// at growing lengths, whole and after a change, and to be looked up.
#include <Application.h>
#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include "Harness.h"
#include "TestSupport.h"
#include <WindowPrivate.h>
#include <TextLayout.h>
#include <NativeWindow.h>
#include <TestDriver.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double
Milliseconds(Clock::duration duration)
{
	return std::chrono::duration<double, std::milli>(duration).count();
}

double
CPUSeconds()
{
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
		+ (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A dialog of the size the application shows, with its usual controls.
BWindow*
NewDialog(int index)
{
	BWindow* window = new BWindow(BRect(50 + index * 7, 50 + index * 5, 375 + index * 7,
		250 + index * 5), "Compiler Setup", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	BView* top = new BView(window->Bounds(), "top", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(top);
	top->AddChild(new BTextControl(BRect(10, 10, 315, 33), "in", "BF Source Input:", "", NULL));
	top->AddChild(new BTextControl(BRect(10, 40, 315, 63), "out", "Binary Output:", "", NULL));
	top->AddChild(new BCheckBox(BRect(10, 75, 200, 92), "opt", "Optimize", NULL));
	top->AddChild(new BStringView(BRect(10, 100, 200, 115), "s", "Stripping BF Source"));
	BButton* ok = new BButton(BRect(240, 160, 315, 189), "ok", "OK", new BMessage('tsOK'));
	top->AddChild(ok);
	ok->MakeDefault(true);
	return window;
}

bool
OnServer(BWindow* window)
{
	if (!window->Lock())
		return false;
	bool drawn = BPrivate::WindowPrivate::IsOnScreen(window);
	BRect frame = window->Frame();
	window->Unlock();
	rgb_color pixel;
	return drawn && BPrivate::TestDriver::PixelAt(frame.LeftTop() + BPoint(5, 150), &pixel)
		&& pixel.red == 216 && pixel.green == 216 && pixel.blue == 216;
}

void
ShowLatency()
{
	std::vector<double> times;
	for (int i = 0; i < 20; i++) {
		BWindow* window = NewDialog(i);
		Clock::time_point start = Clock::now();
		window->Show();
		while (!OnServer(window))
			std::this_thread::sleep_for(std::chrono::microseconds(200));
		times.push_back(Milliseconds(Clock::now() - start));
		window->Lock();
		window->Quit();
	}
	std::sort(times.begin(), times.end());
	printf("Show to drawn on screen: median %.1f ms, worst %.1f ms (20 dialogs)\n",
		times[times.size() / 2], times.back());
}

void
IdleCPU()
{
	std::vector<BWindow*> windows;
	for (int i = 0; i < 3; i++) {
		windows.push_back(NewDialog(i));
		windows.back()->Show();
	}
	for (BWindow* window : windows)
		harness::WaitUntilOnScreen(window);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	double before = CPUSeconds();
	Clock::time_point start = Clock::now();
	std::this_thread::sleep_for(std::chrono::seconds(2));
	double cpu = CPUSeconds() - before;
	double wall = std::chrono::duration<double>(Clock::now() - start).count();
	printf("Idle, 3 windows shown: %.2f%% CPU (%.1f ms of CPU in %.1f s)\n",
		100 * cpu / wall, cpu * 1000, wall);
	for (BWindow* window : windows) {
		window->Lock();
		window->Quit();
	}
}

class CountingLooper : public BLooper {
public:
	void MessageReceived(BMessage*) override { count++; }
	std::atomic<int> count{0};
};

void
MessageThroughput()
{
	CountingLooper* looper = new CountingLooper;
	looper->Lock();
	looper->Run();
	looper->Unlock();
	constexpr int kMessages = 200000;
	Clock::time_point start = Clock::now();
	BMessage message('ping');
	for (int i = 0; i < kMessages; i++)
		looper->PostMessage(&message);
	while (looper->count < kMessages)
		std::this_thread::sleep_for(std::chrono::microseconds(100));
	double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	printf("Messages: %.0f posted and handled per second\n", kMessages / seconds);

	constexpr int kLocks = 200000;
	start = Clock::now();
	for (int i = 0; i < kLocks; i++) {
		looper->LockLooper();
		looper->UnlockLooper();
	}
	printf("LockLooper + UnlockLooper from another thread: %.0f ns\n",
		std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kLocks);
	looper->Lock();
	looper->Quit();
}

// A BF-like text of that many bytes, with a space now and then as people
// paste it.
std::string
SourceText(size_t bytes)
{
	static const char kPattern[] = "++++[>++++<-]>.[-] ";
	std::string text;
	text.reserve(bytes);
	while (text.size() < bytes)
		text += kPattern[text.size() % (sizeof(kPattern) - 1)];
	return text;
}

// Posts a message to the window and waits until the field holds length
// bytes and the change is drawn: the window measures a changed text with
// its lock let go before it draws, and whatever it has not drawn yet when
// the text is seen, UpdateIfNeeded draws.
double
HandledAndDrawn(BWindow* window, BTextControl* field, BMessage* message, size_t length)
{
	Clock::time_point start = Clock::now();
	window->PostMessage(message);
	for (;;) {
		window->Lock();
		bool done = strlen(field->Text()) == length;
		if (done)
			window->UpdateIfNeeded();
		window->Unlock();
		if (done)
			return Milliseconds(Clock::now() - start);
		std::this_thread::sleep_for(std::chrono::microseconds(50));
	}
}

// From Ctrl-V to the field holding the whole text, handled and drawn: the
// request, the pieces the other program sends and the field's update.
// Median of five pastes.
void
PasteFromOtherProgram(BWindow* window, BTextControl* field, const char* tool,
	const std::string& text)
{
	ScratchFolder folder;
	std::string file = folder / "offered";
	WriteFile(file, text);
	std::vector<double> times;
	for (int i = 0; i < 5; i++) {
		window->Lock();
		field->SetText("");
		window->Unlock();
		unsigned long before = BPrivate::TestDriver::SelectionOwner(true);
		auto owner = std::make_unique<Process>(std::string(tool) == "xclip"
			? std::vector<std::string>{"xclip", "-quiet", "-loops", "1", "-selection",
				"clipboard", "-i", file}
			: std::vector<std::string>{"sh", "-c", "exec xsel --nodetach --clipboard --input"
				" < \"$0\"", file});
		unsigned long current = 0;
		if (!harness::WaitFor([&] {
				current = BPrivate::TestDriver::SelectionOwner(true);
				return current != 0 && current != before;
			})) {
			fprintf(stderr, "kit_bench: %s never took the clipboard: %s\n", tool,
				owner->Errors().c_str());
			exit(1);
		}
		Clock::time_point start = Clock::now();
		BPrivate::TestDriver::TapKey("v", B_CONTROL_KEY);
		for (;;) {
			window->Lock();
			bool done = strlen(field->Text()) == text.size();
			if (done)
				window->UpdateIfNeeded();
			window->Unlock();
			if (done)
				break;
			if (Clock::now() - start > std::chrono::seconds(20)) {
				fprintf(stderr, "kit_bench: a paste from %s did not arrive in 20 s\n", tool);
				exit(1);
			}
			std::this_thread::sleep_for(std::chrono::microseconds(50));
		}
		times.push_back(Milliseconds(Clock::now() - start));
		// The server may hand the next owner the same window id once this
		// one is gone, so the next paste waits until it is.
		owner.reset();
		harness::WaitFor([&] { return BPrivate::TestDriver::SelectionOwner(true) != current; });
	}
	std::sort(times.begin(), times.end());
	printf("Paste of 1 MB from %s, from Ctrl-V to handled and drawn: median %.1f ms,"
		" worst %.1f ms (5 pastes)\n", tool, times[times.size() / 2], times.back());
}

void
TextFieldEditing()
{
	BWindow* window = new BWindow(BRect(50, 50, 375, 100), "Compiler Setup", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	BTextControl* field = new BTextControl(BRect(10, 10, 315, 33), "in", "BF Source Input:",
		"", NULL);
	window->AddChild(field);
	window->Show();
	harness::WaitUntilOnScreen(window);
	window->Lock();
	field->MakeFocus(true);
	window->Unlock();

	constexpr size_t kPasted = 1 << 20;
	BMessage paste(BPrivate::kMsgPasteText);
	std::string pasted = SourceText(kPasted);
	paste.AddData("text", B_RAW_TYPE, pasted.data(), (ssize_t)pasted.size());
	printf("Paste of 1 MB into a text field, handled and drawn: %.1f ms\n",
		HandledAndDrawn(window, field, &paste, kPasted));
	PasteFromOtherProgram(window, field, "xclip", pasted);
	PasteFromOtherProgram(window, field, "xsel", pasted);

	constexpr size_t kTyped = 100 * 1024;
	window->Lock();
	field->SetText(SourceText(kTyped).c_str());
	window->Unlock();
	std::vector<double> times;
	BMessage key(B_KEY_DOWN);
	key.AddString("bytes", "+");
	for (size_t i = 1; i <= 20; i++)
		times.push_back(HandledAndDrawn(window, field, &key, kTyped + i));
	std::sort(times.begin(), times.end());
	printf("Keystroke at the end of 100 KB, handled and drawn: median %.1f ms, worst %.1f ms"
		" (20 keys)\n", times[times.size() / 2], times.back());
	window->Lock();
	window->Quit();
}

// The resident set of the process, in MB.
double
ResidentMB()
{
	FILE* statm = fopen("/proc/self/statm", "re");
	long pages = 0, resident = 0;
	if (statm == NULL || fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
		fprintf(stderr, "kit_bench: cannot read /proc/self/statm\n");
		exit(1);
	}
	fclose(statm);
	return resident * (double)sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// Waits until the window has handled everything posted before this call:
// it holds its lock while it handles a batch.
void
Drain(BWindow* window)
{
	while (window->CountMessages() > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	window->Lock();
	window->Unlock();
}

// A path field as the setup window has it: the memory after 100,000 typed
// keys (a field emptied whenever it is full), and after a 50 MB paste that
// is then emptied.
void
PathFieldMemory()
{
	BWindow* window = new BWindow(BRect(50, 50, 375, 100), "Compiler Setup", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	BTextControl* field = new BTextControl(BRect(10, 10, 315, 33), "in", "BF Source Input:",
		"", NULL);
	field->SetMaxBytes(PATH_MAX - 1);
	window->AddChild(field);
	window->Show();
	harness::WaitUntilOnScreen(window);
	window->Lock();
	field->MakeFocus(true);
	window->Unlock();
	double start = ResidentMB();

	constexpr int kKeys = 100000;
	const char kBackspace[] = {B_BACKSPACE, 0};
	for (int i = 0; i < kKeys; i++) {
		BMessage key(B_KEY_DOWN);
		key.AddString("bytes", i % 7 == 6 ? " " : i % 11 == 10 ? kBackspace : "x");
		window->PostMessage(&key);
		if (i % 5000 == 4999) {
			BMessage selectAll(B_SELECT_ALL);
			BMessage clear(B_CLEAR);
			window->PostMessage(&selectAll, field);
			window->PostMessage(&clear, field);
		}
		if (i % 1000 == 999)
			Drain(window);
	}
	Drain(window);
	double afterKeys = ResidentMB();

	{
		BMessage paste(BPrivate::kMsgPasteText);
		std::string pasted(50 * 1024 * 1024, 'x');
		paste.AddData("text", B_RAW_TYPE, pasted.data(), (ssize_t)pasted.size());
		window->Lock();
		field->SetText("");
		window->Unlock();
		window->PostMessage(&paste);
	}
	Drain(window);
	window->Lock();
	size_t held = strlen(field->Text());
	field->SetText("");
	window->Unlock();
	Drain(window);
	double afterPaste = ResidentMB();
	printf("Path field memory: %.1f MB at start, %.1f MB after %d keys, %.1f MB after a 50 MB"
		" paste (%zu bytes kept) was emptied\n", start, afterKeys, kKeys, afterPaste, held);
	window->Lock();
	window->Quit();
}

// The median of five runs of what, in milliseconds.
template <typename What>
double
MedianMilliseconds(What what)
{
	std::vector<double> times;
	for (int run = 0; run < 5; run++) {
		Clock::time_point start = Clock::now();
		what();
		times.push_back(Milliseconds(Clock::now() - start));
	}
	std::sort(times.begin(), times.end());
	return times[times.size() / 2];
}

// Measuring is to grow linearly with the text: the time per KB stays the
// same from 1 KB to 1 MB. Mixed scripts, as in the hardest paths.
void
MeasuringAtGrowingLengths()
{
	const std::string kPiece = "/d\u00e9j\u00e0 \u20ac\U0001F600x ";
	printf("Measuring a text, mixed scripts (median of 5):\n");
	printf("  %8s %12s %10s %16s %14s\n", "bytes", "whole (ms)", "us per KB",
		"after a key (ms)", "lookup (us)");
	for (size_t bytes = 1024; bytes <= (1 << 20); bytes *= 4) {
		std::string text;
		while (text.size() + kPiece.size() <= bytes)
			text += kPiece;
		std::unique_ptr<BPrivate::TextLayout> whole;
		double measured = MedianMilliseconds([&] {
			whole = std::make_unique<BPrivate::TextLayout>(*be_plain_font, text);
		});
		size_t middle = text.size() / 2;
		std::string typed = text.substr(0, middle) + "+" + text.substr(middle);
		double changed = MedianMilliseconds([&] {
			BPrivate::TextLayout after(*be_plain_font, typed, whole.get());
		});
		double width = whole->WidthTo((int32)text.size());
		int32 found = 0;
		double lookup = MedianMilliseconds([&] { found += whole->NearestOffset(width / 2); });
		printf("  %8zu %12.2f %10.1f %16.2f %14.1f\n", text.size(), measured,
			measured * 1000 / (text.size() / 1024.0), changed, lookup * 1000);
	}
}

}	// namespace

int
main()
{
	std::string error;
	if (!harness::StartDisplay(&error)) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	BApplication application("application/x-vnd.kit-bench");
	ShowLatency();
	IdleCPU();
	MessageThroughput();
	TextFieldEditing();
	PathFieldMemory();
	MeasuringAtGrowingLengths();
	return 0;
}
