// main for the on-screen layout tests: a private X server, then the tests,
// under a watchdog that ends a hung run with a sentence.
#include <Harness.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdio.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRunLimitSeconds = 90;

void StartWatchdog()
{
	std::thread([] {
		std::this_thread::sleep_for(std::chrono::seconds(kRunLimitSeconds));
		fprintf(stderr, "the on-screen layout tests did not finish within %d seconds\n",
			kRunLimitSeconds);
		fflush(stderr);
		_exit(1);
	}).detach();
}

} // namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	std::string error;
	if (!harness::StartDisplay(&error)) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	StartWatchdog();
	return RUN_ALL_TESTS();
}
