#include "Harness.h"

#include <Application.h>
#include <Button.h>

#include <private/interface/WindowPrivate.h>
#include <private/x11/TestDriver.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace harness {

namespace {

pid_t sServer = -1;

void
StopServer()
{
	if (sServer > 0) {
		kill(sServer, SIGTERM);
		waitpid(sServer, NULL, 0);
		sServer = -1;
	}
}

void
Settle()
{
	// Lets the window threads read what the server just delivered.
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}	// namespace

bool
StartDisplay(std::string* error)
{
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		*error = std::string("cannot create a pipe: ") + strerror(errno);
		return false;
	}
	pid_t child = fork();
	if (child < 0) {
		*error = std::string("cannot fork: ") + strerror(errno);
		return false;
	}
	if (child == 0) {
		// The server goes with the test process, however that ends.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() == 1)
			_exit(1);
		dup2(fds[1], 3);
		int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
			"-nolisten", "tcp", "-noreset", (char*)NULL);
		_exit(127);
	}
	close(fds[1]);
	sServer = child;
	atexit(StopServer);

	char number[32] = {};
	size_t length = 0;
	pollfd readable = {fds[0], POLLIN, 0};
	while (length < sizeof(number) - 1 && poll(&readable, 1, 10000) > 0) {
		ssize_t got = read(fds[0], number + length, sizeof(number) - 1 - length);
		if (got <= 0)
			break;
		length += got;
		if (memchr(number, '\n', length) != NULL)
			break;
	}
	close(fds[0]);
	if (length == 0 || number[0] < '0' || number[0] > '9') {
		*error = "Xvfb did not start (is the xvfb package installed?)";
		return false;
	}
	number[strcspn(number, "\n")] = '\0';
	std::string display = std::string(":") + number;
	setenv("DISPLAY", display.c_str(), 1);
	if (!BPrivate::TestDriver::Connect()) {
		*error = "cannot connect to the private X server " + display;
		return false;
	}
	return true;
}

namespace {

// Shared by the listener and the watching thread; never destroyed, since the
// thread is still waiting on it when the process exits.
struct WatchState {
	int limit = 60;
	std::mutex mutex;
	std::condition_variable changed;
	std::string name;
	std::chrono::steady_clock::time_point deadline;
	bool armed = false;

	void Watch()
	{
		std::unique_lock<std::mutex> lock(mutex);
		for (;;) {
			if (!armed) {
				changed.wait(lock);
				continue;
			}
			auto until = deadline;
			if (changed.wait_until(lock, until) == std::cv_status::timeout && armed
				&& deadline == until) {
				fprintf(stderr, "%s hung: still running after %d seconds\n", name.c_str(),
					limit);
				fflush(stderr);
				StopServer();
				_exit(1);
			}
		}
	}
};

class Watchdog : public ::testing::EmptyTestEventListener {
public:
	explicit Watchdog(WatchState* state) : fState(state) {}

	void OnTestStart(const ::testing::TestInfo& info) override
	{
		std::lock_guard<std::mutex> lock(fState->mutex);
		fState->name = std::string(info.test_suite_name()) + "." + info.name();
		fState->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(fState->limit);
		fState->armed = true;
		fState->changed.notify_all();
	}

	void OnTestEnd(const ::testing::TestInfo&) override
	{
		std::lock_guard<std::mutex> lock(fState->mutex);
		fState->armed = false;
		fState->changed.notify_all();
	}

private:
	WatchState* fState;
};

}	// namespace

void
InstallWatchdog(int seconds)
{
	WatchState* state = new WatchState;
	state->limit = seconds;
	std::thread([state] { state->Watch(); }).detach();
	::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(state));
}

bool
WaitFor(const std::function<bool()>& condition, double seconds)
{
	auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::microseconds((int64_t)(seconds * 1e6));
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

bool
WithLocked(BLooper* looper, const std::function<void()>& f)
{
	if (!looper->Lock()) {
		ADD_FAILURE() << "cannot lock the window: it is gone";
		return false;
	}
	f();
	looper->Unlock();
	return true;
}

struct AppRunner::Data {
	std::thread thread;
	std::atomic<bool> finished{false};
};

AppRunner::AppRunner()
	:
	fData(new Data)
{
	fData->thread = std::thread([this] {
		be_app->Run();
		fData->finished = true;
	});
}

AppRunner::~AppRunner()
{
	Stop();
	delete fData;
}

bool
AppRunner::Stop(double seconds)
{
	if (!fData->thread.joinable())
		return true;
	if (!fData->finished)
		be_app->PostMessage(B_QUIT_REQUESTED);
	if (!WaitFor([this] { return fData->finished.load(); }, seconds)) {
		ADD_FAILURE() << "the application loop did not end within " << seconds << " seconds";
		fData->thread.detach();
		return false;
	}
	fData->thread.join();
	return true;
}

bool
AppRunner::Finished() const
{
	return fData->finished;
}

bool
WaitUntilOnScreen(BWindow* window, double seconds)
{
	bool onScreen = WaitFor([&] {
		if (!window->Lock())
			return false;
		bool drawn = BPrivate::WindowPrivate::IsOnScreen(window);
		window->Unlock();
		return drawn;
	}, seconds);
	// The window's drawing was sent before this request reaches the server.
	BPrivate::TestDriver::Sync();
	return onScreen;
}

bool
WaitUntilActive(BWindow* window, double seconds)
{
	return WaitFor([&] {
		bool active = false;
		if (!window->Lock())
			return false;
		active = window->IsActive();
		window->Unlock();
		return active;
	}, seconds);
}

BPoint
ScreenPoint(BView* view)
{
	BPoint point;
	WithLocked(view->Window(), [&] {
		BRect bounds = view->Bounds();
		point = view->ConvertToScreen(BPoint(std::floor((bounds.left + bounds.right) / 2),
			std::floor((bounds.top + bounds.bottom) / 2)));
	});
	return point;
}

BPoint
ScreenPoint(BView* view, BPoint local)
{
	BPoint point;
	WithLocked(view->Window(), [&] { point = view->ConvertToScreen(local); });
	return point;
}

namespace {

void
ClickOnScreen(BPoint where, int button)
{
	BPrivate::TestDriver::MoveMouse(where);
	BPrivate::TestDriver::PressButton(button);
	BPrivate::TestDriver::ReleaseButton(button);
	Settle();
}

}	// namespace

void
Click(BView* view, int button)
{
	ClickOnScreen(ScreenPoint(view), button);
}

void
Click(BView* view, BPoint local, int button)
{
	ClickOnScreen(ScreenPoint(view, local), button);
}

void
Drag(BView* view, BPoint from, BPoint to)
{
	BPrivate::TestDriver::MoveMouse(ScreenPoint(view, from));
	BPrivate::TestDriver::PressButton(1);
	Settle();
	BPrivate::TestDriver::MoveMouse(ScreenPoint(view, to));
	Settle();
	BPrivate::TestDriver::ReleaseButton(1);
	Settle();
}

void
Key(const char* keysymName, uint32 modifiers)
{
	if (!BPrivate::TestDriver::TapKey(keysymName, modifiers))
		ADD_FAILURE() << "the keyboard has no key " << keysymName;
	Settle();
}

void
Type(const char* utf8)
{
	BPrivate::TestDriver::Type(utf8);
	Settle();
}

BAlert*
WaitForAlert(double seconds)
{
	BAlert* found = NULL;
	WaitFor([&] {
		for (int32 i = be_app->CountWindows() - 1; i >= 0 && found == NULL; i--) {
			BWindow* window = be_app->WindowAt(i);
			if (window == NULL || !window->Lock())
				continue;
			BAlert* alert = dynamic_cast<BAlert*>(window);
			if (alert != NULL && !alert->IsHidden())
				found = alert;
			window->Unlock();
		}
		return found != NULL;
	}, seconds);
	return found;
}

void
PressAlertButton(BAlert* alert, int32 index)
{
	BButton* button = NULL;
	WithLocked(alert, [&] { button = alert->ButtonAt(index); });
	if (button == NULL) {
		ADD_FAILURE() << "the alert has no button " << index;
		return;
	}
	if (!WaitUntilOnScreen(alert))
		ADD_FAILURE() << "the alert never appeared on screen";
	Click(button);
}

rgb_color
PixelAt(BWindow* window, BPoint windowPoint)
{
	BPoint screen;
	WithLocked(window, [&] { screen = window->ConvertToScreen(windowPoint); });
	rgb_color color = {};
	BPrivate::TestDriver::PixelAt(screen, &color);
	return color;
}

int32
CountPixelsWhere(BWindow* window, BRect windowRect, const std::function<bool(rgb_color)>& test)
{
	BRect screen;
	WithLocked(window, [&] { screen = window->ConvertToScreen(windowRect); });
	std::vector<rgb_color> pixels;
	if (!BPrivate::TestDriver::ReadScreen(screen, pixels))
		return -1;
	int32 count = 0;
	for (const rgb_color& pixel : pixels) {
		if (test(pixel))
			count++;
	}
	return count;
}

int32
CountPixels(BWindow* window, BRect windowRect, rgb_color color)
{
	return CountPixelsWhere(window, windowRect, [color](rgb_color pixel) {
		return pixel.red == color.red && pixel.green == color.green && pixel.blue == color.blue;
	});
}

bool
IsDark(rgb_color color)
{
	return color.red < 90 && color.green < 90 && color.blue < 90;
}

bool
PressCloseBox(BWindow* window)
{
	std::string title;
	WithLocked(window, [&] { title = window->Title(); });
	return BPrivate::TestDriver::RequestClose(title.c_str());
}

bool
SaveWindowPNG(BWindow* window, const char* path)
{
	BRect frame;
	WithLocked(window, [&] { frame = window->Frame(); });
	return BPrivate::TestDriver::SaveScreenPNG(frame, path);
}

int32
CountWindows()
{
	return be_app != NULL ? be_app->CountWindows() : 0;
}

}	// namespace harness
