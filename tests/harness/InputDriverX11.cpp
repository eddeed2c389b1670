// SPDX-License-Identifier: MIT
// The harness on a private Xvfb, with XTest input.
#include "InputDriver.h"

#include "XvfbServer.h"

#include <TestDriver.h>

#include <stdlib.h>

namespace harness {
namespace input {

namespace {

// Lives until the process ends: the windows' connection uses it to the last.
XvfbServer* sServer = NULL;

void
StopServer()
{
	// Runs at normal process exit through atexit.
	delete sServer;
	sServer = NULL;
}

}	// namespace

bool
StartDisplay(std::string* error)
{
	// A second call reuses the running server and does not register StopServer again. The handler
	// is registered before the server is known to be ready, so a server that failed to start is
	// deleted too.
	if (sServer == NULL) {
		sServer = new XvfbServer(1024, 768);
		atexit(StopServer);
	}
	if (!sServer->Ready()) {
		*error = sServer->Problem();
		return false;
	}
	// Connect is given no display name, so DISPLAY has to be set first. The last argument replaces
	// a value inherited from the user's session, which keeps the tests' windows and input off that
	// desktop.
	setenv("DISPLAY", sServer->Name().c_str(), 1);
	if (!BPrivate::TestDriver::Connect()) {
		*error = "cannot connect to the private X server " + sServer->Name();
		return false;
	}
	return true;
}

void MoveMouse(BPoint screen) { BPrivate::TestDriver::MoveMouse(screen); }
void PressButton(int button) { BPrivate::TestDriver::PressButton(button); }
void ReleaseButton(int button) { BPrivate::TestDriver::ReleaseButton(button); }

bool
TapKey(const char* keysymName, uint32 modifiers)
{
	return BPrivate::TestDriver::TapKey(keysymName, modifiers);
}

void
HoldModifiers(uint32 modifiers, bool down)
{
	BPrivate::TestDriver::HoldModifiers(modifiers, down);
}

void Type(const char* utf8) { BPrivate::TestDriver::Type(utf8); }
void Sync() { BPrivate::TestDriver::Sync(); }

bool
ReadScreen(BRect rect, std::vector<rgb_color>& pixels)
{
	return BPrivate::TestDriver::ReadScreen(rect, pixels);
}

bool
SaveScreenPNG(BRect rect, const char* path)
{
	return BPrivate::TestDriver::SaveScreenPNG(rect, path);
}

bool
RequestClose(const char* title)
{
	return BPrivate::TestDriver::RequestClose(title);
}

}	// namespace input
}	// namespace harness
