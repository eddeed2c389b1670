// SPDX-License-Identifier: MIT
#ifndef WATCHDOG_H
#define WATCHDOG_H

// Ends a hung test with a sentence instead of leaving it to CTest's limit.

#include <string>

/// Watches every test from here on: one that runs longer than seconds ends
/// the process with a sentence naming it. Installed by the tests' mains.
void InstallWatchdog(unsigned seconds);

/// Gives the running test a limit of its own from now, naming what it waits
/// for; the next test gets the installed limit again.
void ArmWatchdog(unsigned seconds, const std::string& what);

#endif
