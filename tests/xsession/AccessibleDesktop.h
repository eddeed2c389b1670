// SPDX-License-Identifier: MIT
#ifndef ACCESSIBLE_DESKTOP_H
#define ACCESSIBLE_DESKTOP_H

// A private X desktop that assistive tools can read, for the tests that run
// the app under a screen reader or read it through AT-SPI: Xvfb under
// openbox, a runtime folder of its own, and a session bus with at-spi2-core's
// accessibility bus and registry on it.

#include "TestSupport.h"
#include "XSession.h"

#include <memory>
#include <string>

namespace xsession {

class AccessibleDesktop {
public:
	AccessibleDesktop();
	~AccessibleDesktop();

	AccessibleDesktop(const AccessibleDesktop&) = delete;
	AccessibleDesktop& operator=(const AccessibleDesktop&) = delete;

	/// "" when all of it runs; otherwise what did not start, in a sentence.
	std::string Problem() const;

	const std::string& Display() const;
	const std::string& RuntimeFolder() const;
	const AccessibilityBus& Bus() const { return *fBus; }
	/// The session bus, as DBUS_SESSION_BUS_ADDRESS names it.
	const std::string& SessionAddress() const { return fBus->SessionAddress(); }

	/// The app's environment here: its files in scratch (HOME and the boot
	/// folder), its tools looked up in scratch's bin first, and the desktop's
	/// session bus, or no bus at all without withBus.
	Environment AppEnvironment(const ScratchFolder& scratch, bool withBus = true) const;

private:
	std::unique_ptr<XvfbServer> fDisplay;
	std::unique_ptr<WindowManager> fWindowManager;
	std::unique_ptr<ScratchFolder> fRuntime;
	std::unique_ptr<AccessibilityBus> fBus;
};

}	// namespace xsession

#endif
