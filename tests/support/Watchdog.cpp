// SPDX-License-Identifier: MIT
// The watchdog is a thread that waits on a deadline the test listener moves:
// armed when a test starts, disarmed when it ends. A thread rather than
// alarm(), so the sentence is written outside a signal handler.
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Never destroyed: the thread still waits on it when the process exits.
struct WatchState {
	std::mutex mutex;
	std::condition_variable changed;
	std::string what;
	unsigned limit = 0;
	std::chrono::steady_clock::time_point deadline;
	bool armed = false;

	void Arm(unsigned seconds, const std::string& name)
	{
		std::lock_guard<std::mutex> lock(mutex);
		what = name;
		limit = seconds;
		deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		armed = true;
		changed.notify_all();
	}

	void Disarm()
	{
		std::lock_guard<std::mutex> lock(mutex);
		armed = false;
		changed.notify_all();
	}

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
				fprintf(stderr, "\n%s did not finish within %u seconds and was stopped.\n",
					what.c_str(), limit);
				fflush(stderr);
				_exit(1);
			}
		}
	}
};

WatchState&
State()
{
	static WatchState* state = [] {
		WatchState* created = new WatchState;
		std::thread([created] { created->Watch(); }).detach();
		return created;
	}();
	return *state;
}

class WatchdogListener : public testing::EmptyTestEventListener {
public:
	explicit WatchdogListener(unsigned seconds) : fSeconds(seconds) {}

	void OnTestStart(const testing::TestInfo& test) override
	{
		State().Arm(fSeconds, std::string(test.test_suite_name()) + "." + test.name());
	}

	void OnTestEnd(const testing::TestInfo&) override
	{
		State().Disarm();
	}

private:
	unsigned fSeconds;
};

}	// namespace

void
InstallWatchdog(unsigned seconds)
{
	State();
	testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(seconds));
}

void
ArmWatchdog(unsigned seconds, const std::string& what)
{
	State().Arm(seconds, what);
}
