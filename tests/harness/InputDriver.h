// SPDX-License-Identifier: MIT
// What the harness asks of the display it tests on: a private Xvfb driven
// through XTest (InputDriverX11.cpp, in kit_harness) or the headless
// backend's display in memory (InputDriverHeadless.cpp, in
// kit_headless_harness). Coordinates are screen coordinates.
#ifndef TESTS_HARNESS_INPUT_DRIVER_H
#define TESTS_HARNESS_INPUT_DRIVER_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <string>
#include <vector>

namespace harness {
namespace input {

/// Makes the display ready for the process's windows; false with a reason.
bool StartDisplay(std::string* error);
void MoveMouse(BPoint screen);
void PressButton(int button);
void ReleaseButton(int button);
bool TapKey(const char* keysymName, uint32 modifiers);
/// Holds the B_*_KEY modifiers down, or lets go of them.
void HoldModifiers(uint32 modifiers, bool down);
void Type(const char* utf8);
/// Waits until the display has handled everything sent so far.
void Sync();
bool ReadScreen(BRect rect, std::vector<rgb_color>& pixels);
bool SaveScreenPNG(BRect rect, const char* path);
bool RequestClose(const char* title);

}	// namespace input
}	// namespace harness

#endif
