// SPDX-License-Identifier: MIT
// The harness on the headless backend's display: no X server, input that
// reaches the windows' queues directly.
#include "InputDriver.h"

#include <HeadlessDriver.h>

#include <stdlib.h>

namespace harness {
namespace input {

bool
StartDisplay(std::string*)
{
	// Chosen before the first window; without DISPLAY nothing can reach X.
	setenv("TAPESMITH_BACKEND", "headless", 1);
	unsetenv("DISPLAY");
	return true;
}

void MoveMouse(BPoint screen) { BPrivate::HeadlessDriver::MoveMouse(screen); }
void PressButton(int button) { BPrivate::HeadlessDriver::PressButton(button); }
void ReleaseButton(int button) { BPrivate::HeadlessDriver::ReleaseButton(button); }

bool
TapKey(const char* keysymName, uint32 modifiers)
{
	return BPrivate::HeadlessDriver::TapKey(keysymName, modifiers);
}

void
HoldModifiers(uint32 modifiers, bool down)
{
	BPrivate::HeadlessDriver::HoldModifiers(modifiers, down);
}

void Type(const char* utf8) { BPrivate::HeadlessDriver::Type(utf8); }

// Input is queued for the windows as it is given; nothing is in flight.
void Sync() {}

bool
ReadScreen(BRect rect, std::vector<rgb_color>& pixels)
{
	return BPrivate::HeadlessDriver::ReadScreen(rect, pixels);
}

bool
SaveScreenPNG(BRect rect, const char* path)
{
	return BPrivate::HeadlessDriver::SaveScreenPNG(rect, path);
}

bool
RequestClose(const char* title)
{
	return BPrivate::HeadlessDriver::RequestClose(title);
}

}	// namespace input
}	// namespace harness
