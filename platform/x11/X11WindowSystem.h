// SPDX-License-Identifier: MIT
// The X11 backend's connection to the display.
#ifndef PLATFORM_X11_X11_WINDOW_SYSTEM_H
#define PLATFORM_X11_X11_WINDOW_SYSTEM_H

#include <WindowSystem.h>

#include <X11/Xlib.h>

#include <atomic>

namespace BPrivate {

class X11WindowSystem final : public WindowSystem {
public:
	/// Connects to $DISPLAY; NULL and why in *failure when it cannot.
	static WindowSystem* Open(std::string* failure);

	NativeWindow* CreateWindow(const WindowAttributes& attributes) override;
	bool MainScreenFrame(BRect* frame) override;
	double DisplayScale() const override;

private:
	explicit X11WindowSystem(Display* display);

	Display* fDisplay;
	std::atomic<bool> fConnectionLost;
};

}	// namespace BPrivate

#endif
