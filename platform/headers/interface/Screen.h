// SPDX-License-Identifier: MIT
#ifndef _SCREEN_H
#define _SCREEN_H

#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

/// A monitor. The main screen is the primary RandR output, or the whole
/// root window when RandR names none.
class BScreen {
public:
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	explicit BScreen(BWindow* window);

	bool IsValid() const;
	/// The monitor's rect in screen coordinates; Width() is right - left.
	BRect Frame() const;
	screen_id ID() const;

private:
	screen_id fID;
	BRect fFrame;
	bool fValid;
};

#endif
