// SPDX-License-Identifier: MIT
// main for the test programs without windows: every test under a watchdog of
// 120 seconds, so CTest's limit lies beyond it.
#include "Watchdog.h"

#include <gtest/gtest.h>

int
main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	InstallWatchdog(120);
	return RUN_ALL_TESTS();
}
