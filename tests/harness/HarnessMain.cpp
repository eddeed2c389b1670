// SPDX-License-Identifier: MIT
// main for window tests: the display readied, a watchdog, then every test.
#include "Harness.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <stdio.h>

int
main(int argc, char** argv)
{
	::testing::InitGoogleTest(&argc, argv);
	// Listing the tests (as test discovery does) needs no display.
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();
	std::string error;
	if (!harness::StartDisplay(&error)) {
		fprintf(stderr, "%s\n", error.c_str());
		return 1;
	}
	InstallWatchdog(60);
	return RUN_ALL_TESTS();
}
