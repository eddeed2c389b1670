// SPDX-License-Identifier: MIT
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

// Everything the test-support library offers, for tests that use most of it:
// scratch folders, files, running programs, a private X server and
// accessibility bus, the watchdog.

#include "AccessibilityBus.h"
#include "Files.h"
#include "Process.h"
#include "Program.h"
#include "ScratchFolder.h"
#include "Watchdog.h"
#include "XvfbServer.h"

#endif
